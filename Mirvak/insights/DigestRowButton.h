#pragma once

#include "Mirvak/ui/HoverRowButton.h"
#include "Mirvak/ui/Theme.h"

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
class DigestRowButton : public HoverRowButton {
    // Its own meta-object, so that a search for rows finds only rows.
    Q_OBJECT

public:
    DigestRowButton(const std::string& symbol, const std::string& help, std::function<void()> action, QWidget* label,
                    const Theme& theme, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    QWidget* label() const { return label_; }

private:
    std::string symbol_;
    QWidget* label_;
};

} // namespace mirvak
