/*
 * Folds meeting records into one digest. A first pass drops ineligible and repeated records, sums
 * up the comparison period at once and keeps pointers to the records of the current period, which
 * are then sorted by start and id. A second pass turns each into a row and feeds the day and
 * weekday tallies, from which the totals and the busiest and longest entries are derived.
 * Highlights, gaps and problems come last and pair records with rows by index, so both lists must
 * keep the same order. The pointers borrow from the caller's records, which must not change during
 * the call.
 */
#include "MirvakCore/analytics/MeetingDigestBuilder.h"

#include "MirvakCore/processing/ProcessingPlanner.h"
#include "MirvakCore/platform/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace mirvak {

namespace {

// Bounds the list of days however long the period is; 366 covers a leap year.
constexpr std::size_t maximumDays = 366;
constexpr std::string_view ellipsis = "\u2026";

// Sums never become infinite: they stop at the largest finite double.
double saturatingSum(double total, double value) {
    // The values come from duration(), finite and not negative, so the only sum that can fail the
    // test is positive infinity.
    const double sum = total + value;
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::max();
}

// The mask joins Unicode's punctuation categories: dashes, quotes and brackets count, while
// symbols such as "+" or "$" do not.
bool isPunctuation(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isTrimmedFromExcerpt(char32_t c) {
    return text::isWhitespace(c) || text::isLineBreak(c) || isPunctuation(c);
}

// Moments by offset; a NaN offset (never in a valid moments file) sorts
// last, so the order stays a strict weak ordering.
bool earlierOffset(const MomentMarker& a, const MomentMarker& b) {
    const bool aNaN = std::isnan(a.offset);
    const bool bNaN = std::isnan(b.offset);
    if (aNaN || bNaN) {
        // True only when b alone is NaN; two NaN offsets are equivalent and fall to the tie rule.
        return !aNaN && bNaN;
    }
    return a.offset < b.offset;
}

// Sorts pointers rather than copies, so the result is valid only while the record's moments live
// and stay unchanged. Equal offsets keep the record's order, or go by smaller id first when
// byIDOnTies is set.
std::vector<const MomentMarker*> momentsByOffset(const MeetingDigestRecord& record, bool byIDOnTies) {
    std::vector<const MomentMarker*> moments;
    moments.reserve(record.moments.size());
    for (const MomentMarker& moment : record.moments) {
        moments.push_back(&moment);
    }
    std::stable_sort(moments.begin(), moments.end(), [byIDOnTies](const MomentMarker* a, const MomentMarker* b) {
        if (earlierOffset(*a, *b)) {
            return true;
        }
        if (earlierOffset(*b, *a)) {
            return false;
        }
        return byIDOnTies && a->id < b->id;
    });
    return moments;
}

struct Excerpt {
    std::optional<std::string> text;
    std::optional<MeetingDigest::ExcerptSource> source;
};

// The summary wins whenever it yields text; a blank one falls through to the moments. The earliest
// moment with a note or title then decides, its note tried first, so an earlier moment's title
// beats a later moment's note.
Excerpt rowExcerpt(const MeetingDigestRecord& record, std::int64_t limit) {
    if (record.summary) {
        if (auto text = MeetingDigestBuilder::excerpt(*record.summary, limit)) {
            return {std::move(text), MeetingDigest::ExcerptSource::summary};
        }
    }
    for (const MomentMarker* moment : momentsByOffset(record, false)) {
        auto text = MeetingDigestBuilder::excerpt(moment->note, limit);
        if (!text) {
            text = MeetingDigestBuilder::excerpt(moment->title, limit);
        }
        if (text) {
            return {std::move(text), MeetingDigest::ExcerptSource::note};
        }
    }
    return {};
}

MeetingDigest::Row rowOf(const MeetingDigestRecord& record, std::int64_t excerptLength) {
    MeetingDigest::Row row;
    row.meetingID = record.meeting.id();
    row.title = MeetingDigestBuilder::title(record.meeting);
    row.startedAt = record.meeting.startedAt;
    row.duration = MeetingDigestBuilder::duration(record.meeting);
    row.provider = MeetingDigestProvider(record.meeting);
    Excerpt excerpt = rowExcerpt(record, excerptLength);
    row.excerpt = std::move(excerpt.text);
    row.excerptSource = excerpt.source;
    row.momentCount = static_cast<std::int64_t>(record.moments.size());
    row.transcriptWordCount = record.transcriptWordCount;
    return row;
}

std::vector<MeetingDigest::ProviderTotal> providerTotals(const std::vector<MeetingDigest::Row>& rows) {
    std::unordered_map<MeetingDigestProvider, MeetingDigest::ProviderTotal> byProvider;
    for (const MeetingDigest::Row& row : rows) {
        // The first meeting of a provider creates a zeroed entry here, which is why the provider
        // is assigned as well.
        MeetingDigest::ProviderTotal& total = byProvider[row.provider];
        total.provider = row.provider;
        total.count += 1;
        total.duration = saturatingSum(total.duration, row.duration);
    }
    std::vector<MeetingDigest::ProviderTotal> totals;
    for (auto& [provider, total] : byProvider) {
        totals.push_back(total);
    }
    // The hash map has no defined order, so the sort sets it: longest time first, then more
    // meetings, then name.
    std::sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) {
        if (a.duration != b.duration) {
            return a.duration > b.duration;
        }
        if (a.count != b.count) {
            return a.count > b.count;
        }
        return a.provider.name() < b.provider.name();
    });
    return totals;
}

struct Tally {
    std::int64_t count = 0;
    double duration = 0;
    void add(double seconds) {
        count += 1;
        duration = saturatingSum(duration, seconds);
    }
};

std::vector<MeetingDigest::WeekdayTotal> weekdayTotals(const ZonedCalendar& calendar,
                                                       const std::unordered_map<int, Tally>& byWeekday) {
    const std::vector<std::string> names = calendar.weekdaySymbols();
    const std::vector<std::string> shortNames = calendar.shortWeekdaySymbols();
    // A list that is too short gives the one-based number instead, for example "7" for index 6,
    // rather than a read past its end.
    const auto nameAt = [](const std::vector<std::string>& list, int index) {
        return static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                             : std::to_string(index + 1);
    };
    std::vector<MeetingDigest::WeekdayTotal> totals;
    for (int i = 0; i < 7; ++i) {
        // The calendar counts weekdays from 1, the index from 0. With firstWeekday 2 (Monday), i =
        // 0 gives 1 and i = 6 gives (1 + 6) % 7 = 0, which is Sunday. Adding 7 before the second
        // remainder keeps a negative value in range.
        const int index = ((calendar.firstWeekday() - 1 + i) % 7 + 7) % 7;
        MeetingDigest::WeekdayTotal total;
        total.weekday = index + 1;
        total.name = nameAt(names, index);
        total.shortName = nameAt(shortNames, index);
        // A weekday without meetings stays in the table with zeros, so the result has seven
        // entries.
        if (const auto found = byWeekday.find(total.weekday); found != byWeekday.end()) {
            total.count = found->second.count;
            total.duration = found->second.duration;
        }
        totals.push_back(std::move(total));
    }
    return totals;
}

std::vector<MeetingDigest::DayTotal> dayTotals(const ZonedCalendar& calendar, const MeetingDigestPeriod& period,
                                               const std::map<Date, Tally>& byDay) {
    std::vector<MeetingDigest::DayTotal> days;
    // The walk begins at the start of a day because build keys byDay by day starts and the lookup
    // below needs an exact match.
    std::optional<Date> day = calendar.startOfDay(period.start);
    while (day && *day < period.end && days.size() < maximumDays) {
        MeetingDigest::DayTotal total;
        total.day = *day;
        if (const auto found = byDay.find(*day); found != byDay.end()) {
            total.count = found->second.count;
            total.duration = found->second.duration;
        }
        days.push_back(total);
        // The calendar takes the step instead of adding 86,400 seconds, since a day on which the
        // clocks change is shorter or longer. No result, or one that does not move forward, ends
        // the walk instead of repeating a day.
        const std::optional<Date> next = calendar.addingDays(*day, 1);
        if (!next || !(*next > *day)) {
            break;
        }
        day = next;
    }
    return days;
}

// Time decides first and the number of meetings second: 3,600 seconds in two meetings beat 3,600
// seconds in one. The first day is taken even when its time is 0, so only an empty map gives
// nothing.
std::optional<MeetingDigest::DayTotal> busiestDay(const std::map<Date, Tally>& byDay) {
    std::optional<MeetingDigest::DayTotal> busiest;
    // The map runs from the earliest day, so a tie keeps the earlier one.
    for (const auto& [day, tally] : byDay) {
        if (!busiest || tally.duration > busiest->duration ||
            (tally.duration == busiest->duration && tally.count > busiest->count)) {
            busiest = MeetingDigest::DayTotal{day, tally.count, tally.duration};
        }
    }
    return busiest;
}

// Returns a copy of the row. If every meeting lasts 0 seconds the first is still the longest; only
// an empty list gives nothing.
std::optional<MeetingDigest::Row> longestMeeting(const std::vector<MeetingDigest::Row>& rows) {
    // Rows run in start order, so a tie keeps the earlier (then the first) row.
    const MeetingDigest::Row* longest = nullptr;
    for (const MeetingDigest::Row& row : rows) {
        if (!longest || row.duration > longest->duration) {
            longest = &row;
        }
    }
    return longest ? std::optional<MeetingDigest::Row>(*longest) : std::nullopt;
}

// Needs rows in start order. Each start is compared with the latest end so far, not with the end
// of the row just before. With threshold 600, take meetings from 0 to 3600, from 600 to 1200 and
// from 4100 on: the second overlaps the first and counts, and the third counts because it starts
// 500 after 3600, though 2900 after the second ended. A gap of exactly 600 does not count.
std::int64_t backToBackCount(const std::vector<MeetingDigest::Row>& rows, double threshold) {
    std::int64_t count = 0;
    std::optional<double> latestEnd;
    for (const MeetingDigest::Row& row : rows) {
        const double start = row.startedAt.secondsSince1970;
        if (latestEnd && start - *latestEnd < threshold) {
            ++count;
        }
        const double end = start + row.duration;
        latestEnd = latestEnd ? std::max(*latestEnd, end) : end;
    }
    return count;
}

std::vector<MeetingDigest::Highlight> highlightsOf(const MeetingDigestRecord& record, const std::string& title) {
    std::vector<MeetingDigest::Highlight> highlights;
    for (const MomentMarker* moment : momentsByOffset(record, true)) {
        std::string momentTitle = text::collapsedWhitespace(moment->title);
        std::string note = text::collapsedWhitespace(moment->note);
        // A moment without any text, or with a NaN, infinite or negative offset, is skipped here
        // and so never reaches the omitted count in build. The row's momentCount still includes
        // it.
        if ((momentTitle.empty() && note.empty()) || !std::isfinite(moment->offset) || moment->offset < 0) {
            continue;
        }
        MeetingDigest::Highlight highlight;
        highlight.meetingID = record.meeting.id();
        highlight.meetingTitle = title;
        highlight.meetingStartedAt = record.meeting.startedAt;
        highlight.markerID = moment->id;
        highlight.offset = moment->offset;
        // Only the title gets a substitute: a moment with just a note keeps that note under a
        // "Moment at" title.
        highlight.title = momentTitle.empty() ? "Moment at " + moment->timestamp() : std::move(momentTitle);
        highlight.note = std::move(note);
        highlights.push_back(std::move(highlight));
    }
    return highlights;
}

// The two flags are never set together, since a missing transcript rules out the missing summary.
// A summary is reported as missing only when hasSummary equals false, which the loader assigns
// only after reading the summaries, and the word count is known and above 0.
std::optional<MeetingDigest::Missing> missingOf(const MeetingDigestRecord& record, const std::string& title) {
    const bool transcript = MeetingDigestBuilder::missingTranscript(record);
    // A meeting whose transcripts hold no words is not expected to have a
    // summary.
    const bool summary = !transcript && record.hasSummary == false && record.transcriptWordCount &&
                         *record.transcriptWordCount > 0;
    if (!transcript && !summary) {
        return std::nullopt;
    }
    return MeetingDigest::Missing{record.meeting.id(), title, record.meeting.startedAt, transcript, summary};
}

} // namespace

MeetingDigestBuilder::MeetingDigestBuilder(ZonedCalendar calendar, std::int64_t highlightLimit,
                                           double backToBackThreshold, std::int64_t excerptLength)
    : calendar(std::move(calendar)), highlightLimit(std::max<std::int64_t>(highlightLimit, 0)),
      backToBackThreshold(backToBackThreshold), excerptLength(std::max<std::int64_t>(excerptLength, 20)) {}

bool MeetingDigestBuilder::isEligible(const MeetingDigestRecord& record) {
    return isEligible(record.meeting, record.directory);
}

bool MeetingDigestBuilder::isEligible(const Meeting& meeting, const std::optional<std::filesystem::path>& directory) {
    const SessionState state = meeting.state;
    if (state != SessionState::finalized && state != SessionState::incomplete) {
        return false;
    }
    // Starts are later sorted and used as map keys, where a NaN would break the ordering.
    if (!std::isfinite(meeting.startedAt.secondsSince1970)) {
        return false;
    }
    if (directory) {
        // Whole components are compared, so ".trash2" passes. Normalising comes first, so
        // "a/.trash/../b" becomes "a/b" and passes too.
        for (const auto& component : directory->lexically_normal()) {
            if (component == ".trash") {
                return false;
            }
        }
    }
    return true;
}

// Takes the latest end rather than a sum, so overlapping segments are not counted twice: 0 to 60
// and 30 to 100 give 100. Gaps between segments are part of the length.
double MeetingDigestBuilder::duration(const Meeting& meeting) {
    double longest = 0;
    for (const Segment& segment : meeting.segments) {
        const double end = segment.start + segment.duration;
        // Two finite numbers can still overflow when added, hence the separate test of the end. A
        // segment that fails any test is ignored whole.
        if (std::isfinite(segment.start) && segment.start >= 0 && std::isfinite(segment.duration) &&
            segment.duration >= 0 && std::isfinite(end)) {
            longest = std::max(longest, end);
        }
    }
    return longest;
}

std::string MeetingDigestBuilder::title(const Meeting& meeting) {
    std::string title = text::collapsedWhitespace(meeting.title());
    return title.empty() ? "Untitled meeting" : title;
}

std::vector<std::string> MeetingDigestBuilder::expectedTranscriptSources(const Meeting& meeting) {
    std::set<std::string> recorded;
    for (const Segment& segment : meeting.segments) {
        recorded.insert(segment.sourceID);
    }
    std::vector<std::string> expected;
    // Looping over the planner's list rather than the sorted set keeps the planner's order. A
    // planned source without a segment is left out and so cannot be reported as missing.
    for (std::string& source : ProcessingPlanner::transcriptionSourceIDs(meeting)) {
        if (recorded.count(source) > 0) {
            expected.push_back(std::move(source));
        }
    }
    return expected;
}

bool MeetingDigestBuilder::missingTranscript(const MeetingDigestRecord& record) {
    if (!record.transcribedSourceIDs) {
        return false;
    }
    // One gap is enough: with two expected sources and one transcribed, the result is true. A
    // meeting without expected sources lacks nothing.
    for (const std::string& source : expectedTranscriptSources(record.meeting)) {
        if (record.transcribedSourceIDs->count(source) == 0) {
            return true;
        }
    }
    return false;
}

// With limit 12, "hello, brave world" is cut to "hello, brave", goes back to "hello," and ends as
// "hello…". Limit 13 takes in the space after "brave" and gives "hello, brave…".
std::optional<std::string> MeetingDigestBuilder::excerpt(std::string_view text, std::int64_t limit) {
    std::string collapsed = text::collapsedWhitespace(text);
    if (collapsed.empty()) {
        return std::nullopt;
    }
    if (limit >= text::characterCount(collapsed)) {
        return collapsed;
    }
    // The cut is made in characters and only then split into code points, so the limit never falls
    // inside a combined character. A negative limit counts as 0.
    std::u32string prefix = text::codePoints(text::firstCharacters(collapsed, std::max<std::int64_t>(limit, 0)));
    // Back to before the last white space: a word cut at the limit, or one
    // that happens to end there, goes. A first word longer than the limit
    // is kept as cut.
    for (std::size_t i = prefix.size(); i > 0; --i) {
        if (text::isWhitespace(prefix[i - 1])) {
            prefix.resize(i - 1);
            break;
        }
    }
    std::size_t begin = 0;
    std::size_t end = prefix.size();
    // A prefix of nothing but punctuation shrinks to nothing, and the result is then the ellipsis
    // alone.
    while (begin < end && isTrimmedFromExcerpt(prefix[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmedFromExcerpt(prefix[end - 1])) {
        --end;
    }
    // The ellipsis comes on top of the limit, so a first word cut at the limit can give limit + 1
    // characters.
    return text::utf8(std::u32string_view(prefix).substr(begin, end - begin)) + std::string(ellipsis);
}

MeetingDigest MeetingDigestBuilder::build(const MeetingDigestPeriod& period,
                                          const std::vector<MeetingDigestRecord>& records) const {
    MeetingDigest digest;
    digest.period = period;
    digest.previousPeriod = period.previous(calendar);

    std::unordered_set<std::string> keptIDs;
    std::vector<const MeetingDigestRecord*> current;
    for (const MeetingDigestRecord& record : records) {
        // Eligibility is tested before the id is claimed, so an ineligible record does not block a
        // later eligible one with the same id. An eligible record claims its id even when it
        // starts in neither period.
        if (!isEligible(record) || !keptIDs.insert(record.meeting.id()).second) {
            continue;
        }
        const Date startedAt = record.meeting.startedAt;
        if (period.contains(startedAt)) {
            current.push_back(&record);
        } else if (digest.previousPeriod.contains(startedAt)) {
            // The comparison period needs only a count and a time, so no row is made for it.
            digest.previous.count += 1;
            digest.previous.duration = saturatingSum(digest.previous.duration, duration(record.meeting));
        }
    }
    // Ids are unique by now, so start and then id fix the order of the rows whatever order the
    // records came in.
    std::sort(current.begin(), current.end(), [](const MeetingDigestRecord* a, const MeetingDigestRecord* b) {
        if (a->meeting.startedAt != b->meeting.startedAt) {
            return a->meeting.startedAt < b->meeting.startedAt;
        }
        return a->meeting.id() < b->meeting.id();
    });

    std::map<Date, Tally> byDay;
    std::unordered_map<int, Tally> byWeekday;
    for (const MeetingDigestRecord* record : current) {
        MeetingDigest::Row row = rowOf(*record, excerptLength);
        digest.current.count += 1;
        digest.current.duration = saturatingSum(digest.current.duration, row.duration);
        // Without a day start from the calendar the meeting's own start is the key, so the meeting
        // still takes part in the choice of the busiest day.
        byDay[calendar.startOfDay(row.startedAt).value_or(row.startedAt)].add(row.duration);
        // A meeting without a weekday is left out of the weekday table but stays in the totals.
        if (const auto weekday = calendar.weekday(row.startedAt)) {
            byWeekday[*weekday].add(row.duration);
        }
        // The move gives the row's strings away, so every use of row has to come before it.
        digest.meetings.push_back(std::move(row));
    }

    // The rows are now complete and in start order, which longestMeeting needs for its ties and
    // backToBackCount for its walk.
    digest.providers = providerTotals(digest.meetings);
    digest.weekdays = weekdayTotals(calendar, byWeekday);
    digest.days = dayTotals(calendar, period, byDay);
    digest.busiestDay = busiestDay(byDay);
    digest.longestMeeting = longestMeeting(digest.meetings);
    digest.backToBackCount = backToBackCount(digest.meetings, backToBackThreshold);
    digest.backToBackThreshold = backToBackThreshold;

    // The field is public and may have changed since the constructor clamped it; a negative value
    // would turn into a huge unsigned limit.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(highlightLimit, 0));
    for (std::size_t i = 0; i < current.size(); ++i) {
        const MeetingDigestRecord& record = *current[i];
        // Row i was made from current[i]. The reference stays valid because no row is added after
        // this point.
        const std::string& title = digest.meetings[i].title;
        for (MeetingDigest::Highlight& highlight : highlightsOf(record, title)) {
            // The limit holds for the whole digest, not for each meeting: with limit 12 and
            // meetings of 10 and 5 highlights, the second keeps 2 and adds 3 to the omitted count.
            if (digest.highlights.size() < limit) {
                digest.highlights.push_back(std::move(highlight));
            } else {
                digest.omittedHighlightCount += 1;
            }
        }
        if (auto missing = missingOf(record, title)) {
            digest.missing.push_back(std::move(*missing));
        }
        for (const std::string& problem : record.problems) {
            digest.problems.push_back(title + ": " + problem);
        }
    }
    return digest;
}

} // namespace mirvak
