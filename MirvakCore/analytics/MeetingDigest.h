#pragma once

#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/analytics/MeetingDigestProvider.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The finished digest of one period, compared with the period before: time
// by application, weekday and day, the busiest day and the longest meeting,
// back-to-back meetings, one row per meeting, capped highlights from marked
// moments, meetings lacking a transcript or a summary, and load problems.
// Made by MeetingDigestBuilder; an immutable value once built, never stored.
struct MeetingDigest {
    struct Totals {
        std::int64_t count = 0;
        double duration = 0; // seconds
        // duration / count, 0 without meetings.
        double averageDuration() const { return count == 0 ? 0 : duration / static_cast<double>(count); }
        bool operator==(const Totals&) const = default;
    };

    struct ProviderTotal {
        MeetingDigestProvider provider;
        std::int64_t count = 0;
        double duration = 0;
        std::string_view id() const { return provider.id(); }
        bool operator==(const ProviderTotal&) const = default;
    };

    struct WeekdayTotal {
        int weekday = 1;       // 1 Sunday ... 7 Saturday; also the identity
        std::string name;      // "Monday", or the number when the calendar has no name
        std::string shortName; // "Mon", with the same fallback
        std::int64_t count = 0;
        double duration = 0;
        int id() const { return weekday; }
        bool operator==(const WeekdayTotal&) const = default;
    };

    struct DayTotal {
        Date day; // the start of the calendar day; also the identity
        std::int64_t count = 0;
        double duration = 0;
        Date id() const { return day; }
        bool operator==(const DayTotal&) const = default;
    };

    // Where a row's excerpt came from: the summary, or a marked moment (its
    // note, or failing that its title).
    enum class ExcerptSource { summary,
                               note };

    struct Row {
        std::string meetingID; // also the identity
        std::string title;     // collapsed, or "Untitled meeting"
        Date startedAt;
        double duration = 0;
        MeetingDigestProvider provider;
        std::optional<std::string> excerpt;
        std::optional<ExcerptSource> excerptSource; // present exactly when `excerpt` is
        std::int64_t momentCount = 0;
        std::optional<std::int64_t> transcriptWordCount;
        const std::string& id() const { return meetingID; }
        bool operator==(const Row&) const = default;
    };

    struct Highlight {
        std::string meetingID;
        std::string meetingTitle; // as in the meeting's row
        Date meetingStartedAt;
        std::string markerID;
        double offset = 0; // seconds on the meeting's timeline
        std::string title; // collapsed, or "Moment at " and the timestamp
        std::string note;  // collapsed, may be empty
        // "<meeting id>/<marker id>": one marker id in two meetings stays two.
        std::string id() const { return meetingID + "/" + markerID; }
        // The offset as a marked moment writes it ("m:ss", "h:mm:ss").
        std::string timestamp() const;
        bool operator==(const Highlight&) const = default;
    };

    struct Missing {
        std::string meetingID; // also the identity
        std::string title;
        Date startedAt;
        bool missingTranscript = false;
        bool missingSummary = false;
        const std::string& id() const { return meetingID; }
        bool operator==(const Missing&) const = default;
    };

    MeetingDigestPeriod period;
    MeetingDigestPeriod previousPeriod;
    Totals current;
    Totals previous;
    std::vector<ProviderTotal> providers;
    std::vector<WeekdayTotal> weekdays; // seven, from the calendar's first weekday
    std::vector<DayTotal> days;         // every day of the period, at most 366
    std::optional<DayTotal> busiestDay;
    std::optional<Row> longestMeeting;
    std::int64_t backToBackCount = 0;
    double backToBackThreshold = 0; // seconds
    std::vector<Row> meetings;      // chronological
    std::vector<Highlight> highlights;
    std::int64_t omittedHighlightCount = 0;
    std::vector<Missing> missing;
    std::vector<std::string> problems; // each prefixed with its meeting's title

    std::int64_t meetingCount() const { return current.count; }
    double totalDuration() const { return current.duration; }
    double averageDuration() const { return current.averageDuration(); }
    std::int64_t countDelta() const { return current.count - previous.count; }
    double durationDelta() const { return current.duration - previous.duration; }
    bool isEmpty() const { return current.count == 0; }

    bool operator==(const MeetingDigest&) const = default;
};

// "summary", "note".
std::string_view toString(MeetingDigest::ExcerptSource source);
// Exactly "summary" or "note"; nothing otherwise.
std::optional<MeetingDigest::ExcerptSource> parseMeetingDigestExcerptSource(std::string_view raw);

} // namespace mirvak
