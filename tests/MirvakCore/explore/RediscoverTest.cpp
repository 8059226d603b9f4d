// The Rediscover board with injected `now` in UTC, on the 15th and on the
// 31st: on-this-day labels, which things become cards and when, expiry,
// the session and its backlog, upcoming cards and the spotlight; and the
// spaced-review step.
#include "MirvakCore/explore/Rediscover.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Card = ExploreRediscovery::Card;
using Kind = Card::Kind;
using Outcome = Rediscover::Outcome;
using Confidence = ExploreDecision::Confidence;
using States = std::map<std::string, ExploreReviewState>;

// Seconds in a day. The time arithmetic here is in seconds, so a whole multiple of this lands on
// the same UTC clock time, and `day - 1` means one second short of a day.
constexpr double day = 86'400;

Date at(const char* iso) { return Date::parseISO8601(iso); }
// A negative count moves back in time, as in `plus(now, -3 * day)`.
Date plus(Date date, double seconds) { return Date{date.secondsSince1970 + seconds}; }

ExploreUtterance line(std::string id, double start, double end, std::string text, std::string speaker = "Ana") {
    return ExploreUtterance{std::move(id), "app", start, end, std::move(text), std::move(speaker), false};
}

// The optional parts of a test meeting. Defaults on each member let a call name just the ones it
// needs by designated initialiser, which must follow the declaration order: utterances, moments,
// actionItems, overview, duration.
struct Parts {
    std::vector<ExploreUtterance> utterances = {};
    std::vector<MomentMarker> moments = {};
    std::vector<ActionItem> actionItems = {};
    std::optional<std::string> overview = {};
    double duration = 1800;
};

ExploreMeeting meeting(std::string id, Date startedAt, Parts parts = {}) {
    ExploreMeeting fields;
    fields.id = std::move(id);
    // The raw title carries a window suffix. The assertions expect plain "Weekly sync", so each
    // title check also covers the suffix being dropped on the way to the board.
    fields.title = "Weekly sync - Google Chrome";
    fields.startedAt = startedAt;
    fields.duration = parts.duration;
    fields.utterances = std::move(parts.utterances);
    fields.moments = std::move(parts.moments);
    fields.actionItems = std::move(parts.actionItems);
    // A summary is attached just when an overview was given, so a meeting built without one has
    // none and its board entry is expected to show `std::nullopt`.
    if (parts.overview) {
        SummaryDocument summary;
        summary.id = "s";
        summary.overview.text = *parts.overview;
        fields.summary = summary;
    }
    return ExploreMeeting::make(std::move(fields), ExploreFeatures{});
}

// Ids run k0 to k(count - 1), which the tests spell out in card keys such as "moment:M/k0". All
// marks share one offset and so one due time within a meeting; a count of 0 gives an empty list.
std::vector<MomentMarker> marks(int count, double offset = 5) {
    std::vector<MomentMarker> result;
    for (int i = 0; i < count; ++i) {
        result.push_back({"k" + std::to_string(i), offset, "Mark " + std::to_string(i), ""});
    }
    return result;
}

// Sets no offset, source or assigned owner and leaves the item open; tests that need those change
// the returned value.
ActionItem item(std::string id, std::string text, std::string owner = "Ana") {
    ActionItem result;
    result.id = std::move(id);
    result.text = std::move(text);
    result.owner = std::move(owner);
    return result;
}

// Builds the moment that questions and decisions wrap. It ends two seconds after its offset, so
// the default runs from 30 to 32.
ExploreMoment momentIn(const std::string& meetingID, Date startedAt, std::string text, double offset = 30,
                       std::optional<std::string> speaker = "Bo") {
    return ExploreMoment{meetingID, "Weekly sync", startedAt, "app", offset, std::move(text), std::move(speaker),
                         offset + 2};
}

// The question sits at 30 s. With `answered` set it also gets a reply by another speaker at 40 s,
// and that reply is what makes it an answered question for the board.
ExploreQuestion question(const std::string& meetingID, Date startedAt, std::string text, std::string speaker,
                         ExploreQuestion::Form form = ExploreQuestion::Form::open, bool answered = false,
                         ExploreQuestion::Origin origin = ExploreQuestion::Origin::transcript) {
    ExploreQuestion result;
    result.moment = ExploreQuestion::share(momentIn(meetingID, startedAt, std::move(text), 30, std::move(speaker)));
    result.origin = origin;
    result.form = form;
    if (answered) {
        result.reply = ExploreQuestion::share(momentIn(meetingID, startedAt, "Because the vendor is late.", 40, "Cy"));
    }
    return result;
}

// Without a `thread` the decision's threadID is its own moment's id, meaning it opens its own
// thread. Passing another id makes it a later entry in somebody else's thread.
ExploreDecision decision(const std::string& meetingID, Date startedAt, std::string text,
                         Confidence confidence = Confidence::strong, std::optional<std::string> thread = std::nullopt) {
    ExploreDecision result;
    result.moment = ExploreDecision::share(momentIn(meetingID, startedAt, std::move(text), 60));
    result.origin = ExploreDecision::Origin::transcript;
    result.confidence = confidence;
    // The moment must be set before this line: the argument of `value_or` is evaluated even when a
    // thread was passed, so `result.moment` is dereferenced either way.
    result.threadID = ExploreDecision::shareID(thread.value_or(result.moment->id()));
    return result;
}

// Keeps the cards' order, so comparing the result checks the sequence as well as the set.
std::vector<std::string> keysOf(const std::vector<Card>& cards) {
    std::vector<std::string> result;
    for (const Card& card : cards) {
        result.push_back(card.key);
    }
    return result;
}

std::vector<Kind> kindsOf(const std::vector<Card>& cards) {
    std::vector<Kind> result;
    for (const Card& card : cards) {
        result.push_back(card.kind);
    }
    return result;
}

// Supplies a UTC calendar and a short way to build a board. Day and month boundaries in the tests
// therefore match the "Z" times they write.
class RediscoverTest : public ::testing::Test {
protected:
    // Everything after `now` may be left out: no questions, no decisions, no stored review states.
    // The default limit of 30 is wider than `Rediscover::dailyLimit`, which is 10, so the small
    // boards here come back uncut.
    ExploreRediscovery build(std::vector<ExploreMeeting> meetings, Date now,
                             const std::vector<ExploreQuestion>& questions = {},
                             const std::vector<ExploreDecision>& decisions = {}, const States& state = {},
                             std::int64_t limit = 30) {
        return Rediscover::build(ExploreCorpus::of(std::move(meetings), {}), questions, decisions, state, now,
                                 calendar, limit);
    }

    ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
};

// A meeting qualifies when it falls on the same day of an earlier month at one of the expected
// distances, whatever its clock time. The year-old one started at 20:00, eight hours short of a
// full year before noon, and still reads "1 year ago". The three and six month rows sit on the
// last and first second of their day; the 14th, today and the future stay out.
TEST_F(RediscoverTest, OnThisDayOnThe15th) {
    const Date now = at("2026-05-15T12:00:00Z");
    const auto board = build({meeting("month", at("2026-04-15T10:00:00Z"), {.overview = "We agreed."}),
                              meeting("year", at("2025-05-15T20:00:00Z")),
                              meeting("two years", at("2024-05-15T09:00:00Z")),
                              meeting("three months", at("2026-02-15T23:59:59Z")),
                              meeting("half a year", at("2025-11-15T00:00:00Z")),
                              meeting("the 14th", at("2026-04-14T10:00:00Z")),
                              meeting("earlier today", at("2026-05-15T08:00:00Z")),
                              meeting("future", at("2026-06-15T09:00:00Z"))},
                             now);
    // id | label
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"month", "1 month ago"},
        {"three months", "3 months ago"},
        {"half a year", "6 months ago"},
        {"year", "1 year ago"},
        {"two years", "2 years ago"},
    };
    // An assertion that stops the test, since the loop below indexes the board by the expected
    // size.
    ASSERT_EQ(board.onThisDay.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(board.onThisDay[i].meetingID, expected[i].first);
        EXPECT_EQ(board.onThisDay[i].label, expected[i].second);
        EXPECT_EQ(board.onThisDay[i].title, "Weekly sync");
        // Highlights belong to the spotlight; an on-this-day entry leaves them unset.
        EXPECT_EQ(board.onThisDay[i].highlights, std::nullopt);
    }
    EXPECT_EQ(board.onThisDay[0].overview, "We agreed.");
    EXPECT_EQ(board.onThisDay[1].overview, std::nullopt);
}

// Short months are not rounded to. Seen from 31 March, one month back has no 31st, and the meeting
// on 28 February does not stand in for it. January and December do have a 31st, so they match at
// two and three months.
TEST_F(RediscoverTest, OnThisDayOnThe31st) {
    const auto board = build({meeting("january", at("2026-01-31T10:00:00Z")),
                              meeting("february", at("2026-02-28T10:00:00Z")),
                              meeting("december", at("2025-12-31T10:00:00Z")),
                              meeting("year", at("2025-03-31T10:00:00Z")), meeting("yesterday", at("2026-03-30T10:00:00Z"))},
                             at("2026-03-31T12:00:00Z"));
    std::vector<std::string> labels;
    for (const auto& memory : board.onThisDay) {
        labels.push_back(memory.meetingID + ": " + memory.label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"january: 2 months ago", "december: 3 months ago", "year: 1 year ago"}));
}

// A marked moment is due one day after its meeting starts; action items, questions and decisions
// are due after seven. Before that they are listed as upcoming, and a card whose due time equals
// `now` already counts as due.
TEST_F(RediscoverTest, CardsComeBackADayOrAWeekAfterTheirMeeting) {
    const Date start = at("2026-05-01T10:00:00Z");
    // The mark at 12 s looks for the last utterance starting by 13 s. The second line starts at
    // 20, so the first is used although it ended at 10; the card's end is then max(10, 12) = 12.
    const ExploreMeeting planning = meeting(
        "M", start,
        {.utterances = {line("u1", 0, 10, "We ship on Friday.", "Bo"), line("u2", 20, 30, "Later line.")},
         .moments = {{"k1", 12, "Ship date", "Check with Cy"}},
         .actionItems = {item("a1", "Send the deck")}});
    const auto questions = std::vector{question("M", start, "What is the plan for Friday?", "Bo")};
    const auto decisions = std::vector{decision("M", start, "We decided to ship on Friday.")};
    // Exactly one day after the start, so just the marked moment has reached its due time.
    const auto board = build({planning}, plus(start, day), questions, decisions);

    ASSERT_EQ(board.session.size(), 1u);
    const Card& moment = board.session[0];
    EXPECT_EQ(moment.key, "moment:M/k1");
    EXPECT_EQ(moment.kind, Kind::moment);
    EXPECT_EQ(moment.due, plus(start, day));
    EXPECT_EQ(moment.reviews, 0);
    EXPECT_EQ(moment.title, "Ship date");
    EXPECT_EQ(moment.note, "Check with Cy");
    EXPECT_EQ(moment.moment.text, "We ship on Friday.") << "the last utterance starting by 13 s";
    EXPECT_EQ(moment.moment.offset, 12);
    EXPECT_EQ(moment.moment.end, 12) << "the larger of the utterance's end and the mark";
    EXPECT_EQ(moment.moment.speaker, "Bo");
    EXPECT_EQ(moment.moment.meetingTitle, "Weekly sync");
    EXPECT_EQ(board.backlog, 0);

    // These three share one due time, so this also pins the order of ties: action item, question,
    // decision.
    EXPECT_EQ(keysOf(board.upcoming), (std::vector<std::string>{"action:M/a1", "question:" + questions[0].id(),
                                                                "decision:" + decisions[0].id()}));
    for (const Card& card : board.upcoming) {
        EXPECT_EQ(card.due, plus(start, 7 * day)) << card.key;
        // The title and note come from a mark. Cards of the other kinds leave both empty and carry
        // their words in `moment`.
        EXPECT_TRUE(card.title.empty());
        EXPECT_TRUE(card.note.empty());
    }
    // Question and decision cards carry the ledger's moment unchanged, with its offset, speaker
    // and end.
    EXPECT_EQ(board.upcoming[1].moment, *questions[0].moment);
    EXPECT_EQ(board.upcoming[2].moment, *decisions[0].moment);

    // One second before the mark is due, the session is still empty.
    EXPECT_EQ(build({planning}, plus(start, day - 1)).session.size(), 0u);
    // At seven days the other three join the moment, which has been due since the first day: four
    // cards.
    EXPECT_EQ(build({planning}, plus(start, 7 * day), questions, decisions).session.size(), 4u);
}

// A card nobody has answered is dropped once it is more than 60 days past its due time. A stored
// state lifts that limit, a retired state removes the card, and marked moments are exempt.
TEST_F(RediscoverTest, Expiry) {
    const Date start = at("2025-01-01T10:00:00Z");
    // When the action item first falls due, seven days after the start. The rows below count from
    // here, not from the meeting.
    const Date eligible = plus(start, 7 * day);
    const std::vector<ExploreMeeting> meetings = {
        meeting("M", start, {.moments = marks(1), .actionItems = {item("a1", "Send the deck")}})};
    const std::string key = "action:M/a1";
    // The fields are, in order, the interval in days, the due date, whether the card is retired,
    // and the number of reviews.
    const ExploreReviewState scheduled{7.5, plus(start, 30 * day), false, 2};
    const ExploreReviewState retired{7.5, plus(start, 30 * day), true, 3};
    // name | now | stored state | action card kept
    const struct {
        const char* name;
        Date now;
        States state;
        bool kept;
    } cases[] = {
        {"60 days past", plus(eligible, 60 * day), {}, true},
        {"61 days past", plus(eligible, 61 * day), {}, false},
        {"a stored state, 400 days past", plus(eligible, 400 * day), {{key, scheduled}}, true},
        {"a retired state", plus(eligible, 10 * day), {{key, retired}}, false},
    };
    // Each row builds the same meeting, so what differs is the time and the stored state. The mark
    // is counted in each row as a control: it has to survive even at 400 days.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto board = build(meetings, row.now, {}, {}, row.state);
        const auto keys = keysOf(board.session);
        // Comparing with exactly 1 also rules out the same card turning up twice.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), row.kept ? 1 : 0);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), "moment:M/k0"), 1) << "marked moments never expire";
    }
    const auto stored = build(meetings, plus(eligible, 400 * day), {}, {}, {{key, scheduled}});
    ASSERT_EQ(stored.session.size(), 2u);
    // The stored due date, 30 days after the start, replaces the computed one at 7 days, and the
    // stored review count is carried onto the card.
    EXPECT_EQ(stored.session[1].due, scheduled.due);
    EXPECT_EQ(stored.session[1].reviews, 2);

    // The mark was answered and is due again eight days from now, so it moves to upcoming. The
    // action item has no state, fell due a day ago and is alone in the session.
    const auto waiting = build(meetings, plus(eligible, 1 * day), {}, {}, {{"moment:M/k0", {3, plus(eligible, 9 * day), false, 1}}});
    EXPECT_EQ(keysOf(waiting.session), std::vector<std::string>{key});
    ASSERT_EQ(waiting.upcoming.size(), 1u);
    EXPECT_EQ(waiting.upcoming[0].reviews, 1);
    // The retired state's due date is still ahead here, so a card that was merely postponed would
    // be listed as upcoming. Retirement takes it off that list too.
    EXPECT_TRUE(build(meetings, plus(eligible, 1 * day), {}, {}, {{"moment:M/k0", retired}}).upcoming.empty());
}

// The session takes as many due cards as the limit allows and the backlog counts the rest: 45 due
// with a limit of 30 gives 30 and 15. A negative limit acts like 0, so all 45 go to the backlog.
TEST_F(RediscoverTest, SessionLimitAndBacklog) {
    const Date now = at("2026-05-15T12:00:00Z");
    // due cards | limit | session | backlog
    const struct {
        int due;
        std::int64_t limit;
        std::size_t session;
        std::int64_t backlog;
    } cases[] = {{45, 30, 30, 15}, {10, 30, 10, 0}, {45, 0, 0, 45}, {45, -5, 0, 45}, {0, 30, 0, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.due) + " due, limit " + std::to_string(row.limit));
        // The meeting is three days old, so its marks fell due two days ago and all of them
        // compete for the session.
        const auto board = build({meeting("M", plus(now, -3 * day), {.moments = marks(row.due)})}, now, {}, {}, {},
                                 row.limit);
        EXPECT_EQ(board.session.size(), row.session);
        EXPECT_EQ(board.backlog, row.backlog);
    }
}

// The session is dealt in rounds, one card of each kind per round, ordered by kind priority.
TEST_F(RediscoverTest, TodaysReviewInterleavesKinds) {
    const Date now = at("2026-05-15T12:00:00Z");
    const Date start = plus(now, -10 * day);
    const auto board = build({meeting("M", start, {.moments = marks(3)})}, now,
                             {question("M", start, "What is the plan?", "Bo"), question("M", start, "Why now?", "Cy")},
                             {decision("M", start, "We decided to ship.")});
    // Three moments, one decision and two questions deal out as moment, decision, question; then
    // moment, question, since the decisions have run out; then the last moment.
    EXPECT_EQ(kindsOf(board.session), (std::vector<Kind>{Kind::moment, Kind::decision, Kind::question, Kind::moment,
                                                         Kind::question, Kind::moment}));

    // Decisions come before action items; each kind by due date.
    const auto mixed = build({meeting("M", start, {.actionItems = {item("a1", "Send it"), item("a2", "Book it")}})},
                             now, {}, {decision("M", start, "We decided to ship.")},
                             {{"action:M/a1", {3, plus(now, -1 * day), false, 1}}});
    // a2 has no state and fell due three days ago (ten days old, due at seven). a1's stored due
    // date is one day ago, so it follows a2 although it is listed first. The decision is built
    // again just for its key: equal arguments give an equal id.
    EXPECT_EQ(keysOf(mixed.session),
              (std::vector<std::string>{"decision:" + decision("M", start, "We decided to ship.").id(), "action:M/a2",
                                        "action:M/a1"}));
}

// Checks the filters on each ledger, the cap per meeting and the order in which the survivors are
// dealt.
TEST_F(RediscoverTest, WhichQuestionsAndDecisionsBecomeCards) {
    const Date now = at("2026-05-15T12:00:00Z");
    const Date start = plus(now, -10 * day);
    using Form = ExploreQuestion::Form;
    using Origin = ExploreQuestion::Origin;
    // In N, the closed question from the transcript and the answered one are left out, while the
    // closed one that came from a summary is kept. In M, all three could become cards: two are
    // open, and the closed one was asked by "You". The cap of two per meeting then drops the
    // vendor question.
    const std::vector<ExploreQuestion> questions = {
        question("M", start, "What is the plan?", "Bo"),
        question("M", start, "Why is the vendor late?", "Cy"),
        question("M", start, "Can you send the deck?", "You", Form::closed),
        question("N", start, "Can we ship on Friday?", "Bo", Form::closed),
        question("N", start, "What did legal say?", "Bo", Form::open, true),
        question("N", start, "Can the budget wait?", "Bo", Form::closed, false, Origin::summary),
    };
    // The possible decision is left out for its confidence, and the third because its threadID is
    // not its own id, so it continues a thread opened elsewhere. The strong opener and the summary
    // decision remain.
    const std::vector<ExploreDecision> decisions = {
        decision("M", start, "We decided to ship."),
        decision("M", start, "Maybe we agreed to wait.", Confidence::possible),
        decision("N", start, "We decided to ship it now.", Confidence::strong, "M@600#abc"),
        decision("N", start, "Hire two engineers.", Confidence::summary),
    };
    const auto board = build({meeting("M", start), meeting("N", start)}, now, questions, decisions);
    // N sorts before M at one start, so its question group comes first; in
    // M the question you asked goes first, and two of three are taken.
    EXPECT_EQ(keysOf(board.session), (std::vector<std::string>{
                                         "decision:" + decisions[0].id(),
                                         "question:" + questions[5].id(),
                                         "decision:" + decisions[3].id(),
                                         "question:" + questions[2].id(),
                                         "question:" + questions[0].id(),
                                     }));

    // Question groups follow their meetings in the corpus (newest first),
    // whatever the ledger's order.
    const Date older = plus(start, -day);
    // Due time outranks the corpus order. M is newer and comes first in the corpus, but N's
    // question fell due four days ago and M's three, so N leads.
    const auto grouped = build({meeting("M", start), meeting("N", older)}, now,
                               {question("N", older, "What is the plan?", "Bo"),
                                question("M", start, "What is the goal?", "Bo")});
    ASSERT_EQ(grouped.session.size(), 2u);
    EXPECT_EQ(grouped.session[0].moment.meetingID, "N") << "due a day earlier";
    // With equal starts the due times tie and the corpus order decides. The ledger lists M first
    // here and that makes no difference.
    const auto sameDay = build({meeting("M", start), meeting("N", start)}, now,
                               {question("M", start, "What is the goal?", "Bo"),
                                question("N", start, "What is the plan?", "Bo")});
    ASSERT_EQ(sameDay.session.size(), 2u);
    EXPECT_EQ(sameDay.session[0].moment.meetingID, "N") << "N sorts before M at one start";
    EXPECT_EQ(sameDay.session[1].moment.meetingID, "M");
}

// A mark takes its words from the last utterance that starts no later than one second after it. At
// 8.5 the reach is 9.5 and misses the line at 10; at 9 it is exactly 10 and matches. Without a
// match the card shows the note and has no source, speaker or end.
TEST_F(RediscoverTest, MarkedMomentsWithoutAnUtterance) {
    const Date now = at("2026-05-15T12:00:00Z");
    const Date start = plus(now, -2 * day);
    // name | utterances | mark offset | text | source | speaker | end
    const struct {
        const char* name;
        std::vector<ExploreUtterance> utterances;
        double offset;
        std::string text;
        std::string source;
        std::optional<std::string> speaker;
        std::optional<double> end;
    } cases[] = {
        {"no utterances", {}, 5, "Remember the budget", "", std::nullopt, std::nullopt},
        {"1.5 s before the first", {line("u1", 10, 20, "First.")}, 8.5, "Remember the budget", "", std::nullopt, std::nullopt},
        {"1 s before the first", {line("u1", 10, 20, "First.")}, 9, "First.", "app", "Ana", 20},
        {"after the last", {line("u1", 10, 20, "First.")}, 40, "First.", "app", "Ana", 40},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The mark has an empty title, so the note is the text left to show when no utterance is
        // found.
        const auto board = build(
            {meeting("M", start, {.utterances = row.utterances, .moments = {{"k", row.offset, "", "Remember the budget"}}})},
            now);
        ASSERT_EQ(board.session.size(), 1u);
        const ExploreMoment& moment = board.session[0].moment;
        EXPECT_EQ(moment.text, row.text);
        EXPECT_EQ(moment.sourceID, row.source);
        EXPECT_EQ(moment.speaker, row.speaker);
        // With a match the end is the larger of the utterance's end and the mark: max(20, 9) = 20
        // and max(20, 40) = 40.
        EXPECT_EQ(moment.end, row.end);
        // The offset stays at the mark itself; it is not moved to the start of the matched
        // utterance.
        EXPECT_EQ(moment.offset, row.offset);
    }
}

// Finished items get no card. The assigned owner takes precedence over the original one as the
// speaker, and the item's own source and offset are carried over when it has them.
TEST_F(RediscoverTest, ActionItems) {
    const Date now = at("2026-05-15T12:00:00Z");
    const Date start = plus(now, -10 * day);
    ActionItem done = item("done", "Book the room");
    done.isDone = true;
    ActionItem assigned = item("assigned", "Send the deck", "Ana");
    assigned.assignedOwner = "Cy";
    assigned.sourceID = "microphone";
    assigned.offset = 75;
    const auto board = build({meeting("M", start, {.actionItems = {done, assigned, item("own", "Call legal", "")}})}, now);
    ASSERT_EQ(keysOf(board.session), (std::vector<std::string>{"action:M/assigned", "action:M/own"}));
    EXPECT_EQ(board.session[0].moment.speaker, "Cy");
    EXPECT_EQ(board.session[0].moment.sourceID, "microphone");
    EXPECT_EQ(board.session[0].moment.offset, 75);
    EXPECT_EQ(board.session[0].moment.text, "Send the deck");
    EXPECT_EQ(board.session[0].moment.end, std::nullopt);
    // An empty string that is present, not `std::nullopt`: comparing an unset optional with ""
    // would fail. Marks without an utterance, by contrast, leave the speaker unset.
    EXPECT_EQ(board.session[1].moment.speaker, "");
    EXPECT_EQ(board.session[1].moment.sourceID, "");
    EXPECT_EQ(board.session[1].moment.offset, 0);
}

// Upcoming cards are sorted by due date before the list is cut, so the ones dropped are the
// latest.
TEST_F(RediscoverTest, AtMostTwentyUpcomingCardsSoonestFirst) {
    const Date now = at("2026-05-15T12:00:00Z");
    States state;
    for (int i = 0; i < 25; ++i) {
        // Due dates run backwards against the ids: k0 waits 25 days and k24 one day. The twenty
        // soonest are thus k24 (1 day) to k5 (20 days), and k0 to k4 fall off. Ids in their
        // natural order would not show whether the sort took place.
        state["moment:M/k" + std::to_string(i)] = {3, plus(now, (25 - i) * day), false, 1};
    }
    const auto board = build({meeting("M", plus(now, -3 * day), {.moments = marks(25)})}, now, {}, {}, state);
    ASSERT_EQ(board.upcoming.size(), 20u);
    EXPECT_EQ(board.upcoming.front().key, "moment:M/k24");
    EXPECT_EQ(board.upcoming.back().key, "moment:M/k5");
    EXPECT_TRUE(board.session.empty());
}

// A spotlight needs a meeting that is at least one whole month old and has utterances. From 16
// April to 15 May no month is complete yet, and the old meeting in this first board has nothing
// spoken.
TEST_F(RediscoverTest, Spotlight) {
    const Date now = at("2026-05-15T12:00:00Z");
    const std::vector<ExploreUtterance> spoken = {line("u1", 0, 10, "Hello.")};
    EXPECT_EQ(build({meeting("recent", at("2026-04-16T10:00:00Z"), {.utterances = spoken}),
                     meeting("silent", at("2025-01-01T10:00:00Z"))},
                    now)
                  .spotlight,
              std::nullopt)
        << "younger than a month, or never transcribed";

    const Date start = at("2026-02-10T10:00:00Z");
    // One meeting is old enough, so the daily draw has a single candidate and its result can be
    // checked exactly.
    const auto lone = build({meeting("old", start, {.utterances = spoken, .moments = marks(1), .overview = "Plans."}),
                             meeting("recent", at("2026-05-01T10:00:00Z"), {.utterances = spoken})},
                            now,
                            {question("old", start, "What is the plan?", "Bo"),
                             question("old", start, "Why now?", "Bo", ExploreQuestion::Form::open, true)},
                            {decision("old", start, "We decided to ship."),
                             decision("old", start, "Maybe we wait.", Confidence::possible)});
    ASSERT_TRUE(lone.spotlight);
    EXPECT_EQ(lone.spotlight->meetingID, "old");
    EXPECT_EQ(lone.spotlight->title, "Weekly sync");
    EXPECT_EQ(lone.spotlight->label, "3 months ago");
    EXPECT_EQ(lone.spotlight->overview, "Plans.");
    // The possible decision is not counted, while the answered question is. The counts therefore
    // cover more than would become cards: an answered question gets none.
    EXPECT_EQ(lone.spotlight->highlights, "1 marked moments \xC2\xB7 1 decision \xC2\xB7 2 questions");

    // label by whole months from the start to now | highlights without any
    const struct {
        const char* start;
        const char* label;
    } ages[] = {{"2026-04-14T10:00:00Z", "1 month ago"}, {"2025-03-15T12:00:00Z", "1 year ago"}, {"2024-05-15T13:00:00Z", "1 year ago"}, {"2023-11-01T10:00:00Z", "2 years ago"}};
    // The label counts completed months and, from twelve on, completed years. 15 March 2025 is
    // exactly 14 months back, so 1 year; 15 May 2024 at 13:00 is one hour short of 24 months, so
    // still 1 year; 1 November 2023 is 30 months, so 2 years. On-this-day labels compare calendar
    // days instead and ignore the hour.
    for (const auto& row : ages) {
        SCOPED_TRACE(row.start);
        const auto board = build({meeting("old", at(row.start), {.utterances = spoken})}, now);
        ASSERT_TRUE(board.spotlight);
        EXPECT_EQ(board.spotlight->label, row.label);
        // With no marks, decisions or questions the highlights are left unset, not written as
        // zeros.
        EXPECT_EQ(board.spotlight->highlights, std::nullopt);
    }
}

// The choice depends on the calendar day, not on the moment of opening, so the first and last
// second of a day must give the same meeting.
TEST_F(RediscoverTest, TheSpotlightStaysThroughTheDay) {
    const std::vector<ExploreUtterance> spoken = {line("u1", 0, 10, "Hello.")};
    std::vector<ExploreMeeting> meetings;
    for (int i = 0; i < 12; ++i) {
        // Twelve meetings nine days apart, the last in September 2025, so each is over a month old
        // on all the days tried. They differ in marks and length, and the first lasts 0 seconds,
        // which the draw has to cope with.
        meetings.push_back(meeting("m" + std::to_string(i), plus(at("2025-06-01T10:00:00Z"), i * 9 * day),
                                   {.utterances = spoken, .moments = marks(i % 3), .duration = 600.0 * i}));
    }
    std::set<std::string> picked;
    for (int d = 0; d < 30; ++d) {
        const Date midnight = plus(at("2026-05-01T00:00:00Z"), d * day);
        const auto first = build(meetings, midnight).spotlight;
        // 23:59:59 of the same UTC day.
        const auto last = build(meetings, plus(midnight, day - 1)).spotlight;
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->meetingID, last->meetingID) << "day " << d;
        picked.insert(first->meetingID);
    }
    // Thirty days are drawn from twelve meetings. The check asks just for more than one name,
    // since it does not depend on which meeting falls on which day.
    EXPECT_GT(picked.size(), 1u) << "the draw changes with the day";
}

// Preparing once and building many times must give the same boards as building from the ledgers
// each time, for several times and review states.
TEST_F(RediscoverTest, PreparedInputsServeEveryOpening) {
    const Date start = at("2026-03-10T10:00:00Z");
    const ExploreCorpus corpus = ExploreCorpus::of(
        {meeting("M", start, {.utterances = {line("u1", 0, 10, "Hello.")}, .moments = marks(2), .actionItems = {item("a1", "Send the deck")}}),
         meeting("N", plus(start, -40 * day), {.utterances = {line("u1", 0, 10, "Hello.")}})},
        {});
    // Declared outside the block below so that it outlives the ledgers it was prepared from.
    Rediscover::Prepared prepared;
    std::vector<ExploreRediscovery> expected;
    // Chosen for different boards: at 2 days M's marks are due, at 8 days its other cards too, and
    // at 70 days its unanswered cards are past expiry.
    const std::vector<Date> nows = {plus(start, 2 * day), plus(start, 8 * day), plus(start, 70 * day)};
    // The action item would be due at day 7; this state moves it to day 9, so it is absent from
    // the session at day 8.
    const States answered = {{"action:M/a1", {7.5, plus(start, 9 * day), false, 1}}};
    {
        // The prepared inputs keep what they need: the ledgers may go.
        const std::vector<ExploreQuestion> questions = {question("M", start, "What is the plan?", "Bo"),
                                                        question("N", plus(start, -40 * day), "Why now?", "You")};
        const std::vector<ExploreDecision> decisions = {decision("M", start, "We decided to ship.")};
        prepared = Rediscover::prepare(corpus, questions, decisions);
        for (const Date now : nows) {
            for (const States& state : {States{}, answered}) {
                // The reference boards are built while the ledgers are alive and stored time by
                // time, without and then with the answer. The index is therefore 2 × time + state.
                expected.push_back(Rediscover::build(corpus, questions, decisions, state, now, calendar, 30));
            }
        }
    }
    // The loops below must nest in the same order as those above, because this counter walks the
    // stored boards in sequence.
    std::size_t next = 0;
    for (const Date now : nows) {
        for (const States& state : {States{}, answered}) {
            // Compares whole boards, so a difference in any compared part shows up, not just one
            // in the session.
            EXPECT_EQ(Rediscover::build(prepared, state, now, calendar, 30), expected[next++]);
        }
    }
    // Index 2 is day 8 without the answer. N's question is still there: it fell due 33 days before
    // M started, so it is 41 days past due, inside the 60 allowed.
    EXPECT_EQ(expected[2].session.size(), 6u) << "two moments, the action item, the decision, both questions";
    EXPECT_EQ(expected[3].session.size(), 5u) << "the answered action item waits";
    // Index 4 is day 70, when both meetings are over a month old and have utterances.
    EXPECT_TRUE(expected[4].spotlight);
}

// "Still relevant" schedules the card after the current interval, starting at 3 days, then
// multiplies the interval by 2.5 up to 180: an interval of 100 is due in 100 days and becomes 180,
// not 250. "Not now" waits 3 days and leaves interval and count alone. "Resolved" retires the
// card, due now, and counts as a review. Either of the first two answers brings a retired card
// back.
TEST(Rediscover, SpacedReviewStep) {
    const Date now = at("2026-05-15T12:00:00Z");
    // name | card reviews | previous state | outcome | result
    const struct {
        const char* name;
        std::int64_t reviews;
        std::optional<ExploreReviewState> previous;
        Outcome outcome;
        ExploreReviewState result;
    } cases[] = {
        {"new, still relevant", 0, std::nullopt, Outcome::stillRelevant, {7.5, plus(now, 3 * day), false, 1}},
        {"new, not now", 0, std::nullopt, Outcome::notNow, {3, plus(now, 3 * day), false, 0}},
        {"new, resolved", 0, std::nullopt, Outcome::resolved, {3, now, true, 1}},
        {"interval 100", 4, ExploreReviewState{100, now, false, 4}, Outcome::stillRelevant, {180, plus(now, 100 * day), false, 5}},
        {"interval 180", 6, ExploreReviewState{180, now, false, 6}, Outcome::stillRelevant, {180, plus(now, 180 * day), false, 7}},
        {"interval 18.75, not now", 2, ExploreReviewState{18.75, now, false, 2}, Outcome::notNow, {18.75, plus(now, 3 * day), false, 2}},
        {"retired, still relevant", 1, ExploreReviewState{3, now, true, 1}, Outcome::stillRelevant, {7.5, plus(now, 3 * day), false, 2}},
        {"retired, not now", 1, ExploreReviewState{3, now, true, 1}, Outcome::notNow, {3, plus(now, 3 * day), false, 1}},
        {"the count comes from the card", 1, ExploreReviewState{3, now, false, 9}, Outcome::resolved, {3, now, true, 2}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The count is the one field of the card set here. In the last row the card says 1 and the
        // stored state 9, and the result is 2, so the card decides.
        Card card;
        card.reviews = row.reviews;
        EXPECT_EQ(Rediscover::review(card, row.outcome, row.previous, now), row.result);
    }

    // Answering one card value twice gives one count; answering "still
    // relevant" each time it comes back spaces it 3, 7.5, 18.75, 46.875,
    // 117.1875 and then 180 days.
    Card card;
    std::optional<ExploreReviewState> state;
    std::vector<double> spacing;
    Date when = now;
    for (int i = 0; i < 7; ++i) {
        const ExploreReviewState next = Rediscover::review(card, Outcome::stillRelevant, state, when);
        // The same card value is answered again on top of the state it just produced. As the count
        // starts from the card, a repeated tap does not add a second review.
        EXPECT_EQ(Rediscover::review(card, Outcome::stillRelevant, next, when).reviews, next.reviews);
        spacing.push_back((next.due.secondsSince1970 - when.secondsSince1970) / day);
        // State, count and time move on together: the next pass answers the card exactly when it
        // comes due, with the count a rebuilt board would show.
        state = next;
        card.reviews = next.reviews;
        when = next.due;
    }
    // Exact comparison of doubles works here: each interval is exactly representable and comes to
    // whole seconds, for example 117.1875 days = 10,125,000 s. The next step would be 292.96875
    // days and is capped at 180.
    EXPECT_EQ(spacing, (std::vector<double>{3, 7.5, 18.75, 46.875, 117.1875, 180, 180}));
    EXPECT_EQ(card.reviews, 7);
    EXPECT_EQ(Rediscover::dailyLimit, 10);
}

// The raw value is also the prefix of the card keys, such as "moment:M/k1" or "action:M/a1", under
// which review states are stored. Changing one would detach the states saved under it.
TEST(ExploreRediscovery, CardKinds) {
    // kind | raw value | title | priority | seconds until it comes back
    const struct {
        Kind kind;
        const char* raw;
        const char* title;
        int priority;
        double after;
    } cases[] = {
        {Kind::moment, "moment", "Marked moment", 3, 86'400},
        {Kind::question, "question", "Unanswered question", 1, 604'800},
        {Kind::decision, "decision", "Decision", 2, 604'800},
        {Kind::action, "action", "Open action item", 2, 604'800},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(toString(row.kind), row.raw);
        // Parsing must reverse `toString` for each kind.
        EXPECT_EQ(parseExploreCardKind(row.raw), row.kind);
        EXPECT_EQ(title(row.kind), row.title);
        // A higher number is dealt earlier in each round of the session. Decisions and action
        // items tie at 2, and decisions go first.
        EXPECT_EQ(priority(row.kind), row.priority);
        // In seconds: 86,400 is one day and 604,800 is seven, the delays the board tests count
        // from the meeting's start.
        EXPECT_EQ(comesBackAfter(row.kind), row.after);
    }
    // Parsing is case-sensitive, and an unknown name gives no value instead of a default kind.
    EXPECT_EQ(parseExploreCardKind("Moment"), std::nullopt);
}

} // namespace
} // namespace mirvak
