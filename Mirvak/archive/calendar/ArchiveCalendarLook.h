#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

namespace mirvak {

// The fonts and colours the calendar's views draw with, from a widget's
// font and palette (whose highlight is the theme's accent): text styles
// relative to the widget's font; the separator is the palette's mid tone.
struct ArchiveCalendarLook {
    QFont title2;
    QFont callout;
    QFont calloutSemibold;
    QFont calloutBold;
    QFont caption;
    QFont captionSemibold;
    QFont captionMedium;
    QFont caption2;
    QColor primary;
    QColor secondary;
    QColor accent;
    QColor separator;
    QColor controlBackground; // the palette's base
    QColor windowBackground;  // the palette's window

    QFont hourLabel; // the week columns' narrow gutter

    static ArchiveCalendarLook of(const QWidget& widget);
    // A 1-point horizontal rule in the separator's colour.
    static QWidget* divider(QWidget* parent);
    // `color` at `opacity` of its own alpha.
    static QColor faded(QColor color, double opacity);
};

} // namespace mirvak
