#pragma once

#include "Mirvak/ui/Theme.h"

#include <QAbstractButton>

class QPainter;

namespace mirvak {

// A row that is one button: the whole rounded rectangle (radius 8) takes
// clicks and hovering. While hovered or pressed it is washed with the
// dashboard's quaternary fill at 60 %; while focused it shows the accent
// ring. A subclass draws its content over that (call paintEvent of this
// class first) or holds child widgets that let the pointer through.
class HoverRowButton : public QAbstractButton {
public:
    explicit HoverRowButton(const Theme& theme, QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }
    const Theme& theme() const { return theme_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Theme theme_;
    bool hovering_ = false;
};

} // namespace mirvak
