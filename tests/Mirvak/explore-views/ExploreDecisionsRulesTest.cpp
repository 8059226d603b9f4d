// The Decisions page's rules over a hand-made snapshot: the rows per thread
// under hides, the possible toggle, the source and the search; the month
// sections; the stored source; and the Markdown decision log, compared with
// literal texts.

#include "Mirvak/explore-views/ExploreDecisionsRules.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Confidence = ExploreDecision::Confidence;
using Origin = ExploreDecision::Origin;
using Source = ExploreDecisionsRules::Source;

// Builds one ledger statement for the tests. The sentence heard in a meeting, its title, start and
// offset live in the moment, while origin, confidence, owner and thread sit on the decision
// itself. Owner and speaker default to none, so a case that passes neither tests the output
// without an owner line.
ExploreDecision decision(const std::string& thread, const std::string& meeting, const std::string& title,
                         double startedAt, double offset, const std::string& text, Origin origin,
                         Confidence confidence, std::optional<std::string> owner = std::nullopt,
                         std::optional<std::string> speaker = std::nullopt) {
    ExploreMoment moment;
    moment.meetingID = meeting;
    moment.meetingTitle = title;
    moment.meetingStartedAt = Date{startedAt};
    moment.sourceID = "microphone";
    moment.offset = offset;
    moment.text = text;
    moment.speaker = std::move(speaker);
    ExploreDecision made;
    // The moment is moved into shared storage here, so its fields have to be filled in above;
    // after this line the local is moved from.
    made.moment = ExploreDecision::share(std::move(moment));
    made.origin = origin;
    made.confidence = confidence;
    made.owner = std::move(owner);
    // The id is made anew on each call, so two statements of "T1" belong together because their
    // ids are equal in text. The T7 statements further down replace it with one id held in common.
    made.threadID = ExploreDecision::shareID(thread);
    return made;
}

// The three starts lie days away from the ends of their months, so the month a statement falls in
// is the same in whatever zone a test picks. Tests that need a month boundary bring their own
// times.
constexpr double march4 = 1741080600;     // 2025-03-04 09:30 UTC
constexpr double february20 = 1740044400; // 2025-02-20 09:40 UTC
constexpr double january10 = 1736501400;  // 2025-01-10 09:30 UTC

// In ledger order, newest meeting first: thread T1 said in March, listed in
// February's summary and said again in January; a possible decision in
// March; a summary decision owned by Zoë in February; thread T4 said and
// summarised in January.
std::vector<ExploreDecision> sample() {
    // The order matters: a thread's row shows its first statement that passes the filters. T1
    // stands at indices 0, 2 and 4, so dropping index 0 changes the text of its row as well as its
    // count.
    return {
        decision("T1", "A", "Launch review", march4, 30, "We decided to move the launch to May.", Origin::transcript,
                 Confidence::strong, std::nullopt, std::string("Ana")),
        decision("T2", "A", "Launch review", march4, 90, "I decided to take Friday off.", Origin::transcript,
                 Confidence::possible),
        decision("T1", "B", "Planning", february20, 0, "Move the launch to May", Origin::summary, Confidence::summary,
                 std::string("Ben")),
        decision("T3", "B", "Planning", february20, 0, "Adopt the new vendor", Origin::summary, Confidence::summary,
                 std::string("Zoë")),
        decision("T1", "C", "Kickoff", january10, 12, "We decided to move the launch.", Origin::transcript,
                 Confidence::strong),
        decision("T4", "C", "Kickoff", january10, 40, "We agreed on weekly demos.", Origin::transcript,
                 Confidence::strong),
        decision("T4", "C", "Kickoff", january10, 0, "Weekly demos", Origin::summary, Confidence::summary),
    };
}

// Each case filters the same prepared items and compares the resulting rows as text. A row stands
// for a thread: its text comes from the first kept statement, its count is how many of the
// thread's statements were kept, and rows follow the order of those first statements.
TEST(ExploreDecisionsRulesTest, OneRowPerThreadCountingItsKeptStatements) {
    // name, hidden threads, possible shown, source, search; the rows as
    // "text ×count" in order.
    struct Case {
        // Shown through SCOPED_TRACE, so a failure inside the shared loop tells which case it
        // belongs to.
        const char* name;
        std::set<std::string> hidden;
        // False drops statements of possible confidence, which here is T2 alone; the other threads
        // do not change with it.
        bool possible;
        Source source;
        std::string search;
        std::vector<std::string> rows;
    };
    // Unfiltered, T1 counts 3 (two said, one summary), T3 counts 1 and T4 counts 2. "launch to
    // MAY" ignores case and misses January's "move the launch.", so T1 counts 2. "kickoff" matches
    // just meeting C, so T1's row takes January's text with count 1. "may.i decided" would match
    // if the texts of the first two statements were joined without a break, which is why it
    // expects no rows.
    const std::vector<Case> cases = {
        {"three statements of one thread are one row", {}, false, Source::all, "", {"We decided to move the launch to May. ×3", "Adopt the new vendor ×1", "We agreed on weekly demos. ×2"}},
        {"possible decisions only with the toggle", {}, true, Source::all, "", {"We decided to move the launch to May. ×3", "I decided to take Friday off. ×1", "Adopt the new vendor ×1", "We agreed on weekly demos. ×2"}},
        {"said aloud: said once and summarised once counts 1", {}, false, Source::said, "", {"We decided to move the launch to May. ×2", "We agreed on weekly demos. ×1"}},
        {"summaries: the row shows the summary statement", {}, false, Source::summary, "", {"Move the launch to May ×1", "Adopt the new vendor ×1", "Weekly demos ×1"}},
        {"a search that drops one statement", {}, false, Source::all, "launch to MAY", {"We decided to move the launch to May. ×2"}},
        {"the owner, without its accent", {}, false, Source::all, "zoe", {"Adopt the new vendor ×1"}},
        {"the meeting title", {}, false, Source::all, "kickoff", {"We decided to move the launch. ×1", "We agreed on weekly demos. ×2"}},
        {"a blank search", {}, false, Source::all, "   ", {"We decided to move the launch to May. ×3", "Adopt the new vendor ×1", "We agreed on weekly demos. ×2"}},
        {"a statement's last words", {}, true, Source::all, "friday off.", {"I decided to take Friday off. ×1"}},
        {"a search never runs from one statement into the next", {}, true, Source::all, "may.i decided", {}},
        {"a hidden thread leaves with all its statements", {"T1"}, false, Source::all, "", {"Adopt the new vendor ×1", "We agreed on weekly demos. ×2"}},
        {"everything hidden", {"T1", "T3", "T4"}, false, Source::all, "", {}},
    };
    ExploreSnapshot snapshot;
    snapshot.decisions = sample();
    // Prepared once for all cases: hides, source, toggle and search are arguments of rows(), so
    // changing them needs no new preparation. The rows point at the snapshot's own decisions, so
    // the snapshot has to outlive them and stay unchanged.
    const auto items = ExploreDecisionsRules::prepare(snapshot, ZonedCalendar::gregorian("UTC"));
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new state per case keeps the hides of one case out of the next.
        ExploreUserState state;
        state.hiddenDecisions = each.hidden;
        std::vector<std::string> shown;
        for (const auto& row : ExploreDecisionsRules::rows(items, state, each.source, each.possible, each.search)) {
            shown.push_back(row.decision->moment->text + " ×" + std::to_string(row.count));
        }
        EXPECT_EQ(shown, each.rows);
    }
    // A thread stated once gets no badge at all, rather than one reading 1.
    EXPECT_EQ(ExploreDecisionsRules::restatedBadge(1), std::nullopt);
    EXPECT_EQ(ExploreDecisionsRules::restatedBadge(3), "Restated 3×");
    // thread() takes no filters, so it returns the statements at indices 0, 2 and 4 whatever the
    // rows count under a source or a search.
    EXPECT_EQ(ExploreDecisionsRules::thread(snapshot, "T1").size(), 3u) << "the card counts the whole thread";
}

// Sections group rows by month and hold positions in the rows vector, not copies of the rows. A
// section is therefore meaningful only beside the vector it was made from.
TEST(ExploreDecisionsRulesTest, MonthSectionsRunNewestFirst) {
    ExploreSnapshot snapshot;
    snapshot.decisions = sample();
    // A February decision listed before a March one still sorts under its
    // own, older month.
    snapshot.decisions.insert(snapshot.decisions.begin(),
                              decision("T9", "D", "Retro", february20 + 3600, 5, "We decided to drop the survey.",
                                       Origin::transcript, Confidence::strong));
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    // The empty braces stand for a default user state with nothing hidden. With possible decisions
    // off, T2 drops out and the rows are T9 at 0 (February), T1 at 1 (March), T3 at 2 (February)
    // and T4 at 3 (January).
    const auto rows =
        ExploreDecisionsRules::rows(ExploreDecisionsRules::prepare(snapshot, calendar), {}, Source::all, false, "");
    const auto sections = ExploreDecisionsRules::sections(rows);
    // Asserted rather than expected, because the lines below index three sections and would read
    // past the end of a shorter vector.
    ASSERT_EQ(sections.size(), 3u);
    // A section's month is the first instant of that month in the calendar's zone, here midnight
    // UTC, and not the start of any meeting.
    EXPECT_EQ(sections[0].month.secondsSince1970, 1740787200) << "2025-03-01";
    EXPECT_EQ(sections[0].rows, std::vector<std::size_t>{1});
    EXPECT_EQ(sections[1].month.secondsSince1970, 1738368000) << "2025-02-01";
    // February gathers rows 0 and 2 although March's row stands between them, and inside the
    // section they keep their row order. The extra parentheses stop the macro from splitting its
    // arguments at the comma in the braces.
    EXPECT_EQ(sections[1].rows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(sections[2].month.secondsSince1970, 1735689600) << "2025-01-01";
}

// The page shows its rows before the items are prepared: read straight
// from the snapshot, they are what the prepared items give for a blank
// search, months included.
TEST(ExploreDecisionsRulesTest, TheSnapshotsOwnRowsAreThoseOfThePreparedItems) {
    ExploreSnapshot snapshot;
    snapshot.decisions = sample();
    // A second either side of the start of March in UTC (both in March in
    // Kolkata), and a thread whose statements share one id rather than
    // holding equal ones.
    constexpr double march1 = 1740787200; // 2025-03-01 00:00 UTC
    // Lisbon keeps UTC in winter, so this second is still February there. In Kolkata, 5:30 ahead,
    // it is 05:29:59 on March 1, so T5 and T6 share a month in that zone and not in the other two.
    snapshot.decisions.push_back(decision("T5", "E", "Late", march1 - 1, 5, "We decided to stay late.",
                                          Origin::transcript, Confidence::strong));
    snapshot.decisions.push_back(decision("T6", "F", "Early", march1, 5, "We decided to start early.",
                                          Origin::transcript, Confidence::strong));
    // Held outside the loop so that the three T7 statements point at the same string object.
    // Grouping has to give the same rows for ids that are one object and for ids that are merely
    // equal.
    const auto sharedThread = ExploreDecision::shareID("T7");
    // March, January, then March again: the months are out of order on purpose of the data, so
    // neither way of making rows can rely on the ledger running newest first. Without a hide, T7
    // gives one row of 3, dated by its first statement.
    for (double at : {march4, january10, march4 + 60}) {
        ExploreDecision restated = decision("T7", "G", "Sync", at, 1, "We decided to keep the sync.",
                                            Origin::transcript, Confidence::strong);
        restated.threadID = sharedThread;
        snapshot.decisions.push_back(std::move(restated));
    }
    // name, hidden threads.
    const std::vector<std::pair<const char*, std::set<std::string>>> hides = {
        {"nothing hidden", {}}, {"a thread hidden", {"T1"}}, {"the shared thread hidden", {"T7"}}};
    // The comparison runs for every combination of zone, hide, source and toggle, since a shortcut
    // that reads the snapshot directly could differ under just one of them.
    for (const char* zone : {"UTC", "Europe/Lisbon", "Asia/Kolkata"}) {
        const ZonedCalendar calendar = ZonedCalendar::gregorian(zone);
        // Prepared again for each zone because the month is worked out from the calendar at this
        // step; items of one zone would give wrong months in another.
        const auto items = ExploreDecisionsRules::prepare(snapshot, calendar);
        for (const auto& [name, hidden] : hides) {
            ExploreUserState state;
            state.hiddenDecisions = hidden;
            for (Source source : ExploreDecisionsRules::sources) {
                for (bool possible : {false, true}) {
                    SCOPED_TRACE(std::string(zone) + ", " + name + ", " +
                                 std::string(ExploreDecisionsRules::title(source)) + (possible ? ", possible" : ""));
                    // The prepared items are the reference. The other overload takes no search, so
                    // the two can be compared only for a blank one.
                    const auto expected = ExploreDecisionsRules::rows(items, state, source, possible, "");
                    const auto rows = ExploreDecisionsRules::rows(snapshot, calendar, state, source, possible);
                    // The loop below indexes both vectors by the length of one, so unequal sizes
                    // have to end the test here.
                    ASSERT_EQ(rows.size(), expected.size());
                    for (std::size_t index = 0; index < rows.size(); ++index) {
                        // Pointers are compared, so both rows must refer to the same statement
                        // inside the snapshot; an equal copy would fail.
                        EXPECT_EQ(rows[index].decision, expected[index].decision);
                        EXPECT_EQ(rows[index].count, expected[index].count);
                        EXPECT_EQ(rows[index].month, expected[index].month);
                        // Checks the month against a calculation of its own, so that two rows
                        // sharing the same mistake do not pass.
                        EXPECT_EQ(rows[index].month,
                                  ExploreDecisionsRules::monthStart(*rows[index].decision, calendar));
                    }
                }
            }
        }
    }
}

// Reading falls back without writing. "transcript" is the name of an origin in the ledger but not
// a stored word for a source, so it reads as all while the stored text stays as it was.
TEST(ExploreDecisionsRulesTest, AStoredSourceThatIsNoRawValueReadsAsAll) {
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    // Nothing is stored yet in the temporary folder: a missing source reads as all, and a missing
    // toggle as off.
    EXPECT_EQ(ExploreDecisionsRules::source(defaults), Source::all);
    EXPECT_FALSE(ExploreDecisionsRules::showsPossible(defaults));
    const std::vector<std::pair<std::string, Source>> cases = {
        {"summary", Source::summary}, {"said", Source::said}, {"all", Source::all}, {"transcript", Source::all}};
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw);
        defaults.setString(ExploreDecisionsRules::sourceKey, raw);
        EXPECT_EQ(ExploreDecisionsRules::source(defaults), expected);
        EXPECT_EQ(defaults.string(ExploreDecisionsRules::sourceKey), raw) << "kept until the user picks";
    }
}

// Compares whole Markdown texts, so spacing, line order and date format all count. One block comes
// from markdown(), which is handed the status; decisionLog() looks statuses up in the user state
// and puts the blocks under one heading.
TEST(ExploreDecisionsRulesTest, TheDecisionLogInLiteralText) {
    // Neither Markdown call takes a calendar, so the dates follow the process's zone. Ten hours
    // behind UTC, 09:30 on March 4 would print as March 3.
    ScopedTimeZone zone("UTC");
    ExploreMeeting meeting;
    meeting.id = "A";
    meeting.title = "Launch review";
    meeting.startedAt = Date{march4};
    // The offset 3725 falls inside u2, which runs from 3722 to 3730. The quote takes that line and
    // one on either side, u1 and u3, and leaves u4 out.
    meeting.utterances = {
        {"u1", "microphone", 3700, 3720, "Where are we with the launch?", "You", true},
        {"u2", "microphone", 3722, 3730, "We decided to move the launch to May.", "Ana", false},
        {"u3", "microphone", 3731, 3740, "Then marketing needs a new date.", "Ben", false},
        {"u4", "microphone", 3741, 3750, "Not quoted: two lines away.", "Ben", false},
    };
    const ExploreCorpus corpus = ExploreCorpus::of({meeting}, {});

    // The offset is printed as a clock time: 3725 s is one hour, two minutes and five seconds, so
    // 1:02:05. The 65 s of the next decision has no hour part and prints as 1:05.
    ExploreDecision said = decision("T1", "A", "Launch review", march4, 3725, "We decided to move the launch to May.",
                                    Origin::transcript, Confidence::strong, std::nullopt, std::string("Ana"));
    // The meeting of this one left the corpus: no context lines.
    ExploreDecision listed = decision("T3", "B", "Planning", february20, 65, "Adopt the new vendor", Origin::summary,
                                      Confidence::summary, std::string("Zoë"));
    // Its text occurs in none of the utterances, yet its block quotes the same three lines as the
    // first decision's: the context is found by meeting and offset, not by matching words.
    ExploreDecision possible = decision("T2", "A", "Launch review", march4, 3725, "I decided to take Friday off.",
                                        Origin::transcript, Confidence::possible);

    ExploreUserState state;
    // T3 alone has an entry. T2 has none and comes out as Active, which is how a missing status
    // reads.
    state.decisionStatus["T3"] = ExploreUserState::DecisionStatus::revisit;
    // With no owner the owner line is left out entirely, and the block ends without a line break
    // after the quote.
    EXPECT_EQ(ExploreDecisionsRules::markdown(said, ExploreDecisionsRules::Status::active, corpus, "en_US"),
              "## We decided to move the launch to May.\n"
              "\n"
              "- Date: March 4, 2025\n"
              "- Meeting: Launch review (1:02:05)\n"
              "- Status: Active\n"
              "- Source: Said\n"
              "\n"
              "> You: Where are we with the launch?\n"
              "> Ana: We decided to move the launch to May.\n"
              "> Ben: Then marketing needs a new date.");
    // Pointers go in and blocks come out in the order given, February before March, with no
    // sorting by date. The first block has no quote but keeps the blank line that would come
    // before one, so three blank lines stand before the next heading.
    EXPECT_EQ(ExploreDecisionsRules::decisionLog({&listed, &possible}, state, corpus, "en_US"),
              "# Decision log\n"
              "\n"
              "## Adopt the new vendor\n"
              "\n"
              "- Date: February 20, 2025\n"
              "- Meeting: Planning (1:05)\n"
              "- Status: Revisit\n"
              "- Source: Summary\n"
              "- Owner: Zoë\n"
              "\n"
              "\n"
              "\n"
              "## I decided to take Friday off.\n"
              "\n"
              "- Date: March 4, 2025\n"
              "- Meeting: Launch review (1:02:05)\n"
              "- Status: Active\n"
              "- Source: Possible\n"
              "\n"
              "> You: Where are we with the launch?\n"
              "> Ana: We decided to move the launch to May.\n"
              "> Ben: Then marketing needs a new date.");
    // With no decisions the heading and the blank line after it are still written.
    EXPECT_EQ(ExploreDecisionsRules::decisionLog({}, state, corpus, "en_US"), "# Decision log\n\n");
}

// A snapshot of three meetings whose ledger shares the moments the
// meetings' prepared parts made, or (without them) makes its own.
ExploreSnapshot ledgerSnapshot(bool prepared) {
    // Makes one meeting from its spoken lines and summary claims. Both kinds of snapshot go
    // through it, so they differ in nothing but whether ExploreMeeting::make has run.
    const auto meeting = [prepared](std::string id, std::string title, double startedAt,
                                    std::vector<std::string> lines, std::vector<SummaryClaim> claims) {
        ExploreMeeting fields;
        fields.id = std::move(id);
        fields.title = std::move(title);
        fields.startedAt = Date{startedAt};
        // Lines start 10 s apart and last 8 s, so the second one runs from 10 to 18. The ids
        // restart at u0 in each meeting and are unique only within it.
        for (std::size_t u = 0; u < lines.size(); ++u) {
            fields.utterances.push_back({"u" + std::to_string(u), "microphone", 10.0 * static_cast<double>(u),
                                         10.0 * static_cast<double>(u) + 8, lines[u], "Ana", false});
        }
        // A meeting without claims keeps no summary at all, which differs from having an empty
        // one; A and C are left that way.
        if (!claims.empty()) {
            fields.summary = SummaryDocument();
            fields.summary->decisions = std::move(claims);
        }
        return prepared ? ExploreMeeting::make(std::move(fields), ExploreFeatures{}) : fields;
    };
    const SummaryClaim vendor{"Adopt the new vendor", {}, std::string("Zoë"), std::nullopt};
    ExploreSnapshot snapshot;
    // The texts yield six decisions: A gives the repeated sentence twice and the possible Friday
    // one, B gives the demos and the vendor claim, C gives the January restatement. The question
    // in B gives none.
    snapshot.corpus = ExploreCorpus::of(
        {meeting("A", "Launch review", march4,
                 {"We decided to move the launch to May. We decided to move the launch to May.",
                  "I decided to take Friday off."},
                 {}),
         meeting("B", "Planning", february20, {"Where are we?", "We agreed on weekly demos for the team."}, {vendor}),
         meeting("C", "Kickoff", january10, {"We decided to move the launch to May, finally."}, {})},
        {});
    // The ledger is read from the finished corpus, so the corpus has to be assigned first.
    snapshot.decisions = DecisionLedger::build(snapshot.corpus);
    return snapshot;
}

// Two ledgers of the same meetings, differing in who made their moments, must give equal rows,
// counts, threads and logs. Sharing moments can then be changed without altering what the page
// shows.
TEST(ExploreDecisionsRulesTest, ALedgerOfSharedMomentsShowsWhatOneOfItsOwnShows) {
    ScopedTimeZone zone("UTC");
    const ExploreSnapshot shared = ledgerSnapshot(true);
    const ExploreSnapshot own = ledgerSnapshot(false);
    ASSERT_EQ(shared.decisions.size(), own.decisions.size());
    // Fixes the number as well as the equality, since two empty ledgers would also have equal
    // sizes.
    ASSERT_EQ(shared.decisions.size(), 6u);
    // Compares the pointers: had both ledgers held the same moment, everything below would compare
    // a thing with itself.
    ASSERT_NE(shared.decisions[0].moment, own.decisions[0].moment);
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    const auto sharedItems = ExploreDecisionsRules::prepare(shared, calendar);
    const auto ownItems = ExploreDecisionsRules::prepare(own, calendar);

    // The user's choices, stored under the thread ids of one ledger, hold
    // for the other.
    const ExploreDecision& restated = shared.decisions.front();
    ExploreUserState state;
    state.decisionStatus[*restated.threadID] = ExploreUserState::DecisionStatus::revisit;
    // Copied after the status is set, so this state has the thread both marked for revisiting and
    // hidden.
    ExploreUserState hiding = state;
    hiding.hiddenDecisions.insert(*restated.threadID);
    // The loop goes over pointers so that the trace can tell the two states apart by address.
    for (const ExploreUserState* each : {&state, &hiding}) {
        SCOPED_TRACE(each == &state ? "a thread to revisit" : "that thread hidden");
        const auto sharedRows = ExploreDecisionsRules::rows(sharedItems, *each, Source::all, true, "");
        const auto ownRows = ExploreDecisionsRules::rows(ownItems, *each, Source::all, true, "");
        ASSERT_EQ(sharedRows.size(), ownRows.size());
        std::vector<const ExploreDecision*> sharedLog;
        std::vector<const ExploreDecision*> ownLog;
        for (std::size_t r = 0; r < sharedRows.size(); ++r) {
            // Dereferenced on both sides, because the two ledgers hold different objects that must
            // be equal in value.
            EXPECT_EQ(*sharedRows[r].decision, *ownRows[r].decision);
            EXPECT_EQ(sharedRows[r].count, ownRows[r].count);
            EXPECT_EQ(ExploreDecisionsRules::thread(shared, *sharedRows[r].decision->threadID).size(),
                      ExploreDecisionsRules::thread(own, *ownRows[r].decision->threadID).size());
            sharedLog.push_back(sharedRows[r].decision);
            ownLog.push_back(ownRows[r].decision);
        }
        // Each log is written with the corpus of its own snapshot, so the quoted lines are
        // compared too, along with the statuses and the order.
        EXPECT_EQ(ExploreDecisionsRules::decisionLog(sharedLog, *each, shared.corpus, "en_US"),
                  ExploreDecisionsRules::decisionLog(ownLog, *each, own.corpus, "en_US"));
    }
    const auto rows = ExploreDecisionsRules::rows(sharedItems, state, Source::all, false, "");
    ASSERT_FALSE(rows.empty());
    // Two of the three come from one utterance that says the sentence twice, so repeats within a
    // line are counted separately. January's wording ends in "finally" and still joins the thread.
    EXPECT_EQ(rows.front().count, 3) << "said twice in March and restated in January";
    EXPECT_EQ(ExploreDecisionsRules::status(state, *rows.front().decision), ExploreUserState::DecisionStatus::revisit);
    // Three statements share the hidden thread, but they make up one row, so exactly one row goes.
    EXPECT_EQ(ExploreDecisionsRules::rows(sharedItems, hiding, Source::all, false, "").size(), rows.size() - 1);
}

} // namespace
} // namespace mirvak::test
