/*
 * Sorts meetings into recurring series by title and describes each one: cadence, status,
 * carried-over items, topics and people. A title is cleaned of application, browser and platform
 * names, then reduced to a key of its lasting words, and meetings with equal keys form a group.
 * Each group large enough is put in start order, and nearly every later step relies on that order,
 * taking the last element as the latest meeting. Gaps between starts give the cadence, which
 * together with the median gap and the current time gives the status that ranks the finished
 * series. Parts prepared on a meeting are used in place of computing them again.
 */
#include "MirvakCore/explore/MeetingSeriesBuilder.h"

#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include <unicode/uchar.h>

namespace mirvak::MeetingSeriesBuilder {
namespace {

// The last five are how the browsers of a Linux desktop name their windows
// ("Q3 planning — Mozilla Firefox", "Q3 planning - Chromium"); their
// Flatpak and Snap builds write the same titles.
// clang-format off
constexpr std::array<std::string_view, 15> browserNames{
    "google chrome", "chrome", "safari", "microsoft edge", "edge", "firefox", "arc", "brave", "opera", "vivaldi",
    "mozilla firefox", "mozilla firefox private browsing", "firefox developer edition", "firefox nightly",
    "chromium"};
// clang-format on

constexpr std::array<std::string_view, 13> applicationNames{
    "microphone recording", "camera recording", "camera and microphone recording",
    "screen sharing", "microsoft teams", "teams",
    "zoom", "zoom meeting", "zoom workplace",
    "google meet", "meet", "slack",
    "huddle"};

// Tried in this order on the unfolded title.
constexpr std::array<std::string_view, 3> platformPrefixes{"Meet: ", "Zoom: ", "Teams: "};

// Compared with folded words, hence the lower case and "marco" without its cedilla. Dropping them
// lets "Budget March" and "Budget April" share the key "budget"; the cost is that ordinary words
// such as "may", "set" and "out" leave the key too.
constexpr std::array<std::string_view, 42> monthNames{
    "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep",
    "sept", "oct", "nov", "dec", "january", "february", "march", "april", "june",
    "july", "august", "september", "october", "november", "december", "fev", "abr", "mai",
    "ago", "set", "out", "dez", "janeiro", "fevereiro", "marco", "maio", "junho",
    "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};

// These words stay in a key that has some other word: "design call" keeps both. A title made of
// nothing else gets no key.
constexpr std::array<std::string_view, 11> genericWords{"meeting", "meet", "zoom", "teams",
                                                        "call", "recording", "untitled", "reuniao",
                                                        "chamada", "google", "microsoft"};

// All three words are in genericWords, so meetings that end up with this title get an empty key
// and are not grouped with each other.
constexpr std::string_view meetCallTitle = "Google Meet call";

// Matches the whole word exactly, so the caller passes folded text and the lists hold folded
// forms.
template <std::size_t N>
bool isIn(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Titles are trimmed of space separators and tabs only: a line break is
// kept, as the title's own text.
bool isTitleSpace(char32_t c) {
    // The space separator category includes the no-break space but not the line and paragraph
    // separators, which have categories of their own.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Works on code points rather than bytes, so a space that takes several bytes in UTF-8 is removed
// whole. Text of nothing but spaces gives an empty string.
std::string trimmedTitle(std::string_view text) {
    std::u32string points = text::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && isTitleSpace(points[begin])) {
        ++begin;
    }
    while (end > begin && isTitleSpace(points[end - 1])) {
        --end;
    }
    if (begin == 0 && end == points.size()) {
        return text::sanitizedUtf8(text);
    }
    return text::utf8(std::u32string_view(points).substr(begin, end - begin));
}

// Gives one piece more than there are separators, so text without any comes back as a single
// piece, and "a--b" at "-" gives "a", "" and "b". The separator must not be empty: the search
// would then find it at the same place forever.
std::vector<std::string> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// Splits at "|", "–" and "—" (adjacent separators give empty pieces), then
// every piece at " - ".
std::vector<std::string> segments(std::string_view title) {
    // Starts with one empty piece so that back() is valid for the first character, and an empty
    // title still gives one segment.
    std::vector<std::string> first{std::string()};
    const std::u32string points = text::codePoints(title);
    for (char32_t c : points) {
        if (c == U'|' || c == U'\u2013' || c == U'\u2014') {
            first.emplace_back();
        } else {
            first.back() += text::utf8(std::u32string_view(&c, 1));
        }
    }
    std::vector<std::string> result;
    for (const std::string& piece : first) {
        // The spaces are part of the separator, so a hyphen inside a word or a meeting code does
        // not split it.
        for (std::string& segment : splitAt(piece, " - ")) {
            result.push_back(std::move(segment));
        }
    }
    return result;
}

// The mask covers every letter category, including letters without case, so titles in other
// scripts give tokens as well.
bool isLetter(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

// Covers more than decimal digits: letter-like numbers such as Roman numeral characters and
// fractions count too.
bool isNumber(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

bool isMark(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// The tokens of a folded text: runs of letters, numbers and "-". A mark
// stays with the character before it, as part of one user-perceived
// character.
std::vector<std::u32string> keyTokens(const std::u32string& folded) {
    std::vector<std::u32string> tokens;
    std::u32string current;
    bool inToken = false;
    for (char32_t c : folded) {
        const auto point = static_cast<UChar32>(c);
        // A mark with no open token falls through to the last branch and is dropped, so no token
        // starts with one.
        if (isMark(point) && inToken) {
            current.push_back(c);
            continue;
        }
        if (isLetter(point) || isNumber(point) || c == U'-') {
            current.push_back(c);
            inToken = true;
        } else {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // token is gathered.
                current.clear();
            }
            inToken = false;
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

bool holdsLetter(const std::u32string& token) {
    return std::any_of(token.begin(), token.end(), [](char32_t c) { return isLetter(static_cast<UChar32>(c)); });
}

bool holdsNumber(const std::u32string& token) {
    return std::any_of(token.begin(), token.end(), [](char32_t c) { return isNumber(static_cast<UChar32>(c)); });
}

} // namespace

// True for three non-empty pieces of 3, 4 and 3 characters, as in "abc-defg-hij". Just the lengths
// are checked, not the kind of character, and empty pieces are ignored, so a doubled hyphen makes
// no difference.
bool isMeetCode(std::string_view text) {
    std::vector<std::string> pieces;
    for (std::string& piece : splitAt(text, "-")) {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
    }
    return pieces.size() == 3 && text::characterCount(pieces[0]) == 3 && text::characterCount(pieces[1]) == 4 &&
           text::characterCount(pieces[2]) == 3;
}

// For "Meet: Design – Camera recording - Google Chrome" the segments are "Meet: Design", "Camera
// recording" and "Google Chrome". The second is skipped, the third ends the loop, and removing the
// prefix leaves "Design".
std::string cleanTitle(std::string_view title) {
    std::string joined;
    bool any = false;
    for (const std::string& segment : segments(title)) {
        std::string trimmed = trimmedTitle(segment);
        const std::string folded = KeywordTrackers::fold(trimmed);
        if (isIn(browserNames, folded)) {
            // A browser name closes the window title, so whatever follows it is dropped as well,
            // while an application name below removes just its own segment.
            break;
        }
        // The two prefix tests drop any segment that begins with these words, not just the listed
        // names.
        if (trimmed.empty() || isIn(applicationNames, folded) || folded.starts_with("microphone") ||
            folded.starts_with("camera")) {
            continue;
        }
        if (any) {
            joined += " - ";
        }
        joined += trimmed;
        any = true;
    }
    std::string_view rest = joined;
    // Each prefix is tried once, in list order and with exact case: "Meet: Zoom: Sync" becomes
    // "Sync", but "Zoom: Meet: Sync" becomes "Meet: Sync".
    for (std::string_view prefix : platformPrefixes) {
        if (rest.starts_with(prefix)) {
            rest.remove_prefix(prefix.size());
        }
    }
    std::string result = trimmedTitle(rest);
    // When every segment was dropped, as for the bare title "Zoom", the original title is kept
    // instead of showing nothing.
    if (result.empty()) {
        result = trimmedTitle(title);
    }
    // Checked last, so a code is also found once its surroundings are gone: "Meet – abc-defg-hij"
    // loses its first segment and is then recognised.
    if (isMeetCode(KeywordTrackers::fold(result))) {
        return std::string(meetCallTitle);
    }
    return result;
}

// "Budget Q3 March" gives "budget": "q3" holds a number and "march" is a month. Word order is
// kept, so "design sync" and "sync design" are different series. An empty result means the title
// says nothing that could identify a series, and build skips such a meeting.
std::string seriesKey(std::string_view title) {
    const std::u32string folded = text::codePoints(KeywordTrackers::fold(cleanTitle(title)));
    std::vector<std::string> kept;
    bool allGeneric = true;
    for (const std::u32string& token : keyTokens(folded)) {
        // Removes what changes from one occurrence to the next, such as days, years and numbering,
        // and also a lone "-", which is a token without letters.
        if (!holdsLetter(token) || holdsNumber(token)) {
            continue;
        }
        std::string word = text::utf8(token);
        if (isIn(monthNames, word) || isMeetCode(word)) {
            continue;
        }
        // One word outside the generic list makes this false for good.
        allGeneric = allGeneric && isIn(genericWords, word);
        kept.push_back(std::move(word));
    }
    if (kept.empty() || allGeneric) {
        return {};
    }
    std::string key;
    for (const std::string& word : kept) {
        if (!key.empty()) {
            key += ' ';
        }
        key += word;
    }
    return key;
}

} // namespace mirvak::MeetingSeriesBuilder

namespace mirvak::MeetingSeriesBuilder {
namespace {

constexpr double day = 86'400;

// Both bounds are in seconds and inclusive.
struct CadenceRange {
    ExploreSeries::Cadence cadence;
    double lower;
    double upper;
};

// The ranges do not overlap, so at most one can match. They leave holes on purpose of the lookup:
// a median of 10 days lies between weekly and biweekly and is irregular.
constexpr std::array<CadenceRange, 4> cadenceRanges{{
    {ExploreSeries::Cadence::daily, 0.5 * day, 1.6 * day},
    {ExploreSeries::Cadence::weekly, 5 * day, 9 * day},
    {ExploreSeries::Cadence::biweekly, 12 * day, 16 * day},
    {ExploreSeries::Cadence::monthly, 26 * day, 35 * day},
}};

constexpr std::size_t carriedQuestions = 8;
constexpr std::size_t topicLimit = 10;
// A trend needs more meetings than this, so the fourth occurrence is the first to give one.
constexpr std::size_t trendOccurrences = 3;
// Counted in median gaps since the latest meeting: a series with a 7-day gap ends after 17.5 days.
constexpr double endedAfterGaps = 2.5;
// The search looks at the seven days after this earlier point, so the chosen day lies from two
// days before the expected day to four days after it.
constexpr double weekdaySearchLead = 3 * day;
constexpr int defaultHour = 9;

using Questions = std::unordered_map<std::string_view, std::vector<const ExploreQuestion*>>;

// With an even count this takes the lower middle value instead of an average, so the result is a
// value that occurred: 7, 7, 14, 21 gives 7. The list must not be empty, since the index would
// wrap around. It is sorted as a copy, leaving the caller's order alone.
double lowerMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

// Null means the parts were not made and the caller has to compute them. The pointer refers into
// the meeting and is valid no longer than it.
const ExploreBoardParts* preparedParts(const ExploreMeeting& meeting) {
    return meeting.prepared.boards.made ? &meeting.prepared.boards : nullptr;
}

SharedText titleOf(const ExploreMeeting& meeting) {
    const ExploreBoardParts* parts = preparedParts(meeting);
    return parts ? parts->displayTitle : SharedText(meeting.displayTitle());
}

// The start of the first day after `instant` that falls on `weekday`.
std::optional<Date> nextWeekday(Date instant, int weekday, const ZonedCalendar& calendar) {
    const auto today = calendar.startOfDay(instant);
    if (!today) {
        return std::nullopt;
    }
    // Seven steps meet each weekday once, and the instant's own weekday comes up a week later.
    // Days are stepped through the calendar because a day with a clock change does not last 86,400
    // seconds.
    for (int ahead = 1; ahead <= 7; ++ahead) {
        const auto later = calendar.addingDays(*today, ahead);
        const auto start = later ? calendar.startOfDay(*later) : std::nullopt;
        if (start && *start > instant && calendar.weekday(*start) == weekday) {
            return start;
        }
    }
    return std::nullopt;
}

// The weekday most of the starts fall on; on a tie the first in the
// calendar's week.
std::optional<int> usualWeekday(const std::vector<const ExploreMeeting*>& meetings, const ZonedCalendar& calendar) {
    // Weekdays run from 1 to 7 and are used as the index directly, so slot 0 stays unused.
    std::array<std::int64_t, 8> counts{};
    for (const ExploreMeeting* meeting : meetings) {
        if (const auto weekday = calendar.weekday(meeting->startedAt)) {
            ++counts[static_cast<std::size_t>(*weekday)];
        }
    }
    std::optional<int> best;
    const int first = calendar.firstWeekday();
    for (int k = 0; k < 7; ++k) {
        // Walks the week from its first day: with first day 2 the order is 2, 3, 4, 5, 6, 7, 1.
        // The strict comparison below then leaves a tie with the earlier day.
        const int weekday = (first - 1 + k) % 7 + 1;
        const std::int64_t count = counts[static_cast<std::size_t>(weekday)];
        if (count > 0 && (!best || count > counts[static_cast<std::size_t>(*best)])) {
            best = weekday;
        }
    }
    return best;
}

// Moves the expected date to the usual weekday and gives it the latest meeting's time of day. One
// meeting held on an unusual day therefore does not shift the forecast: if Thursday is expected
// but Tuesday is usual, the result is the Tuesday two days earlier. Without a usual weekday the
// date is returned unchanged.
Date onUsualWeekday(Date expected, const std::vector<const ExploreMeeting*>& meetings, const ZonedCalendar& calendar) {
    const auto weekday = usualWeekday(meetings, calendar);
    const auto dayStart =
        weekday ? nextWeekday(Date{expected.secondsSince1970 - weekdaySearchLead}, *weekday, calendar) : std::nullopt;
    if (!dayStart) {
        return expected;
    }
    const auto latest = calendar.fields(meetings.back()->startedAt);
    const int hour = latest ? latest->hour : defaultHour;
    const int minute = latest ? latest->minute : 0;
    const auto onDay = calendar.fields(*dayStart);
    const auto at = onDay ? calendar.date(onDay->year, onDay->month, onDay->day, hour, minute) : std::nullopt;
    // If the calendar cannot build that time, the start of the day stands in for it.
    return at.value_or(*dayStart);
}

// The order of the tests matters: a date still ahead is upcoming before the age of the series is
// looked at. With a median gap of 30 days, a monthly series is upcoming until day 30, then due,
// and ended once more than 75 days have passed.
ExploreSeries::Status statusOf(ExploreSeries::Cadence cadence, const std::vector<double>& gaps, double medianGap,
                               const std::vector<const ExploreMeeting*>& meetings, Date now,
                               const ZonedCalendar& calendar) {
    if (cadence == ExploreSeries::Cadence::irregular || gaps.empty()) {
        return ExploreSeries::Status::irregular();
    }
    const Date latest = meetings.back()->startedAt;
    Date expected{latest.secondsSince1970 + medianGap};
    // Daily and monthly series keep the plain sum of latest start and median gap, as they are not
    // tied to one weekday.
    if (cadence == ExploreSeries::Cadence::weekly || cadence == ExploreSeries::Cadence::biweekly) {
        expected = onUsualWeekday(expected, meetings, calendar);
    }
    if (expected > now) {
        return ExploreSeries::Status::upcoming(expected);
    }
    if (now.secondsSince1970 - latest.secondsSince1970 > endedAfterGaps * medianGap) {
        return ExploreSeries::Status::ended();
    }
    return ExploreSeries::Status::due(expected);
}

std::vector<ExploreSeries::Item> carryOverOf(const std::vector<const ExploreMeeting*>& meetings,
                                             const Questions& openQuestions) {
    std::vector<ExploreSeries::Item> items;
    // Unfinished actions are taken from all the meetings, newest first, so an old one stays in the
    // list until it is marked done.
    for (auto meeting = meetings.rbegin(); meeting != meetings.rend(); ++meeting) {
        const SharedText title = titleOf(**meeting);
        for (const ActionItem& item : (*meeting)->actionItems) {
            if (item.isDone) {
                continue;
            }
            items.push_back({ExploreSeries::Item::Kind::action,
                             ExploreMoment{(*meeting)->id, title, (*meeting)->startedAt,
                                           item.sourceID.value_or(std::string()), item.offset.value_or(0), item.text,
                                           item.effectiveOwner(), std::nullopt}});
        }
    }
    // Questions come from the latest meeting alone and follow all the actions, up to the limit.
    const auto open = openQuestions.find(meetings.back()->id);
    if (open != openQuestions.end()) {
        for (std::size_t q = 0; q < open->second.size() && q < carriedQuestions; ++q) {
            items.push_back({ExploreSeries::Item::Kind::question, *open->second[q]->moment});
        }
    }
    return items;
}

std::vector<ExploreSeries::Item> lastDecisionsOf(const ExploreCorpus::MeetingPointer& latest) {
    std::vector<ExploreSeries::Item> items;
    // The ledger works on a corpus, so the latest meeting is wrapped in one of its own; decisions
    // that are merely possible are left out.
    for (ExploreDecision& decision : DecisionLedger::build(ExploreCorpus({latest}, {}))) {
        if (decision.confidence != ExploreDecision::Confidence::possible) {
            items.push_back({ExploreSeries::Item::Kind::decision, *decision.moment});
        }
    }
    return items;
}

std::vector<std::string> recurringTopicsOf(const std::vector<const ExploreMeeting*>& meetings) {
    struct Seen {
        std::size_t meetings = 0;
        std::string_view surface;
    };
    std::unordered_map<std::string_view, Seen> topics;
    for (const ExploreMeeting* meeting : meetings) {
        for (const auto& [key, term] : meeting->features.terms) {
            Seen& seen = topics[key];
            ++seen.meetings;
            // Overwritten on each pass. As the meetings run from oldest to newest, the newest
            // spelling is the one shown.
            seen.surface = term.surface;
        }
    }
    // Half the meetings, rounded up, but at least two: 5 meetings need 3 and 3 need 2. A single
    // meeting therefore has no recurring topics.
    const std::size_t threshold = std::max<std::size_t>(2, (meetings.size() + 1) / 2);
    // Points into the map above, which must not change from here on.
    std::vector<std::pair<std::string_view, const Seen*>> kept;
    for (const auto& [key, seen] : topics) {
        if (seen.meetings >= threshold) {
            kept.emplace_back(key, &seen);
        }
    }
    // More meetings first, then phrases before single words, then the key. The last step is needed
    // because the hash map yields its entries in no fixed order.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.second->meetings != b.second->meetings) {
            return a.second->meetings > b.second->meetings;
        }
        const bool aPhrase = a.first.find(' ') != std::string_view::npos;
        const bool bPhrase = b.first.find(' ') != std::string_view::npos;
        if (aPhrase != bPhrase) {
            return aPhrase;
        }
        return a.first < b.first;
    });
    std::vector<std::string> result;
    for (std::size_t k = 0; k < kept.size() && k < topicLimit; ++k) {
        result.emplace_back(kept[k].second->surface);
    }
    return result;
}

// Besides building the occurrence, adds one to the count of each of its speakers, so the shared
// map ends up holding meetings per person.
ExploreSeries::Occurrence occurrenceOf(const ExploreMeeting& meeting, std::map<std::string, std::int64_t>& participants) {
    const ExploreBoardParts* parts = preparedParts(meeting);
    ExploreSeries::Occurrence occurrence;
    occurrence.meetingID = meeting.id;
    occurrence.title = titleOf(meeting);
    occurrence.startedAt = meeting.startedAt;
    occurrence.duration = meeting.duration;
    if (meeting.summary) {
        occurrence.overview = meeting.summary->overview.text;
    }
    occurrence.speakers = parts ? parts->participants : meetingPeople(meeting);
    for (const std::string& person : occurrence.speakers) {
        ++participants[person];
    }
    return occurrence;
}

std::optional<ExploreSeries> makeSeries(const std::string& key,
                                        const std::vector<const ExploreCorpus::MeetingPointer*>& group,
                                        std::int64_t minimumOccurrences, const Questions& openQuestions, Date now,
                                        const ZonedCalendar& calendar) {
    // The second test matters when the minimum is zero or less: the code below needs at least one
    // meeting.
    if (static_cast<std::int64_t>(group.size()) < minimumOccurrences || group.empty()) {
        return std::nullopt;
    }
    std::vector<const ExploreCorpus::MeetingPointer*> sorted = group;
    // Gives the order the helpers depend on and keeps the gaps from being negative. Meetings with
    // equal starts stay in corpus order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return (*a)->startedAt < (*b)->startedAt; });
    std::vector<const ExploreMeeting*> meetings;
    meetings.reserve(sorted.size());
    for (const auto* meeting : sorted) {
        meetings.push_back(meeting->get());
    }

    ExploreSeries series;
    series.key = key;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < meetings.size(); ++i) {
        gaps.push_back(meetings[i]->startedAt.secondsSince1970 - meetings[i - 1]->startedAt.secondsSince1970);
    }
    // A single meeting has no gap, so the median stays unset and the cadence comes out irregular.
    if (!gaps.empty()) {
        series.medianGap = lowerMedian(gaps);
    }
    series.cadence = cadence(series.medianGap, gaps);
    std::vector<double> durations;
    for (const ExploreMeeting* meeting : meetings) {
        durations.push_back(meeting->duration);
    }
    series.typicalDuration = lowerMedian(durations);
    // The mean of the last three durations against the median of all: 30, 30, 30 and 60 minutes
    // give 40 - 30, a trend of 10 minutes longer. The stored value is in the unit of the
    // durations.
    if (meetings.size() > trendOccurrences) {
        double recent = 0;
        for (std::size_t i = meetings.size() - trendOccurrences; i < meetings.size(); ++i) {
            recent += meetings[i]->duration;
        }
        series.durationTrend = recent / static_cast<double>(trendOccurrences) - series.typicalDuration;
    }
    series.carryOver = carryOverOf(meetings, openQuestions);
    series.lastDecisions = lastDecisionsOf(*sorted.back());
    series.recurringTopics = recurringTopicsOf(meetings);
    std::map<std::string, std::int64_t> participants;
    // Must run before the participants are copied below, since this loop fills their counts.
    for (const ExploreMeeting* meeting : meetings) {
        series.occurrences.push_back(occurrenceOf(*meeting, participants));
    }
    series.participants.assign(participants.begin(), participants.end());
    // The map delivers names in order and the sort is stable, so people with equal counts stay
    // sorted by name.
    std::stable_sort(series.participants.begin(), series.participants.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    series.name = titleOf(*meetings.back());
    // The 0 stands in when there are no gaps, a case statusOf answers before it uses the value.
    series.status = statusOf(series.cadence, gaps, series.medianGap.value_or(0), meetings, now, calendar);
    return series;
}

// A lower number comes earlier in the result of build.
int statusPriority(const ExploreSeries::Status& status) {
    switch (status.kind) {
    case ExploreSeries::Status::Kind::due:
        return 0;
    case ExploreSeries::Status::Kind::upcoming:
        return 1;
    case ExploreSeries::Status::Kind::irregular:
        return 2;
    case ExploreSeries::Status::Kind::ended:
        return 3;
    }
    return 3;
}

} // namespace

// A calendar title, when set, decides alone and the meeting's own title is not looked at.
std::string meetingSeriesKey(const ExploreMeeting& meeting) {
    return seriesKey(meeting.calendarTitle ? *meeting.calendarTitle : meeting.title);
}

// Names are normalised first, so an accented letter written as one code point or as two gives the
// same person. Sorting then puts equal names side by side, which unique needs to remove them.
// Names that differ in case remain separate.
std::vector<std::string> meetingPeople(const ExploreMeeting& meeting) {
    std::vector<std::string> people;
    for (const ExploreUtterance& utterance : meeting.utterances) {
        if (!ExploreCorpusLoader::isPlaceholderSpeaker(utterance.speaker)) {
            people.push_back(text::nfc(utterance.speaker));
        }
    }
    for (const CalendarAttendee& attendee : meeting.attendees) {
        if (attendee.name && !attendee.name->empty()) {
            people.push_back(text::nfc(*attendee.name));
        }
    }
    std::sort(people.begin(), people.end());
    people.erase(std::unique(people.begin(), people.end()), people.end());
    return people;
}

// The median picks the range and the gaps then have to confirm it. Gaps of 7, 7, 14 and 40 days
// have the median 7, three of the four fit, and the series is weekly.
ExploreSeries::Cadence cadence(std::optional<double> medianGap, const std::vector<double>& gaps) {
    if (!medianGap) {
        return ExploreSeries::Cadence::irregular;
    }
    const auto range = std::find_if(cadenceRanges.begin(), cadenceRanges.end(), [&](const CadenceRange& candidate) {
        return candidate.lower <= *medianGap && *medianGap <= candidate.upper;
    });
    if (range == cadenceRanges.end()) {
        return ExploreSeries::Cadence::irregular;
    }
    const auto within = [&](double value) { return range->lower <= value && value <= range->upper; };
    // Half and a third of a gap count too, so one or two skipped occurrences do not break the
    // rhythm: 21 days still fits a weekly series.
    const auto matching = std::count_if(gaps.begin(), gaps.end(),
                                        [&](double gap) { return within(gap) || within(gap / 2) || within(gap / 3); });
    // At least two thirds must fit, compared in whole numbers to avoid rounding: 3 of 4 passes as
    // 9 against 8, 2 of 4 fails as 6 against 8.
    if (static_cast<std::size_t>(matching) * 3 < gaps.size() * 2) {
        return ExploreSeries::Cadence::irregular;
    }
    return range->cadence;
}

std::vector<ExploreSeries> build(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions, Date now,
                                 const ZonedCalendar& calendar, std::int64_t minimumOccurrences) {
    // keys and groups run in parallel, in the order each key is first met, and slots maps a key to
    // its index in both. An index stays valid while groups grows, where a pointer would not.
    std::vector<std::string> keys;
    std::vector<std::vector<const ExploreCorpus::MeetingPointer*>> groups;
    std::unordered_map<std::string, std::size_t> slots;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        const ExploreBoardParts* parts = preparedParts(*meeting);
        std::string key = parts ? parts->seriesKey : meetingSeriesKey(*meeting);
        if (key.empty()) {
            continue;
        }
        // The key is copied into the map, which leaves the original free to be moved into keys
        // below.
        const auto [slot, added] = slots.try_emplace(key, groups.size());
        if (added) {
            keys.push_back(std::move(key));
            groups.emplace_back();
        }
        groups[slot->second].push_back(&meeting);
    }

    // Holds views and pointers into the questions passed in, so those must stay unchanged while it
    // is in use.
    Questions openQuestions;
    for (const ExploreQuestion& question : questions) {
        if (!question.reply) {
            openQuestions[question.moment->meetingID].push_back(&question);
        }
    }

    std::vector<ExploreSeries> result;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (auto series = makeSeries(keys[g], groups[g], minimumOccurrences, openQuestions, now, calendar)) {
            result.push_back(std::move(*series));
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const ExploreSeries& a, const ExploreSeries& b) {
        const int aPriority = statusPriority(a.status);
        const int bPriority = statusPriority(b.status);
        if (aPriority != bPriority) {
            return aPriority < bPriority;
        }
        // A status without a date counts as infinitely far away. Two such series compare equal
        // here, and the one with more occurrences goes first.
        const double farFuture = std::numeric_limits<double>::infinity();
        const double aDate = a.status.date ? a.status.date->secondsSince1970 : farFuture;
        const double bDate = b.status.date ? b.status.date->secondsSince1970 : farFuture;
        if (aDate != bDate) {
            return aDate < bDate;
        }
        return a.count() > b.count();
    });
    return result;
}

} // namespace mirvak::MeetingSeriesBuilder
