#pragma once

#include "MirvakCore/archive/library/manifest/CalendarEvent.h"
#include "MirvakCore/calendar/CalendarSelection.h"
#include "MirvakCore/platform/Date.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// What one remote calendar account keeps of its calendars, in memory and in
// its cache file: the calendar list of the last successful listing and one
// stored event stream per calendar, keyed by the provider's calendar id as
// the caller passed it.
//
// File form: one compact JSON object {"calendars": [selection…], "streams":
// {id: {"events": [event…], "cursor": text, "interval": {"start": date,
// "duration": seconds}}}}, every date (the interval's start and the events'
// start and end) in seconds since 2001-01-01T00:00:00Z. "cursor" is written
// only when present; absent or null reads as none. Other keys are ignored;
// a missing required key or a value of the wrong type makes the whole
// document unreadable.
struct RemoteCalendarCache {
    // A time window: its start and its length in seconds.
    struct Interval {
        Date start;
        double duration = 0;

        static Interval between(Date start, Date end) { return {start, end.secondsSince1970 - start.secondsSince1970}; }
        Date end() const { return Date{start.secondsSince1970 + duration}; }
        // Whether `other` lies inside this window, ends included.
        bool contains(const Interval& other) const { return start <= other.start && end() >= other.end(); }

        bool operator==(const Interval&) const = default;
    };

    // The stored events of one calendar.
    struct Stream {
        std::vector<CalendarEvent> events; // for `interval`, in no particular order
        // Where the provider resumes with changes only (a Google sync token,
        // a Microsoft delta link); absent when the next run must read in full.
        std::optional<std::string> cursor;
        Interval interval;

        bool operator==(const Stream&) const = default;
    };

    std::vector<CalendarSelection> calendars;
    std::map<std::string, Stream> streams;

    // The file form. Throws `json::EncodingError` for a value JSON cannot
    // hold (a date that is not finite).
    std::string encoded() const;
    // Reads the file form; throws `json::DecodingError` when it is not one.
    static RemoteCalendarCache decoded(std::string_view bytes);

    bool operator==(const RemoteCalendarCache&) const = default;
};

} // namespace mirvak
