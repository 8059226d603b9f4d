#pragma once

#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/analytics/MeetingDigestRecord.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Turns the records of a period and of the period before it into one
// MeetingDigest: which meetings count, how long each lasted, totals by
// application, weekday and day, the busiest day, the longest meeting,
// back-to-back meetings, an excerpt per meeting, highlights from marked
// moments, missing transcripts or summaries, and the records' problems.
// A pure computation over values: no files, no state between calls, no
// failure.
//
// `build` works with the builder's calendar, which ICU mutates while it
// computes: one builder must not build on two threads at once; copies may.
struct MeetingDigestBuilder {
    ZonedCalendar calendar;
    std::int64_t highlightLimit = 12; // kept at 0 or more
    // A meeting starting less than this many seconds after the latest end
    // of the earlier meetings is back-to-back; 0 counts only overlaps.
    double backToBackThreshold = 600;
    std::int64_t excerptLength = 180; // characters

    // Clamps `highlightLimit` to at least 0 and `excerptLength` to at least
    // 20; the threshold is kept as given.
    MeetingDigestBuilder(ZonedCalendar calendar, std::int64_t highlightLimit, double backToBackThreshold,
                         std::int64_t excerptLength);

    // The records may come in any order and should cover `period` and the
    // period before it; records in neither are ignored. The first eligible
    // record of each meeting id counts, later ones are dropped.
    MeetingDigest build(const MeetingDigestPeriod& period, const std::vector<MeetingDigestRecord>& records) const;

    // Finalized or incomplete, a finite start, and no folder component
    // named exactly ".trash" (after normalising the path).
    static bool isEligible(const MeetingDigestRecord& record);
    // The same rule for a manifest and a folder not yet made into a record.
    static bool isEligible(const Meeting& meeting, const std::optional<std::filesystem::path>& directory);
    // The latest end (start + duration) of the segments whose start and
    // duration are finite and not negative; 0 when none qualifies.
    static double duration(const Meeting& meeting);
    // The title with whitespace collapsed, or "Untitled meeting".
    static std::string title(const Meeting& meeting);
    // The sources transcription would process that recorded at least one
    // segment, in the planner's order.
    static std::vector<std::string> expectedTranscriptSources(const Meeting& meeting);
    // False when the transcripts were not examined; otherwise whether an
    // expected source has no transcript.
    static bool missingTranscript(const MeetingDigestRecord& record);
    // The collapsed text when it has at most `limit` characters (grapheme
    // clusters). Longer text is cut to `limit` characters, back to before
    // the last white space in them (so the last word always goes), trimmed
    // of white space and punctuation at both ends and ended with "…".
    // Nothing for blank text.
    static std::optional<std::string> excerpt(std::string_view text, std::int64_t limit);
};

} // namespace mirvak
