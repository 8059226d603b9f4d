/*
 * Turns a corpus and its question and decision ledgers into cards that come back for review, plus
 * memories of older meetings. prepare does the work that needs neither clock nor stored state: it
 * gathers candidates, counts per meeting and two sorted orders. build then joins that result with
 * the stored review states and the current time, splitting candidates into due and waiting ones
 * and adding the same-day meetings and one featured meeting. review closes the loop: from a card
 * and an outcome it computes the state which, stored under the card's key, the next build reads
 * back. The functions keep nothing between calls, so the caller has to store the states.
 */
#include "MirvakCore/explore/Rediscover.h"

#include "MirvakCore/platform/ZonedCalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace mirvak::Rediscover {
namespace {

using Card = ExploreRediscovery::Card;
using Kind = Card::Kind;
using Memory = ExploreRediscovery::Memory;
using Candidate = Prepared::Candidate;

constexpr double daySeconds = 86'400;
constexpr double expirySeconds = 5'184'000; // 60 days
constexpr double notNowSeconds = 259'200;   // 3 days
// Intervals are in days. Growing by 2.5 from 3 they run 3, 7.5, 18.75, 46.875, 117.1875 and then
// stay at 180.
constexpr double firstInterval = 3;
constexpr double intervalGrowth = 2.5;
constexpr double longestInterval = 180;
constexpr std::size_t questionsPerMeeting = 2;
constexpr std::size_t upcomingLimit = 20;
constexpr const char* middleDot = " \xC2\xB7 ";

// Zero months also reads "1 month ago", so a caller that must not show that has to filter it
// first.
std::string monthsAgo(std::int64_t months) {
    return months <= 1 ? "1 month ago" : std::to_string(months) + " months ago";
}

// Only a missing summary gives nullopt; a summary with an empty overview still gives a value.
std::optional<std::string> overviewOf(const ExploreMeeting& meeting) {
    if (!meeting.summary) {
        return std::nullopt;
    }
    return meeting.summary->overview.text;
}

// --- On this day ----------------------------------------------------------

// An earlier local day on today's day of the month.
struct SameDay {
    Date start;
    Date end;
    int month = 0;
};

// The local days on today's day of the month, a whole number of months
// before today, newest first, back to the one holding `oldest`. A meeting
// is on this day exactly when it lies in one of them, so the calendar is
// asked once a month rather than once a meeting.
std::vector<SameDay> sameDays(Date todayStart, int todayDay, Date oldest, const ZonedCalendar& calendar) {
    std::vector<SameDay> result;
    for (int k = 1;; ++k) {
        // Counted from today rather than from the previous step, so a shortened month does not
        // stick: from 31 March one month back gives the end of February, but two months back gives
        // 31 January again.
        const auto back = calendar.addingMonths(todayStart, -k);
        if (!back) {
            break;
        }
        const auto interval = calendar.dayInterval(*back);
        const auto fields = calendar.fields(*back);
        // The end of a day is exclusive, so a day ending exactly at `oldest` cannot hold that
        // meeting. This is what ends the loop, together with a calendar that fails.
        if (!interval || !fields || interval->second <= oldest) {
            break;
        }
        // A month without the day gives its last day instead.
        if (fields->day == todayDay) {
            // Days are pushed in falling order of start, which the binary search in onThisDay
            // depends on.
            result.push_back({interval->first, interval->second, fields->month});
        }
    }
    return result;
}

// Finds the oldest earlier meeting first, lists the matching days back to it, then looks each
// meeting up in that list. Without a usable calendar day or an earlier meeting the result is
// empty.
std::vector<Memory> onThisDay(const ExploreCorpus& corpus, Date now, const ZonedCalendar& calendar) {
    std::vector<Memory> result;
    const auto today = calendar.dayInterval(now);
    const auto todayFields = calendar.fields(now);
    if (!today || !todayFields) {
        return result;
    }
    std::optional<Date> oldest;
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        // An infinitely early start is left out because as `oldest` it would give sameDays no date
        // to stop at.
        if (std::isfinite(meeting->startedAt.secondsSince1970) && meeting->startedAt < today->first &&
            (!oldest || meeting->startedAt < *oldest)) {
            oldest = meeting->startedAt;
        }
    }
    if (!oldest) {
        return result;
    }
    const std::vector<SameDay> days = sameDays(today->first, todayFields->day, *oldest, calendar);
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        if (!(meeting->startedAt < today->first)) {
            continue; // earlier today, or later
        }
        // `days` runs newest first: the first day starting at or before the
        // meeting is the only one that may hold it.
        const auto day = std::lower_bound(days.begin(), days.end(), meeting->startedAt,
                                          [](const SameDay& entry, Date date) { return date < entry.start; });
        // The search only ensures that the day starts at or before the meeting. The meeting may
        // still fall in the gap after that day, so the exclusive end is checked as well.
        if (day == days.end() || !(meeting->startedAt < day->end)) {
            continue;
        }
        // Measured between the two day starts, so the meeting's time of day cannot take a month
        // off the count.
        const auto months = calendar.monthsBetween(day->start, today->first);
        if (!months || *months < 1) {
            continue;
        }
        std::string label;
        // Only whole years are told in years: 12 months give "1 year ago", 24 give "2 years ago",
        // but 14 stay "14 months ago".
        if (day->month == todayFields->month && *months % 12 == 0) {
            label = *months == 12 ? "1 year ago" : std::to_string(*months / 12) + " years ago";
        } else {
            label = monthsAgo(*months);
        }
        result.push_back({meeting->id, meeting->displayTitle(), meeting->startedAt, std::move(label),
                          overviewOf(*meeting), std::nullopt});
    }
    // Newest first; meetings with equal starts keep their corpus order.
    std::stable_sort(result.begin(), result.end(),
                     [](const Memory& a, const Memory& b) { return a.startedAt > b.startedAt; });
    return result;
}

// --- Preparation ------------------------------------------------------------

// What is gathered per meeting id while the ledgers are read.
struct Slot {
    std::int64_t position = 0; // of the first meeting of the id in the corpus
    // Decisions of possible confidence are left out of this count; those that joined another
    // thread are in it.
    std::int64_t decisions = 0;
    // Counts answered questions too, unlike `open`.
    std::int64_t questions = 0;
    // The kept questions of the id, in ledger order.
    std::vector<const ExploreQuestion*> open;
};

// The slots of a corpus's meeting ids, and of ids the ledgers name that no
// meeting has. A ledger lists one meeting's entries together, so the slot
// of the last id asked for is kept for the next.
class Slots {
public:
    explicit Slots(const ExploreCorpus& corpus) {
        // Every id of the corpus gets its slot up front, so a slot added later by `of` belongs to
        // an id that no meeting has.
        for (const auto& [id, position] : corpus.index()) {
            slots_[id].position = position;
        }
        // Unknown ids are numbered from the meeting count on, which sorts them behind all
        // meetings: with 5 meetings the first unknown id gets 5, the next 6.
        unknownPosition_ = static_cast<std::int64_t>(corpus.meetings().size());
    }

    // Returns the slot of the id, adding one when it is new. The reference stays valid while
    // further slots are added, since an unordered_map does not move its elements when it rehashes;
    // `last_` relies on the same guarantee.
    Slot& of(const std::string& meetingID) {
        if (!last_ || meetingID != lastID_) {
            auto [found, added] = slots_.try_emplace(meetingID);
            if (added) {
                found->second.position = unknownPosition_ + static_cast<std::int64_t>(unknown_++);
            }
            last_ = &found->second;
            // Views the key stored in the map, not the argument, whose string may be gone by the
            // next call.
            lastID_ = found->first;
        }
        return *last_;
    }

    // Looks up without adding, so asking for an id leaves the slots unchanged.
    const Slot* find(const std::string& meetingID) const {
        const auto found = slots_.find(meetingID);
        return found == slots_.end() ? nullptr : &found->second;
    }

    // The slots with kept questions, by position: meetings in corpus order,
    // then unknown ids as first met.
    std::vector<Slot*> withQuestions() {
        std::vector<Slot*> result;
        for (auto& entry : slots_) {
            if (!entry.second.open.empty()) {
                result.push_back(&entry.second);
            }
        }
        // The map's iteration order is unspecified; sorting by position makes the order of the
        // question cards repeatable.
        std::sort(result.begin(), result.end(), [](const Slot* a, const Slot* b) { return a->position < b->position; });
        return result;
    }

private:
    std::unordered_map<std::string, Slot> slots_;
    Slot* last_ = nullptr;
    std::string_view lastID_;
    std::int64_t unknownPosition_ = 0;
    std::size_t unknown_ = 0;
};

// Whether the thread id is the decision's own moment id. A moment id begins
// with its meeting id and "@": most decisions that joined the thread of
// another meeting fail on that before any id is made.
bool headsOwnThread(const ExploreDecision& decision) {
    // The thread id is dereferenced unchecked, so it has to be set on every decision that gets
    // here.
    const std::string& thread = *decision.threadID;
    const std::string& meetingID = decision.moment->meetingID;
    // The size test comes first so that the character after the prefix exists. That character
    // matters: for meeting "m1" the thread "m10@5" shares the prefix, but has "0" where "@" is
    // needed.
    if (thread.size() <= meetingID.size() || thread.compare(0, meetingID.size(), meetingID) != 0 ||
        thread[meetingID.size()] != '@') {
        return false;
    }
    return thread == decision.moment->id();
}

bool isKept(const ExploreQuestion& question) {
    // An unanswered question is kept for any one of three reasons: you asked it, it comes from the
    // summary, or its form is open. The rest only add to the question count.
    return !question.isAnswered() && (question.askedByYou() || question.origin == ExploreQuestion::Origin::summary ||
                                      question.form == ExploreQuestion::Form::open);
}

// The moment a candidate without a stored state falls due, counted from the start of its meeting.
Date after(Date start, Kind kind) { return Date{start.secondsSince1970 + comesBackAfter(kind)}; }

void addMeeting(const ExploreMeeting& meeting, std::vector<Candidate>& candidates) {
    // Made on first use and then shared, so a meeting without marks or unfinished action items
    // does not build its title here.
    std::optional<std::string> title;
    auto moment = [&](std::string sourceID, double offset, SharedTextSlice text, std::optional<std::string> speaker,
                      std::optional<double> end) {
        if (!title) {
            title = meeting.displayTitle();
        }
        return ExploreMoment{meeting.id, *title, meeting.startedAt, std::move(sourceID), offset, std::move(text),
                             std::move(speaker), end};
    };
    for (const MomentMarker& mark : meeting.moments) {
        // Searching from the back finds the last utterance that starts at most 1 s after the mark.
        // With starts at 25, 30.8 and 33 and a mark at 30, that is the one at 30.8. How long ago
        // it ended does not matter here.
        const auto under = std::find_if(meeting.utterances.rbegin(), meeting.utterances.rend(),
                                        [&](const ExploreUtterance& utterance) { return utterance.start <= mark.offset + 1; });
        // The end is raised to the mark's offset when the utterance ended earlier, so the moment
        // does not end before it begins. With no utterance to show, the mark's own note becomes
        // the text.
        ExploreMoment where = under != meeting.utterances.rend()
                                  ? moment(under->sourceID, mark.offset, under->text, under->speaker,
                                           std::max(under->end, mark.offset))
                                  : moment("", mark.offset, mark.note, std::nullopt, std::nullopt);
        // The key is what stored review states are found by. Changing its prefix or layout would
        // cut existing cards off from their states, and they would start over as unreviewed.
        candidates.push_back({"moment:" + meeting.id + "/" + mark.id, Kind::moment, std::move(where), mark.title,
                              mark.note, after(meeting.startedAt, Kind::moment)});
    }
    for (const ActionItem& item : meeting.actionItems) {
        if (item.isDone) {
            continue;
        }
        // The effective owner takes the speaker's place. An item without a source or an offset
        // gets an empty source and offset 0.
        candidates.push_back({"action:" + meeting.id + "/" + item.id, Kind::action,
                              moment(item.sourceID.value_or(""), item.offset.value_or(0), item.text,
                                     item.effectiveOwner(), std::nullopt),
                              "", "", after(meeting.startedAt, Kind::action)});
    }
}

// --- The board ----------------------------------------------------------------

// A candidate that made it onto the board, with its state applied.
struct Placed {
    // An index into Prepared::candidates; it also breaks ties between equal dues.
    std::size_t candidate = 0;
    Date due;
    std::int64_t reviews = 0;
};

// Candidate indices are distinct, so no two placed cards compare equal and the unstable sorts that
// use this still give one fixed order.
bool soonerFirst(const Placed& a, const Placed& b) {
    if (a.due != b.due) {
        return a.due < b.due;
    }
    return a.candidate < b.candidate; // equal dues keep candidate order
}

// Due time and review count come from the placement, where a stored state has already replaced the
// defaults; the rest comes from the candidate.
Card cardOf(const Candidate& candidate, const Placed& placed) {
    return Card{candidate.key, candidate.kind, candidate.moment, candidate.title, candidate.note, placed.due,
                placed.reviews};
}

// Today's review order: the due cards of each kind soonest first, taken
// in turns from the kinds by priority, decisions before action items.
std::vector<Placed> interleaved(const std::vector<Candidate>& candidates, const std::vector<Placed>& due) {
    // The position in this array is the priority. With moments M1 to M3, decision D1 and actions
    // A1 and A2 due, the result is M1, D1, A1, M2, A2, M3: a kind that has run out is passed over.
    constexpr std::array<Kind, 4> order{Kind::moment, Kind::decision, Kind::action, Kind::question};
    std::array<std::vector<Placed>, 4> groups;
    for (const Placed& placed : due) {
        const Kind kind = candidates[placed.candidate].kind;
        // A kind absent from `order` would give index 4, one past the last group, so a new kind
        // has to be added there and both array sizes raised.
        const auto slot = static_cast<std::size_t>(std::find(order.begin(), order.end(), kind) - order.begin());
        groups[slot].push_back(placed);
    }
    std::size_t longest = 0;
    for (auto& group : groups) {
        std::sort(group.begin(), group.end(), soonerFirst);
        longest = std::max(longest, group.size());
    }
    std::vector<Placed> result;
    result.reserve(due.size());
    for (std::size_t k = 0; k < longest; ++k) {
        for (const auto& group : groups) {
            if (k < group.size()) {
                result.push_back(group[k]);
            }
        }
    }
    return result;
}

// Leaves out counts of zero and joins the others, as in "3 marked moments · 1 decision". `any`
// tells the caller whether there was anything to join.
std::string highlightsOf(const Prepared::Featured& featured, bool& any) {
    std::vector<std::string> parts;
    if (featured.moments > 0) {
        parts.push_back(std::to_string(featured.moments) + " marked moments");
    }
    if (featured.decisions > 0) {
        parts.push_back(featured.decisions == 1 ? "1 decision" : std::to_string(featured.decisions) + " decisions");
    }
    if (featured.questions > 0) {
        parts.push_back(featured.questions == 1 ? "1 question" : std::to_string(featured.questions) + " questions");
    }
    std::string result;
    for (const std::string& part : parts) {
        result += result.empty() ? part : middleDot + part;
    }
    any = !parts.empty();
    return result;
}

// Draws one meeting more than a month old, with a chance in proportion to its weight. The draw
// depends on the day number alone, so the choice holds all day as long as the prepared data and
// the eligible meetings stay the same.
std::optional<Memory> spotlight(const Prepared& prepared, Date now, const ZonedCalendar& calendar) {
    const Date cutoff = calendar.addingMonths(now, -1).value_or(now);
    std::vector<const Prepared::Featured*> eligible;
    std::vector<double> weights;
    double total = 0;
    for (const Prepared::Featured& featured : prepared.featured) {
        if (!(featured.meeting->startedAt < cutoff)) {
            continue;
        }
        // The 1.0 gives a meeting without any highlights a chance too, and questions stop counting
        // after 10. With 2 moments, 1 decision, 15 questions and a duration of 600 the weight is 6
        // + 1 + 2 + 3 + ln 2, about 12.69.
        const double weight = 3.0 * static_cast<double>(featured.moments) + 1.0 +
                              2.0 * static_cast<double>(featured.decisions) +
                              0.3 * static_cast<double>(std::min<std::int64_t>(featured.questions, 10)) +
                              std::log(1.0 + featured.meeting->duration / 600.0);
        eligible.push_back(&featured);
        weights.push_back(weight);
        total += weight;
    }
    if (eligible.empty()) {
        return std::nullopt;
    }
    const std::int64_t day = calendar.julianDay(now).value_or(0);
    // Unsigned multiplication wraps by definition, so overflow is harmless here. The shift then
    // mixes high bits into the low ones before the remainder is taken.
    std::uint64_t x = static_cast<std::uint64_t>(day) * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 31;
    // Scales the remainder to a point from 0 up to just below the total: 2,500 with a total of 8
    // gives 2.
    const double target = static_cast<double>(x % 10'000) / 10'000.0 * total;
    // Walks the running sum until it reaches the target. With weights 3, 1 and 4, a target of 2
    // picks the first meeting and 3.5 the second. Index 0 remains if no comparison holds.
    std::size_t picked = 0;
    double running = 0;
    for (std::size_t i = 0; i < eligible.size(); ++i) {
        running += weights[i];
        if (target <= running) {
            picked = i;
            break;
        }
    }
    const Prepared::Featured& featured = *eligible[picked];
    const ExploreMeeting& meeting = *featured.meeting;
    bool any = false;
    std::string highlights = highlightsOf(featured, any);

    const std::int64_t months = calendar.monthsBetween(meeting.startedAt, now).value_or(1);
    std::string label;
    // Years are rounded down here, unlike in onThisDay: 14 months read "1 year ago" and 30 read "2
    // years ago".
    if (months < 12) {
        label = monthsAgo(months);
    } else if (months < 24) {
        label = "1 year ago";
    } else {
        label = std::to_string(months / 12) + " years ago";
    }
    return Memory{meeting.id,
                  meeting.displayTitle(),
                  meeting.startedAt,
                  std::move(label),
                  overviewOf(meeting),
                  any ? std::optional<std::string>(std::move(highlights)) : std::nullopt};
}

// The stored state of each candidate, found by walking the candidates in
// key order beside the states.
std::vector<const ExploreReviewState*> storedStates(const Prepared& prepared,
                                                    const std::map<std::string, ExploreReviewState>& state) {
    // Runs parallel to the candidates, with null for one that has no state. The pointers lead into
    // `state`, so the map must outlive them and keep those entries.
    std::vector<const ExploreReviewState*> result(prepared.candidates.size(), nullptr);
    // Without a complete key order the walk below would miss candidates, so each one is looked up
    // on its own.
    if (prepared.byKey.size() != prepared.candidates.size()) {
        for (std::size_t i = 0; i < prepared.candidates.size(); ++i) {
            const auto found = state.find(prepared.candidates[i].key);
            result[i] = found == state.end() ? nullptr : &found->second;
        }
        return result;
    }
    // Both sequences ascend by key, so `next` only moves forward and one pass over each is enough.
    // States whose candidate no longer exists are stepped over.
    auto next = state.begin();
    for (const std::size_t index : prepared.byKey) {
        const std::string& key = prepared.candidates[index].key;
        while (next != state.end() && next->first < key) {
            ++next;
        }
        if (next == state.end()) {
            break;
        }
        // `next` stays where it is after a match, so candidates with the same key all get the same
        // state.
        if (next->first == key) {
            result[index] = &next->second;
        }
    }
    return result;
}

} // namespace

Prepared prepare(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions,
                 const std::vector<ExploreDecision>& decisions) {
    Prepared result;
    result.corpus = corpus;
    // Candidate order decides between equal dues later: marks and action items meeting by meeting,
    // then questions, then decisions.
    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        addMeeting(*meeting, result.candidates);
    }

    // One pass over each ledger: its cards and the spotlight's counts.
    Slots slots(corpus);
    for (const ExploreQuestion& question : questions) {
        Slot& slot = slots.of(question.moment->meetingID);
        ++slot.questions;
        // Points into the caller's ledger, which is fine because the slots do not outlive this
        // call.
        if (isKept(question)) {
            slot.open.push_back(&question);
        }
    }
    for (Slot* slot : slots.withQuestions()) {
        // Moves your own questions to the front and keeps ledger order within both halves, before
        // the cut to two. From q1 (other), q2 (you), q3 (other), q4 (you) the cards are q2 and q4.
        std::stable_partition(slot->open.begin(), slot->open.end(),
                              [](const ExploreQuestion* question) { return question->askedByYou(); });
        for (std::size_t i = 0; i < slot->open.size() && i < questionsPerMeeting; ++i) {
            const ExploreQuestion& question = *slot->open[i];
            result.candidates.push_back({"question:" + question.id(), Kind::question, *question.moment, "", "",
                                         after(question.moment->meetingStartedAt, Kind::question)});
        }
    }
    for (const ExploreDecision& decision : decisions) {
        // Skipped before the count, so such a decision neither gets a card nor adds weight in the
        // spotlight.
        if (decision.confidence == ExploreDecision::Confidence::possible) {
            continue;
        }
        ++slots.of(decision.moment->meetingID).decisions;
        // A decision that joined an existing thread is counted above but gets no card of its own.
        if (headsOwnThread(decision)) {
            result.candidates.push_back({"decision:" + decision.id(), Kind::decision, *decision.moment, "", "",
                                         after(decision.moment->meetingStartedAt, Kind::decision)});
        }
    }

    for (const ExploreCorpus::MeetingPointer& meeting : corpus.meetings()) {
        if (!meeting->isTranscribed()) {
            continue;
        }
        const Slot* slot = slots.find(meeting->id);
        // Holds a plain pointer that owns nothing; it is valid only as long as the corpus's
        // meeting is.
        result.featured.push_back({meeting.get(), static_cast<std::int64_t>(meeting->moments.size()),
                                   slot ? slot->decisions : 0, slot ? slot->questions : 0});
    }
    result.byKey.resize(result.candidates.size());
    // Sorts indices instead of the candidates themselves, whose order has to stay as it is for
    // breaking ties.
    std::iota(result.byKey.begin(), result.byKey.end(), std::size_t{0});
    std::stable_sort(result.byKey.begin(), result.byKey.end(), [&](std::size_t a, std::size_t b) {
        return result.candidates[a].key < result.candidates[b].key;
    });
    // The spotlight's draw walks this list, so ordering it by id keeps the pick independent of the
    // order in which meetings with distinct ids stand in the corpus.
    std::stable_sort(result.featured.begin(), result.featured.end(),
                     [](const Prepared::Featured& a, const Prepared::Featured& b) { return a.meeting->id < b.meeting->id; });
    return result;
}

ExploreRediscovery build(const ExploreCorpus& corpus, const std::vector<ExploreQuestion>& questions,
                         const std::vector<ExploreDecision>& decisions,
                         const std::map<std::string, ExploreReviewState>& state, Date now,
                         const ZonedCalendar& calendar, std::int64_t limit) {
    // Prepares anew on every call; a caller that builds repeatedly from unchanged data can keep a
    // Prepared and use the other overload.
    return build(prepare(corpus, questions, decisions), state, now, calendar, limit);
}

ExploreRediscovery build(const Prepared& prepared, const std::map<std::string, ExploreReviewState>& state, Date now,
                         const ZonedCalendar& calendar, std::int64_t limit) {
    ExploreRediscovery result;
    result.onThisDay = onThisDay(prepared.corpus, now, calendar);

    const std::vector<Candidate>& candidates = prepared.candidates;
    const std::vector<const ExploreReviewState*> stored = storedStates(prepared, state);
    std::vector<Placed> due;
    std::vector<Placed> waiting;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& candidate = candidates[i];
        const ExploreReviewState* found = stored[i];
        // A retired state takes the card off the board for good, whatever its due time.
        if (found && found->retired) {
            continue;
        }
        // Expiry touches only cards without a stored state: any outcome recorded for a card
        // exempts it, and marked moments do not expire at all. The 60 days run from when the card
        // became eligible, not from the meeting.
        if (!found && candidate.kind != Kind::moment &&
            now.secondsSince1970 - candidate.eligible.secondsSince1970 > expirySeconds) {
            continue;
        }
        // A stored due time replaces the first eligibility, and a card due exactly now counts as
        // due.
        const Placed placed{i, found ? found->due : candidate.eligible, found ? found->reviews : 0};
        (placed.due <= now ? due : waiting).push_back(placed);
    }

    const std::vector<Placed> review = interleaved(candidates, due);
    // A negative limit gives an empty session, and one above the number of due cards gives them
    // all: with 7 due, a limit of 10 yields 7 and a backlog of 0.
    const auto sessionSize = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, review.size()));
    for (std::size_t i = 0; i < sessionSize; ++i) {
        result.session.push_back(cardOf(candidates[review[i].candidate], review[i]));
    }
    result.backlog = static_cast<std::int64_t>(review.size() - sessionSize);

    const std::size_t upcomingSize = std::min(waiting.size(), upcomingLimit);
    // Only the soonest 20 are put in order; what follows them is left unordered and not read
    // again.
    std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(upcomingSize), waiting.end(),
                      soonerFirst);
    for (std::size_t i = 0; i < upcomingSize; ++i) {
        result.upcoming.push_back(cardOf(candidates[waiting[i].candidate], waiting[i]));
    }

    result.spotlight = spotlight(prepared, now, calendar);
    return result;
}

// Computes the next state and stores nothing. The interval comes from `previous` and the review
// count from the card, so both must belong to the same key.
ExploreReviewState review(const ExploreRediscovery::Card& card, Outcome outcome,
                          const std::optional<ExploreReviewState>& previous, Date now) {
    const double interval = previous ? previous->interval : firstInterval;
    switch (outcome) {
    case Outcome::stillRelevant:
        // The wait uses the current interval, while the grown one is kept for next time. A first
        // review is due again in 3 days and stores 7.5; the second waits 7.5 days and stores
        // 18.75.
        return {std::min(interval * intervalGrowth, longestInterval),
                Date{now.secondsSince1970 + interval * daySeconds}, false, card.reviews + 1};
    case Outcome::resolved:
        // The due time no longer matters once the state is retired, because build checks that flag
        // first.
        return {interval, now, true, card.reviews + 1};
    case Outcome::notNow:
        // Postpones without counting as a review: interval and count stay, so the next real review
        // continues where the card left off.
        return {interval, Date{now.secondsSince1970 + notNowSeconds}, false, card.reviews};
    }
    // Reached only for a value outside the three outcomes; the card then stays due with its
    // interval and count unchanged.
    return {interval, now, false, card.reviews};
}

} // namespace mirvak::Rediscover
