#pragma once

#include "MirvakCore/explore/ExploreCorpus.h"
#include "MirvakCore/explore/ExploreDecision.h"
#include "MirvakCore/explore/ExploreQuestion.h"
#include "MirvakCore/explore/ExploreRediscovery.h"
#include "MirvakCore/explore/ExploreReviewState.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class ZonedCalendar;

// Old material brought back: the Rediscover board and the spaced review of
// its cards. Pure functions over values; any thread may call them (the
// Rediscover page calls them on the GUI thread), with a calendar no other
// thread uses meanwhile.
namespace Rediscover {

// A suggested number of cards a day; `build` takes its limit from the
// caller.
inline constexpr std::int64_t dailyLimit = 10;

// The user's answer to a card (keys 1, 2 and 3 on the page).
enum class Outcome {
    stillRelevant,
    resolved,
    notNow,
};

// What the board reads of a corpus, its questions and its decisions,
// worked out once (`prepare`, off the GUI thread, beside the snapshot that
// holds them) so that a build at the GUI thread touches only the cards: a
// ledger of many thousand questions and decisions is read once, not at
// every opening of the page. Self-contained: it shares the corpus's
// meetings and copies what it keeps of the questions and decisions.
struct Prepared {
    // A thing that may become a card, before its review state is applied.
    struct Candidate {
        std::string key;
        ExploreRediscovery::Card::Kind kind = ExploreRediscovery::Card::Kind::moment;
        ExploreMoment moment;
        std::string title;
        std::string note;
        // From when it may come back: a day or a week after its meeting.
        Date eligible;
    };
    // A transcribed meeting the spotlight may draw, with its counts.
    struct Featured {
        const ExploreMeeting* meeting = nullptr;
        std::int64_t moments = 0;
        // Decisions that are not merely possible, and questions, of its id.
        std::int64_t decisions = 0;
        std::int64_t questions = 0;
    };

    ExploreCorpus corpus;
    // In candidate order (see `build`).
    std::vector<Candidate> candidates;
    // Indexes of `candidates` by key (stable), to meet the review states,
    // which are sorted by key, in one walk.
    std::vector<std::size_t> byKey;
    // Sorted by meeting id (stable).
    std::vector<Featured> featured;
};

Prepared prepare(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions,
                 const std::vector<ExploreDecision>& decisions);

// The board at `now`, days and months by `calendar`:
// - on this day: the meetings that started before today on today's day of
//   the month, whole calendar months or years ago, newest first (stable);
// - cards, in this order: per meeting of the corpus its marked moments
//   (the text of the last utterance starting at most 1 s after the mark,
//   else the mark's note) and its open action items; per meeting, in
//   corpus order, the first two unanswered questions that were asked by
//   you, come from a summary or are open, yours first; the decisions that
//   head their own thread and are not merely possible. A card is due at its
//   stored state's date, else a day (moments) or a week (the others) after
//   its meeting started; a retired state drops it, and so does having no
//   state while more than 60 days past that date, except for moments;
// - today's review: the due cards, each kind by due date (stable), taken
//   in turns moment, decision, action, question; the first `limit` (none
//   for 0 or less) form the session and the rest the backlog;
// - upcoming: the 20 soonest cards not yet due (stable);
// - spotlight: a transcribed meeting started more than a calendar month
//   before now, drawn from the day's Julian day number among them sorted by
//   id, weighted 3 per marked moment, 2 per decision that is not merely
//   possible, 0.3 per question (10 at most), 1, and ln(1 + minutes / 10).
// Keys are not deduplicated. The same as `build(prepare(corpus, questions,
// decisions), …)`.
ExploreRediscovery build(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions,
                         const std::vector<ExploreDecision>& decisions,
                         const std::map<std::string, ExploreReviewState>& state, Date now,
                         const ZonedCalendar& calendar, std::int64_t limit);
// The board of prepared inputs: what the Rediscover page calls each time it
// opens.
ExploreRediscovery build(const Prepared& prepared, const std::map<std::string, ExploreReviewState>& state, Date now,
                         const ZonedCalendar& calendar, std::int64_t limit);

// The card's next state after `outcome` at `now`. The spacing i is the
// previous state's interval, or 3 days; nothing else of that state is read,
// and the count comes from the card:
// - stillRelevant: due in i days, interval min(2.5 i, 180), reviews + 1;
// - resolved: due now, retired, interval i, reviews + 1;
// - notNow: due in 3 days, interval i, reviews unchanged.
ExploreReviewState review(const ExploreRediscovery::Card& card, Outcome outcome,
                          const std::optional<ExploreReviewState>& previous, Date now);

} // namespace Rediscover

} // namespace mirvak
