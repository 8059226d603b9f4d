#pragma once

#include "Mirvak/archive/calendar/ArchiveCalendarLook.h"
#include "MirvakCore/platform/Date.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace mirvak {

class ZonedCalendar;

// One hour of a time grid, drawn rather than made of widgets: the hour's
// label right-aligned in a column at the leading edge (and, on a day of a
// clock change, the zone's abbreviation at that hour below it) and a thin
// line from beside the label to the trailing edge, on the hour's top edge.
struct ArchiveCalendarHourRule {
    Date date;
    bool hasTimeChange = false;

    // How the rule sits in its row: the day view centres the label on the
    // line; the week's columns hang it below, smaller.
    struct Style {
        double labelWidth = 66;
        double spacing = 10;
        bool labelCentredOnLine = true;
        bool smallTime = false;
    };
    static constexpr Style dayStyle{66, 10, true, false};
    static constexpr Style weekStyle{42, 4, false, true};

    // The label's lines: the time, then the abbreviation when the day has
    // a clock change (an empty line when the zone has none).
    std::vector<std::string> labelLines(const ZonedCalendar& calendar) const;
    // `font` for a label line `text` that must fit `labelWidth`: the font
    // itself when the text fits, else the font made smaller until it does,
    // down to `smallestScale` of its size (a narrow label column and a wide
    // desktop font: "12:00 AM" stays whole rather than losing its "1").
    static constexpr double smallestScale = 0.75;
    static QFont fittedFont(const QFont& font, const QString& text, double labelWidth);
    // Draws the rule with its line at `lineY`, from `left` to `right`. A
    // label still wider than its column after `fittedFont` starts at `left`
    // and runs on towards the line instead of being cut at the edge.
    void paint(QPainter& painter, double left, double right, double lineY, const ZonedCalendar& calendar,
               const ArchiveCalendarLook& look, const Style& style) const;
};

} // namespace mirvak
