#pragma once

#include "MirvakCore/analytics/MeetingDigestPeriod.h"
#include "MirvakCore/explore/ExploreTopic.h"
#include "MirvakCore/explore/ExploreTopicMention.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mirvak {

class ExploreCorpus;
struct ExploreMeeting;
class ZonedCalendar;

// How the topics of the library move from week to week: the subjects the
// meetings keep coming back to, ranked, with their weekly counts and trend.
// Pure functions over values; any thread may call them.
namespace TopicTrends {

// How many whole weeks before `currentWeek` the week holding `date` lies: 0
// for the current week and for anything earlier that the calendar puts in
// no earlier week. Nothing for a date at or after the current week's end,
// or when the calendar cannot tell the weeks apart.
std::optional<std::int64_t> weeksAgo(Date date, const MeetingDigestPeriod& currentWeek, const ZonedCalendar& calendar);

// The topic keys one meeting mentions, in key order: each feature term with
// its count, surface and first utterance, and for each topic claim of its
// summary the key of its first three words (ExploreLanguage::words) that are
// no stop words, joined by spaces, adding 3 to that key's count (keys of
// fewer than 3 characters are skipped; a key the features do not know
// takes the claim's text lower-cased as surface). What a loaded meeting
// keeps in its prepared texts.
std::vector<ExploreTopicMention> mentions(const ExploreMeeting& meeting);

// The trend of weekly counts, oldest first: `newTopic` within 14 days
// (1,209,600 s) of `firstSeen`; `steady` for fewer than 6 weeks; `rising`
// when the last 4 weeks total 3 or more and average at least twice the
// earlier weeks' average, which is above 0; `fading` when the last 4 weeks
// average at most a third of the earlier weeks, which total 3 or more; else
// `steady`.
ExploreTopic::Trend trend(std::span<const std::int64_t> weekly, Date firstSeen, Date now);

// At most `limit` topics of the corpus (the prepared mentions of loaded
// meetings), best first:
// - a key is kept when it is mentioned in `minimumMeetings` meetings or
//   more and, in a corpus of 6 meetings or more, in no more than 80 % of
//   them (the integer part), and none of its words is a word of a
//   person's name: one the meetings' language features saw as a person,
//   a speaker that names somebody or an attendee that is no room;
// - weekly counts cover `weeks` calendar weeks up to the one holding `now`;
//   the trend reads only the weeks since the week of the corpus's oldest
//   meeting;
// - score: over its meetings the sum of (ln(N / df) + 0.2) × (ln(count) +
//   1), × 1.4 for a phrase, × 1.5 when a summary listed it;
// - a single word goes when a phrase holding it has at least 80 % of its
//   mentions;
// - equal scores by key; related topics are the others whose meetings
//   overlap at a Jaccard index of 0.25 or more, most alike first (equal ones
//   in ranking order), 6 at most.
std::vector<ExploreTopic> build(const ExploreCorpus& corpus, Date now, const ZonedCalendar& calendar,
                                std::int64_t weeks, std::int64_t minimumMeetings, std::int64_t limit);

} // namespace TopicTrends

} // namespace mirvak
