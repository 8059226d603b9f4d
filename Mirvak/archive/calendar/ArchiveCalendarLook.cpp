/*
 * Turns a widget's font and palette into the set of fonts and colours the calendar draws with, and
 * keeps the last set for each thread. A call whose font key and palette cache key both match the
 * last ones gets the kept copy; a change in either builds a new set. The divider and the fade
 * helper do not use the kept set.
 */
#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/ThemeFollower.h"

#include <QPalette>
#include <QWidget>

namespace mirvak {

ArchiveCalendarLook ArchiveCalendarLook::of(const QWidget& widget) {
    // Every cell, row and block asks on every paint, nearly always with the
    // same font and palette: the last answer is kept.
    thread_local QString lastFont;
    thread_local qint64 lastPalette = -1;
    thread_local ArchiveCalendarLook last;
    const QString fontKey = widget.font().key();
    const qint64 paletteKey = widget.palette().cacheKey();
    if (fontKey == lastFont && paletteKey == lastPalette) {
        return last;
    }
    // This may depend on nothing but the font and the palette: any other source would not be part
    // of the two keys, and a change in it would go unseen while they stay the same.
    ArchiveCalendarLook look;
    const QFont& base = widget.font();
    look.title2 = textFont(base, TextStyle::title2, QFont::DemiBold);
    look.callout = textFont(base, TextStyle::callout);
    look.calloutSemibold = textFont(base, TextStyle::callout, QFont::DemiBold);
    look.calloutBold = textFont(base, TextStyle::callout, QFont::Bold);
    look.caption = textFont(base, TextStyle::caption);
    look.captionSemibold = textFont(base, TextStyle::caption, QFont::DemiBold);
    look.captionMedium = textFont(base, TextStyle::caption, QFont::Medium);
    look.caption2 = textFont(base, TextStyle::caption2);
    // "12:00 AM" has to fit the 42 points beside a week column's line.
    look.hourLabel = textFont(base, TextStyle::caption2);
    const QPalette& palette = widget.palette();
    look.primary = palette.color(QPalette::WindowText);
    look.secondary = roleColor(palette, ColorRole::secondaryText);
    // The active group is named outright, so the accent stays the same in an inactive window; the
    // plain role lookups around it follow the palette's current group.
    look.accent = palette.color(QPalette::Active, QPalette::Highlight);
    look.separator = palette.color(QPalette::Mid);
    look.controlBackground = palette.color(QPalette::Base);
    look.windowBackground = palette.color(QPalette::Window);
    lastFont = fontKey;
    lastPalette = paletteKey;
    last = look;
    return look;
}

QWidget* ArchiveCalendarLook::divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName("archiveCalendarDivider");
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(line, "QWidget#archiveCalendarDivider { background: palette(mid); }");
    return line;
}

QColor ArchiveCalendarLook::faded(QColor color, double opacity) {
    // Multiplies rather than replaces the alpha: a colour at alpha 0.5 faded by 0.5 ends at 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace mirvak
