// The Questions page's rules over a hand-made snapshot: which questions each
// filter, "Asked by me" and the search keep, the 500-row cap and Copy List's
// 100 lines, the counts line in two locales and the stored filter.

#include "Mirvak/explore-views/ExploreQuestionsRules.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using Filter = ExploreQuestionsRules::Filter;

// Start date and source are fixed, so sample moments differ only in meeting, title, offset, text
// and speaker. A question that needs its own place in a meeting has to be given its own offset.
ExploreMoment moment(const std::string& meeting, const std::string& title, double offset, const std::string& text,
                     std::optional<std::string> speaker) {
    ExploreMoment made;
    made.meetingID = meeting;
    made.meetingTitle = title;
    made.meetingStartedAt = Date{1741080600};
    made.sourceID = "microphone";
    made.offset = offset;
    made.text = text;
    made.speaker = std::move(speaker);
    return made;
}

// Builds a question from a transcript unless the origin says otherwise. An answered one gets a
// reply by Ana in the same meeting, four after the question's offset: a question at 20 has its
// reply at 24. Without an answer the reply keeps its default, which is what makes the question
// count as open.
ExploreQuestion question(const std::string& meeting, const std::string& title, double offset,
                         const std::string& text, std::optional<std::string> speaker, bool answered,
                         ExploreQuestion::Origin origin = ExploreQuestion::Origin::transcript) {
    ExploreQuestion made;
    made.moment = ExploreQuestion::share(moment(meeting, title, offset, text, speaker));
    made.origin = origin;
    if (answered) {
        made.reply = ExploreQuestion::share(moment(meeting, title, offset + 4, "Yes, that works.", std::string("Ana")));
    }
    return made;
}

// Five questions: open and mine, answered, open but resolved, answered and
// resolved, and an open one from a summary without a speaker; two groups of
// similar questions.
struct Sample {
    // The other tests refer to these questions by position, 0 to 4, so a new one belongs at the
    // end.
    ExploreSnapshot snapshot;
    // Holds question ids, not positions, in the form the rules take them.
    std::set<std::string> resolved;

    Sample() {
        snapshot.questions = {
            question("P", "Planning", 10, "Can we ship on Friday?", std::string("You"), false),
            question("C", "Café review", 20, "Who owns the menu?", std::string("Ben"), true),
            question("P", "Planning", 30, "Is the budget final?", std::string("Ben"), false),
            question("C", "Café review", 40, "Did legal sign off?", std::string("You"), true),
            question("S", "Strategy", 0, "What is the pricing plan?", std::nullopt, false,
                     ExploreQuestion::Origin::summary),
        };
        // Each group lists positions in the questions above. The first group deliberately starts
        // with 2 and not 0, so the recurring filter must show "Is the budget final?" for it, and
        // in group order that comes before question 1 of the second group.
        snapshot.recurringQuestions = {{2, 0}, {1, 3}};
        // The ids are read from the questions themselves, so this has to come after the list is
        // filled.
        resolved = {snapshot.questions[2].id(), snapshot.questions[3].id()};
    }

    // Runs the whole path from snapshot to visible rows and returns the texts, in the order of the
    // rows. The strings are copied out, so a result can be compared after the prepared items are
    // gone.
    std::vector<std::string> texts(Filter filter, bool mine, const std::string& search) const {
        const auto prepared = ExploreQuestionsRules::prepare(snapshot);
        std::vector<std::string> result;
        for (const ExploreQuestion* kept : ExploreQuestionsRules::visible(prepared, filter, mine, search, resolved)) {
            result.push_back(kept->moment->text);
        }
        return result;
    }
};

// The expected lists show how the states exclude each other: "Did legal sign off?" has a reply but
// is resolved, so it is missing from answered and appears under resolved. The recurring filter
// looks at neither: "Is the budget final?" is resolved and still kept. "Asked by me" and the
// search narrow further whatever the filter leaves.
TEST(ExploreQuestionsRulesTest, FiltersMineAndSearchKeepTheirQuestionsInOrder) {
    // name, filter, "Asked by me", search, the texts kept in order.
    struct Case {
        const char* name;
        Filter filter;
        bool mine;
        std::string search;
        std::vector<std::string> kept;
    };
    // The last search cases guard the borders of the searched text. "Friday? Planning" would match
    // if text and title were joined by a space, and "friday?who" if question 0 ran straight into
    // question 1. "the menu?" checks that a match may reach the very end of a question.
    const std::vector<Case> cases = {
        {"open: unanswered and not resolved", Filter::open, false, "", {"Can we ship on Friday?", "What is the pricing plan?"}},
        {"answered: not resolved", Filter::answered, false, "", {"Who owns the menu?"}},
        {"resolved: answered or not", Filter::resolved, false, "", {"Is the budget final?", "Did legal sign off?"}},
        {"recurring: the first of each group", Filter::recurring, false, "", {"Is the budget final?", "Who owns the menu?"}},
        {"all", Filter::all, false, "", {"Can we ship on Friday?", "Who owns the menu?", "Is the budget final?", "Did legal sign off?", "What is the pricing plan?"}},
        {"asked by me", Filter::all, true, "", {"Can we ship on Friday?", "Did legal sign off?"}},
        {"asked by me among the open", Filter::open, true, "", {"Can we ship on Friday?"}},
        {"a blank search is no search", Filter::open, false, "  \n ", {"Can we ship on Friday?", "What is the pricing plan?"}},
        {"the meeting title without its accent", Filter::all, false, " cafe REVIEW ", {"Who owns the menu?", "Did legal sign off?"}},
        {"the speaker", Filter::all, false, "ben", {"Who owns the menu?", "Is the budget final?"}},
        {"the text, any case", Filter::all, false, "SHIP", {"Can we ship on Friday?"}},
        {"no speaker: matched on text and title", Filter::all, false, "strategy", {"What is the pricing plan?"}},
        {"nothing found", Filter::all, false, "zebra", {}},
        {"fields are searched one by one", Filter::all, false, "Friday? Planning", {}},
        {"a question's last words", Filter::all, false, "the menu?", {"Who owns the menu?"}},
        {"a search never runs from one question into the next", Filter::all, false, "friday?who", {}},
    };
    const Sample sample;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Vectors compare element by element, so a wrong order fails as well as a missing
        // question.
        EXPECT_EQ(sample.texts(each.filter, each.mine, each.search), each.kept);
    }
}

// The page shows its list before the items are prepared: read straight
// from the snapshot, the list and the rows' groups are what the prepared
// items give for a blank search.
TEST(ExploreQuestionsRulesTest, TheSnapshotsOwnListAndGroupsAreThoseOfThePreparedItems) {
    // Not const, unlike in the test above, because a group is added to this copy.
    Sample sample;
    // A third group that holds the first question again: its first group
    // is the one that counts.
    sample.snapshot.recurringQuestions.push_back({0, 4});
    // Large enough to pass the cap: the all filter has 600 candidates for 500 rows. Every fourth
    // question is answered and every seventh resolved, so some are both, such as 0 and 28, and the
    // filters cut across each other.
    ExploreSnapshot many;
    for (int index = 0; index < 600; ++index) {
        many.questions.push_back(question(index % 3 == 0 ? "A" : "B", "Planning", index + 1,
                                          "Question " + std::to_string(index) + "?", std::string("You"),
                                          index % 4 == 0));
    }
    many.recurringQuestions = {{5, 7}};
    std::set<std::string> manyResolved;
    for (int index = 0; index < 600; index += 7) {
        manyResolved.insert(many.questions[static_cast<std::size_t>(index)].id());
    }
    // name, snapshot, resolved questions.
    struct Case {
        const char* name;
        // Points at the snapshots built above, which must stay alive and unchanged while the table
        // is used.
        const ExploreSnapshot* snapshot;
        std::set<std::string> resolved;
    };
    const std::vector<Case> cases = {
        {"none resolved", &sample.snapshot, {}},
        {"two resolved, meetings taking turns", &sample.snapshot, sample.resolved},
        {"an id of no question", &sample.snapshot, {"P@99#zz" + std::string("transcript")}},
        {"past the row cap", &many, manyResolved},
    };
    for (const Case& each : cases) {
        const auto prepared = ExploreQuestionsRules::prepare(*each.snapshot);
        for (Filter filter : ExploreQuestionsRules::filters) {
            for (bool mine : {false, true}) {
                SCOPED_TRACE(std::string(each.name) + ", " + std::string(ExploreQuestionsRules::label(filter)) +
                             (mine ? ", asked by me" : ""));
                // These are lists of pointers, so they are equal only if both ways return the
                // snapshot's own questions in the same order. Prepared items that held copies
                // would fail here even with equal texts.
                EXPECT_EQ(ExploreQuestionsRules::visible(*each.snapshot, filter, mine, each.resolved),
                          ExploreQuestionsRules::visible(prepared, filter, mine, "", each.resolved));
            }
        }
        SCOPED_TRACE(each.name);
        // The overload for prepared items is told the number of groups, while the one for the
        // snapshot finds it itself.
        EXPECT_EQ(ExploreQuestionsRules::countsLine(*each.snapshot, each.resolved, "en_US"),
                  ExploreQuestionsRules::countsLine(prepared, each.snapshot->recurringQuestions.size(), each.resolved,
                                                    "en_US"));
        std::vector<const ExploreQuestion*> all;
        for (const ExploreQuestion& asked : each.snapshot->questions) {
            all.push_back(&asked);
        }
        // Built for all the questions at once, as for a full page of rows.
        const auto index = ExploreQuestionsRules::groupIndex(*each.snapshot, all);
        for (const ExploreQuestion* asked : all) {
            SCOPED_TRACE(asked->moment->text);
            // Null is a valid expectation here: in the large snapshot only questions 5 and 7 have
            // a group. The comparisons below are by address, so the very same group must be found,
            // not just an equal one.
            const auto* expected = ExploreQuestionsRules::group(*each.snapshot, prepared, *asked);
            EXPECT_EQ(ExploreQuestionsRules::group(*each.snapshot, index, *asked), expected);
            // An index made for a single question must give the same group as the full one, so the
            // result can't depend on which other rows were asked for.
            const auto alone = ExploreQuestionsRules::groupIndex(*each.snapshot, {asked});
            EXPECT_EQ(ExploreQuestionsRules::group(*each.snapshot, alone, *asked), expected) << "looked up alone";
        }
    }
    const auto& groups = sample.snapshot.recurringQuestions;
    // Question 0 is in two groups, yet an index built for no questions doesn't find it. An index
    // answers only for the questions it was made with.
    EXPECT_EQ(ExploreQuestionsRules::group(sample.snapshot, ExploreQuestionsRules::groupIndex(sample.snapshot, {}),
                                           sample.snapshot.questions[0]),
              nullptr)
        << "nothing asked, nothing found";
    // Question 0 is second in group 0 and first in group 2. Group 0 wins, so the order of the
    // groups decides and not the place within one. The result points into the snapshot, which is
    // why it can outlive the temporary prepared items.
    EXPECT_EQ(ExploreQuestionsRules::group(sample.snapshot, ExploreQuestionsRules::prepare(sample.snapshot),
                                           sample.snapshot.questions[0]),
              &groups[0]);
}

TEST(ExploreQuestionsRulesTest, SixHundredMatchesShowFiveHundredRowsAndCopyAHundredLines) {
    ExploreSnapshot snapshot;
    for (int index = 0; index < 600; ++index) {
        snapshot.questions.push_back(
            question("M", "Planning", index + 1, "Question " + std::to_string(index) + "?", std::string("You"), false));
    }
    const auto prepared = ExploreQuestionsRules::prepare(snapshot);
    const auto visible = ExploreQuestionsRules::visible(prepared, Filter::open, false, "question", {});
    // Stops the test here on a wrong size, since the next line calls back(), which is undefined on
    // an empty list.
    ASSERT_EQ(visible.size(), 500u);
    EXPECT_EQ(visible.back()->moment->text, "Question 499?");
    const std::string copied = ExploreQuestionsRules::copyList(visible);
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 99) << "100 lines, none after the last";
    EXPECT_EQ(copied.substr(0, copied.find('\n')), "- [ ] Question 0? — You, Planning");
    // The copy takes the first 100 of the 500 visible rows, 0 to 99, and so ends well before the
    // last row shown.
    EXPECT_EQ(copied.substr(copied.rfind('\n') + 1), "- [ ] Question 99? — You, Planning");
}

// The page filters and counts over the arranged questions while their ids
// and folded fields are still being made.
TEST(ExploreQuestionsRulesTest, ResolvedQuestionsAreKnownBeforeTheIdsAreWorkedOut) {
    ExploreSnapshot snapshot;
    snapshot.questions = {question("M", "Planning", 1, "Can we ship?", std::string("You"), false),
                          question("M", "Planning", 9, "Who owns it?", std::string("Ben"), false)};
    // The arranged questions go to the same visible and countsLine calls as prepared items. The
    // searches here are blank, so no folded fields are needed.
    const auto arranged = ExploreQuestionsRules::arrange(snapshot);
    const std::set<std::string> resolved = {snapshot.questions[1].id()};
    const auto kept = ExploreQuestionsRules::visible(arranged, Filter::resolved, false, "", resolved);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front()->moment->text, "Who owns it?");
    EXPECT_EQ(ExploreQuestionsRules::visible(arranged, Filter::open, false, "", resolved).size(), 1u);
    // Both questions lack a reply. Resolving the second takes it out of the open count but doesn't
    // add it to the answered one.
    EXPECT_EQ(ExploreQuestionsRules::countsLine(arranged, 0, resolved, "en_US"), "1 open · 0 answered · 0 recurring");
}

TEST(ExploreQuestionsRulesTest, AQuestionWithoutASpeakerIsASummaryInTheRowAndAQuestionMarkInTheChecklist) {
    const Sample sample;
    const ExploreQuestion& summary = sample.snapshot.questions[4];
    EXPECT_EQ(ExploreQuestionsRules::speakerOrSummary(summary), "Summary");
    EXPECT_EQ(ExploreQuestionsRules::speakerOrSummary(sample.snapshot.questions[0]), "You");
    // The same missing speaker reads "Summary" in the row and "?" in the copied line. Lines follow
    // the order of the list passed in.
    EXPECT_EQ(ExploreQuestionsRules::copyList({&sample.snapshot.questions[0], &summary}),
              "- [ ] Can we ship on Friday? — You, Planning\n- [ ] What is the pricing plan? — ?, Strategy");
    EXPECT_EQ(ExploreQuestionsRules::copyList({}), "");
}

TEST(ExploreQuestionsRulesTest, TheCountsLineIgnoresSummariesAndCountsResolvedAsAnswered) {
    const Sample sample;
    // Transcript questions: one open, one open but resolved (not counted),
    // two answered (one of them resolved); the summary question is left out.
    EXPECT_EQ(ExploreQuestionsRules::countsLine(sample.snapshot, sample.resolved, "en_US"),
              "1 open · 2 answered · 2 recurring");

    // Adds up to 1,212 open questions, 30 answered and 7 from summaries. With 12 open ones
    // resolved, 1,200 remain, just enough to need a thousands separator.
    ExploreSnapshot many;
    std::set<std::string> resolved;
    for (int index = 0; index < 1212; ++index) {
        many.questions.push_back(question("M", "Planning", index + 1, "Open " + std::to_string(index) + "?",
                                          std::string("Ben"), false));
    }
    for (int index = 0; index < 30; ++index) {
        many.questions.push_back(question("M", "Planning", 5000 + index, "Answered " + std::to_string(index) + "?",
                                          std::string("Ben"), true));
        // Resolves 10 of the 30 answered questions, which must still count as answered.
        if (index % 3 == 0) {
            resolved.insert(many.questions.back().id());
        }
    }
    for (int index = 0; index < 7; ++index) {
        many.questions.push_back(question("S", "Strategy", 0, "Summary " + std::to_string(index) + "?", std::nullopt,
                                          false, ExploreQuestion::Origin::summary));
    }
    // Twelve resolved open questions leave the open count.
    for (int index = 0; index < 12; ++index) {
        resolved.insert(many.questions[static_cast<std::size_t>(index)].id());
    }
    // Four empty groups are enough, because the line counts groups and doesn't look at what they
    // hold.
    many.recurringQuestions.resize(4);
    EXPECT_EQ(ExploreQuestionsRules::countsLine(many, resolved, "en_US"), "1,200 open · 30 answered · 4 recurring");
    // The locale changes only how the number is grouped; the words stay English.
    EXPECT_EQ(ExploreQuestionsRules::countsLine(many, resolved, "de_DE"), "1.200 open · 30 answered · 4 recurring");
}

TEST(ExploreQuestionsRulesTest, AStoredFilterThatIsNoRawValueReadsAsOpenAndStaysStored) {
    // Declared before the defaults, so it is destroyed after them and the folder outlasts the
    // object that uses a file in it.
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    // With nothing stored yet, the page starts on open and shows everyone's questions.
    EXPECT_EQ(ExploreQuestionsRules::filter(defaults), Filter::open);
    EXPECT_FALSE(ExploreQuestionsRules::onlyMine(defaults));
    // raw value stored, filter read.
    const std::vector<std::pair<std::string, Filter>> cases = {
        {"answered", Filter::answered},
        {"resolved", Filter::resolved},
        {"recurring", Filter::recurring},
        {"all", Filter::all},
        {"closed", Filter::open},
        {"Answered", Filter::open},
    };
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw);
        defaults.setString(ExploreQuestionsRules::filterKey, raw);
        EXPECT_EQ(ExploreQuestionsRules::filter(defaults), expected);
        // Reading falls back to open for "closed" and for the wrongly capitalized "Answered", but
        // must not write that fallback over the stored text.
        EXPECT_EQ(defaults.string(ExploreQuestionsRules::filterKey), raw);
    }
    defaults.setBoolean(ExploreQuestionsRules::mineKey, true);
    EXPECT_TRUE(ExploreQuestionsRules::onlyMine(defaults));
}

TEST(ExploreQuestionsRulesTest, AQuestionHasAGroupOnlyWithAtLeastTwoSimilarQuestions) {
    Sample sample;
    // A group holding only question 4, which is in no other group of the sample.
    sample.snapshot.recurringQuestions.push_back({4});
    const auto prepared = ExploreQuestionsRules::prepare(sample.snapshot);
    // This overload looks the question up by its id instead of by the question itself.
    const auto* group = ExploreQuestionsRules::group(sample.snapshot, prepared, sample.snapshot.questions[0].id());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->size(), 2u);
    EXPECT_EQ(ExploreQuestionsRules::group(sample.snapshot, prepared, sample.snapshot.questions[4].id()), nullptr)
        << "a group of one";
    // An id that belongs to no question gives null, just like a question without a group, so
    // callers can't tell the two apart.
    EXPECT_EQ(ExploreQuestionsRules::group(sample.snapshot, prepared, "nothing"), nullptr);
}

} // namespace
} // namespace mirvak::test
