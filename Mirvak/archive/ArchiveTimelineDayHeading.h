#pragma once

#include "Mirvak/archive/ArchiveTimelineCard.h"
#include "MirvakCore/platform/Date.h"

#include <QString>

class QPainter;

namespace mirvak {

class ZonedCalendar;

// The heading that opens one calendar day of the timeline: an accent dot
// on the rail, the weekday written out, the date, and a "Today" badge on the
// current day. A plain value made for one day; "Today" is decided when it
// is made and does not change at midnight on its own.
class ArchiveTimelineDayHeading {
public:
    static constexpr int dotSize = 16;
    static constexpr int gap = 18;
    static constexpr int topInset = 5;
    static constexpr int bottomInset = 18;
    static constexpr const char* todayText = "Today";

    // `locale` and `timeZone` empty: the user's, TZ read afresh.
    static ArchiveTimelineDayHeading make(Date day, const ZonedCalendar& calendar, const std::string& locale = {},
                                          const std::string& timeZone = {});

    const QString& weekday() const { return weekday_; }
    const QString& date() const { return date_; }
    bool isToday() const { return isToday_; }
    // The texts joined, read as one header element.
    QString accessibleText() const;
    int height(const ArchiveTimelineCard::Fonts& fonts) const;
    // Draws with the dot's box at the origin; the texts start at `gap`
    // after the dot.
    void paint(QPainter& painter, const ArchiveTimelineCard::Look& look, const ArchiveTimelineCard::Fonts& fonts,
               double width) const;

private:
    QString weekday_;
    QString date_;
    bool isToday_ = false;
};

} // namespace mirvak
