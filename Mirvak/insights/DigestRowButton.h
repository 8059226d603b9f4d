#pragma once

#include "Mirvak/ui/Theme.h"

#include <QAbstractButton>

#include <functional>
#include <string>

namespace mirvak {

// A clickable row of the digest's lists: the symbol in a 28-px rounded
// box, the caller's label taking the remaining width, and a chevron, 10 px
// apart, inset 8 px at the sides and 6 px above and below; the symbol and
// the chevron stay at the top of a tall label. The whole rounded
// rectangle (radius 8) takes clicks and hovering, gaps included: the
// label's widgets let the pointer through. Hovering tints it; the help
// text is the tooltip.
class DigestRowButton : public QAbstractButton {
public:
    DigestRowButton(const std::string& symbol, const std::string& help, std::function<void()> action, QWidget* label,
                    const Theme& theme, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    bool isHovering() const { return hovering_; }
    QWidget* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme theme_;
    std::string symbol_;
    QWidget* label_;
    bool hovering_ = false;
};

} // namespace mirvak
