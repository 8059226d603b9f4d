#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreQuestion.h"
#include "MirvakCore/explore/ExploreSeries.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// Display titles and series keys of meeting titles. Titles come from
// browser tabs, native windows and calendar events and carry noise: the
// browser's name after a separator, the meeting application's name,
// microphone and camera status, platform prefixes, and for web meetings
// often only a generated meeting code. Pure functions over constant
// tables; any thread may call them. The recorder names a meeting started
// on a window with cleanTitle as well, so a meeting's stored title and the
// title Explore shows for it come from one rule.
namespace MeetingSeriesBuilder {

// The title without its noise. Segments (split at "|", "–", "—" and then
// at " - ") are walked in order: a browser name ends the useful part, empty
// segments, application names and segments beginning with "microphone" or
// "camera" (folded) are dropped, the rest are joined with " - ". Then the
// prefixes "Meet: ", "Zoom: " and "Teams: " are removed in that order
// (case-sensitive), and the result is trimmed. When nothing is left the
// whole title trimmed comes back; a bare meeting code becomes
// "Google Meet call". Empty only when the trimmed title is empty.
std::string cleanTitle(std::string_view title);

// The folded words of the cleaned title that name a series: tokens of
// letters, numbers and "-" that hold a letter and no number, are no month
// name and no meeting code, joined with single spaces. Empty when no token
// is left or every one left is a generic word ("meeting", "call", …): such
// a meeting belongs to no series.
std::string seriesKey(std::string_view title);

// Whether the text has the shape of a generated web-meeting code: split at
// "-" (empty pieces dropped), exactly three pieces of 3, 4 and 3 characters.
bool isMeetCode(std::string_view text);

// --- Series -----------------------------------------------------------------

// The key a meeting is grouped under: seriesKey of the linked event's title
// when it has one (an event title without a key puts the meeting in no
// series; its own title is then not consulted), else of its own title.
std::string meetingSeriesKey(const ExploreMeeting& meeting);

// The people of one meeting as a series counts them: the distinct speaker
// labels that are no placeholder (ExploreCorpusLoader::
// isPlaceholderSpeaker) and the names of its attendees that have one, the
// user's own entry included, each in canonically composed form, ascending
// by code point.
std::vector<std::string> meetingPeople(const ExploreMeeting& meeting);

// The first cadence (daily 0.5 to 1.6 days, weekly 5 to 9, biweekly 12 to
// 16, monthly 26 to 35; both ends included) whose range holds the median
// gap, provided at least two thirds of the gaps match it (the gap, its half
// or its third in the range); else, and without a median gap, irregular.
ExploreSeries::Cadence cadence(std::optional<double> medianGap, const std::vector<double>& gaps);

// Every series of at least `minimumOccurrences` meetings of the corpus
// (grouped by meetingSeriesKey in corpus order; a meeting without a key
// belongs to none), ordered: due, then upcoming, each by expected date,
// then irregular, then ended; equal ones with more occurrences first, and
// otherwise in the order of their first meeting in the corpus. Of
// `questions` (the ledger's of the same corpus) the unanswered ones of each
// series' latest meeting are carried over. The expected date of a weekly or
// biweekly series moves to its most common weekday (on a tie the first in
// the calendar's week), the first such day after three days before the
// latest start plus the median gap, at the latest start's hour and minute.
// Meetings bring their prepared parts; one put together field by field is
// read here. Never fails.
std::vector<ExploreSeries> build(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions, Date now,
                                 const ZonedCalendar& calendar, std::int64_t minimumOccurrences);

} // namespace MeetingSeriesBuilder

} // namespace mirvak
