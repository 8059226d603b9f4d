#pragma once

// Archive rows with chosen identifiers, starts and lengths for the
// calendar's tests, and the calendars they are laid out in.
#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak::test {

// A finished meeting with this id and title, started at `start`, lasting
// `seconds` (the row's duration is set as the archive would derive it).
inline ArchiveEntry calendarRow(const std::string& id, Date start, double seconds, const std::string& title = {}) {
    Meeting made(title.empty() ? id : title, 0, {{"meeting_view", "Meeting window", "video"}});
    nlohmann::json json = made.toJSON();
    json["id"] = id;
    Meeting meeting = Meeting::fromJSON(json);
    meeting.startedAt = start;
    ArchiveEntry entry("/library/" + id, meeting);
    entry.durationSeconds = seconds;
    return entry;
}

// The wall time in the calendar's zone; fails the test when it does not
// exist.
inline Date wallTime(const ZonedCalendar& calendar, int year, int month, int day, int hour = 0, int minute = 0) {
    const auto date = calendar.date(year, month, day, hour);
    EXPECT_TRUE(date.has_value()) << year << "-" << month << "-" << day << " " << hour;
    return Date{date.value_or(Date{0}).secondsSince1970 + minute * 60.0};
}

} // namespace mirvak::test
