/*
 * Checks how the live insights board takes in drafted questions, inconsistencies and follow-ups. A
 * merge cleans each drafted text, turns its citations into times inside the transcript window, and
 * then either joins a matching item of the same kind or appends a new one. The first tables test
 * these steps alone through `cleanedText`, `keysMatch` and `resolvedTimestamps`. Later tests run
 * whole merges, often several on one board, because the result depends on what is already there,
 * on the origin of the draft and on the order of items. Items placed straight into `board.items`
 * set up states without going through a merge.
 */
#include "MirvakCore/llm/LiveInsightsBoard.h"

#include "MirvakCore/llm/ActionItemText.h"
#include "MirvakCore/llm/LiveInsightsCues.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The two times differ so that a test can tell a creation time, which a later merge keeps, from an
// update time, which it moves.
const Date t0{1'700'000'000};
const Date t1{1'700'000'060};

using Item = LiveInsightsDraft::Item;

// Detail and owner stay absent; tests that need them fill in `Item` directly, in the order text,
// detail, owner, citations.
Item item(std::string text, std::vector<std::string> citations = {}) {
    return Item{std::move(text), std::nullopt, std::nullopt, std::move(citations)};
}

LiveTranscriptUpdate row(std::string id, double start, double end, std::string text) {
    return LiveTranscriptUpdate{std::move(id), "microphone", start, end, std::move(text)};
}

// A window from 11:30 to 12:45.
const std::vector<LiveTranscriptUpdate> window{row("a", 690, 700, "We launch on March 10."),
                                               row("b", 750, 765, "The launch is on March 24.")};

std::vector<std::string> texts(const std::vector<LiveInsight>& items) {
    std::vector<std::string> result;
    for (const LiveInsight& insight : items) {
        result.push_back(insight.text);
    }
    return result;
}

// `make` gives an open item, so the wanted status is set afterwards. The item has no times, and
// its identifier still comes from kind and text, so different texts give different identifiers.
LiveInsight existing(LiveInsightKind kind, const std::string& text, LiveInsight::Status status) {
    LiveInsight insight = LiveInsight::make(kind, text, std::nullopt, std::nullopt, {}, LiveInsight::Origin::model, t0);
    insight.status = status;
    return insight;
}

TEST(LiveInsightTest, IdentifierIsKindAndTwentyFourDigitsOfTheSharedRule) {
    const LiveInsight insight = LiveInsight::make(LiveInsightKind::question, "What is the budget?", std::nullopt,
                                                  std::nullopt, {}, LiveInsight::Origin::model, t0);
    EXPECT_EQ(insight.matchKey, "what is the budget");
    // The kind is part of the text the shared rule is given, so the digits themselves depend on
    // it. The first two characters of the shared result are cut off and replaced by the kind and a
    // hyphen.
    const std::string shared = ActionItemText::extractedItemIdentifier("question|what is the budget");
    EXPECT_EQ(insight.id, "question-" + shared.substr(2));
    EXPECT_EQ(insight.id.size(), std::string("question-").size() + 24);
    EXPECT_EQ(insight.status, LiveInsight::Status::open);
    EXPECT_EQ(insight.createdAt, t0);
    EXPECT_EQ(insight.updatedAt, t0);
    // The same key under another kind is another item.
    EXPECT_NE(LiveInsight::identifier(LiveInsightKind::followUp, "what is the budget").substr(9),
              insight.id.substr(9));
}

TEST(LiveInsightTest, JsonLeavesOutAbsentFieldsAndRefusesUnknownRawValues) {
    LiveInsight insight = LiveInsight::make(LiveInsightKind::followUp, "Send the deck by Friday", std::nullopt,
                                            std::string("Me"), {12, 40.5}, LiveInsight::Origin::cues, t0);
    const nlohmann::json value = insight.toJSON();
    EXPECT_FALSE(value.contains("detail"));
    EXPECT_EQ(value.at("owner"), "Me");
    EXPECT_EQ(value.at("kind"), "followUp");
    EXPECT_EQ(value.at("createdAt"), "2023-11-14T22:13:20Z");
    EXPECT_EQ(LiveInsight::fromJSON(value), insight);

    // Column: key, replacement value.
    const std::vector<std::pair<std::string, nlohmann::json>> refused{
        {"kind", "task"}, {"status", "closed"}, {"origin", "user"}, {"timestamps", "12"}, {"matchKey", nullptr}};
    for (const auto& [key, replacement] : refused) {
        SCOPED_TRACE(key);
        nlohmann::json changed = value;
        changed[key] = replacement;
        EXPECT_THROW(LiveInsight::fromJSON(changed), json::DecodingError);
    }
    nlohmann::json missing = value;
    missing.erase("updatedAt");
    EXPECT_THROW(LiveInsight::fromJSON(missing), json::DecodingError);
}

TEST(LiveInsightsBoardTest, CleaningTable) {
    // Forty blocks of ten characters give 400, with spaces at indexes 9, 19 and so on up to 299.
    // The last space among the first 300 characters is therefore at 299, and the 299 characters
    // before it are kept and followed by the ellipsis.
    const std::string long400 = [] {
        std::string text;
        while (text.size() < 400) {
            text += "abcdefghi ";
        }
        return text.substr(0, 400);
    }();
    // The first 300 characters end inside a word, so the cut goes back to
    // the space before it.
    const std::string cut400 = long400.substr(0, 299) + "\u2026";
    // Columns: name, drafted text, cleaned text (empty when nothing remains).
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> cleaned;
    };
    const std::vector<Case> cases{
        {"bullet and spaces", "  \u2022 What is the budget?  ", "What is the budget?"},
        {"inner white space collapsed", "Who\n owns\tthe  launch?", "Who owns the launch?"},
        {"marks at both ends", "-* \u00B7 Send the deck \u00B7 *-", "Send the deck"},
        {"ascii marks at both ends", "-* -Send the deck- *-", "Send the deck"},
        {"marks inside kept", "* Send the re-do *now* ", "Send the re-do *now"},
        {"only marks", "-* *- * -", std::nullopt},
        {"too short", "- ok -", std::nullopt},
        {"key too short", "(!!) ?? (!!)", std::nullopt},
        {"empty", "   ", std::nullopt},
        {"exactly 300 kept", std::string(300, 'a'), std::string(300, 'a')},
        {"400 cut back to a space", long400, cut400},
        {"no space in the first 300", std::string(301, 'b'), std::string(300, 'b') + "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveInsightsBoard::cleanedText(c.text), c.cleaned);
    }
    // Characters are user-perceived ones: 301 accented letters written as
    // base letter and combining mark are cut to 300 of them.
    std::string combined;
    for (int i = 0; i < 301; ++i) {
        combined += "e\u0301";
    }
    const auto cleaned = LiveInsightsBoard::cleanedText(combined);
    ASSERT_TRUE(cleaned);
    // One accented letter takes three bytes, one for the base and two for the mark, so 300 letters
    // are 900 bytes. Counting bytes or code points would cut far earlier.
    EXPECT_EQ(*cleaned, combined.substr(0, 300 * 3) + "\u2026");
}

TEST(LiveInsightsBoardTest, KeyMatchTable) {
    // Columns: name, candidate, existing key, match.
    struct Case {
        const char* name;
        const char* candidate;
        const char* key;
        bool match;
    };
    // Numbers must agree whatever the overlap: "march 10" and "march 24" share five words of each
    // six and still do not match. A word such as "v2" is no number and counts as an ordinary word.
    // "let us" and "let s" are folded into one form, so those pairs become equal. The "outlet"
    // pair is not folded and shares four of six different words, about 0.67, which is below 0.7.
    const std::vector<Case> cases{
        {"equal", "send the deck", "send the deck", true},
        {"five of six words", "send the deck by march 10", "send the deck march 10", true},
        {"changed number", "send the contract by march 10", "send the contract by march 24", false},
        {"number added", "send the contract by march", "send the contract by march 10", false},
        {"one word dropped", "send the contract by march 10", "send contract by march 10", true},
        {"overlap below 0.7", "send the deck today", "send the budget tomorrow", false},
        {"two of three is below 0.7", "review budget now", "review budget later", false},
        {"empty candidate", "", "send the deck", false},
        {"double spaces ignored", "send  the deck", "send the deck", true},
        {"digits and letters are no number", "ship the v2 build now for today", "ship the v3 build now for today", true},
        {"other digits are a number too", "send the contract by march \u0661\u0660", "send the contract by march",
         false},
        // The on-device recogniser writes "let's" out.
        {"let us is let's", "let us book the room", "let s book the room", true},
        {"let's is let us", "let s book the room", "let us book the room", true},
        {"let us only as whole words", "outlet us book the room", "outlet s book the room", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveInsightsBoard::keysMatch(c.candidate, c.key), c.match);
    }
}

TEST(LiveInsightsBoardTest, CitationsResolveInsideTheWindowOnly) {
    // Columns: name, citations, window lines, times.
    struct Case {
        const char* name;
        std::vector<std::string> citations;
        std::vector<LiveTranscriptUpdate> lines;
        std::vector<double> times;
    };
    // "0:12:03" is 12 minutes 3 seconds, so it folds into 723 with "12:03". Of five times inside
    // the window the largest, 12:45 or 765, is left out, whatever order they were cited in. With
    // slack the window is 689 to 766, which keeps 11:29 and 12:46 but drops 11:28 and 12:47.
    // Spaces inside the brackets are accepted, while 61 seconds or four parts are not. Without
    // lines the window is zero with the same slack.
    const std::vector<Case> cases{
        {"both inside", {"[12:03]", "12:40"}, window, {723, 760}},
        {"outside", {"99:00"}, window, {}},
        {"duplicates folded", {"12:03", "12:03", "0:12:03"}, window, {723}},
        {"four smallest kept", {"12:10", "11:31", "12:00", "12:45", "11:40"}, window, {691, 700, 720, 730}},
        {"one second of slack", {"11:29", "12:46", "11:28", "12:47"}, window, {689, 766}},
        {"unreadable dropped", {"soon", "12:", "12:61", "-1:00", "1:2:3:4", "[ 12:03 ]"}, window, {723}},
        {"no lines: -1 to 1", {"0:00", "0:01", "0:02"}, {}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveInsightsBoard::resolvedTimestamps(c.citations, c.lines), c.times);
    }
}

TEST(LiveInsightsBoardTest, MergeAddsCleanedItemsAndFoldsRepeats) {
    LiveInsightsBoard board;
    LiveInsightsDraft draft;
    draft.questions = {item("  \u2022 What is the budget?  "), item("- ok -")};
    // The two inconsistencies differ in their citations: 99:00 lies outside the window, so the
    // second has no time left and is not added. Questions and follow-ups do not need a time, as
    // the uncited question and "Book the room for Monday" show.
    draft.inconsistencies = {Item{"Launch date: March 10 vs March 24", std::string("  Two dates  "), std::nullopt,
                                  {"[12:03]", "12:40"}},
                             item("Budget 5 vs 6", {"99:00"})};
    // The first two texts differ by a full stop, which the key ignores, so they fold within a
    // single merge. The blank owner of the second does not replace the first one's, which is cut
    // from 80 characters to 60.
    draft.followUps = {Item{"Send the deck by Friday", std::nullopt, std::string(80, 'o'), {"11:35"}},
                       Item{"Send the deck by Friday.", std::nullopt, std::string("   "), {"12:30"}},
                       Item{"Book the room for Monday", std::nullopt, std::string("  Ops team \n"), {}}};
    board.merge(draft, window, LiveInsight::Origin::model, t0);

    // Six drafted items lead to four: "- ok -" and the uncited budget line are dropped, and one
    // follow-up is folded. New items are appended as questions, inconsistencies, then follow-ups,
    // which the indexes below rely on.
    ASSERT_EQ(board.items.size(), 4u);
    EXPECT_EQ(board.items[0].text, "What is the budget?");
    EXPECT_EQ(board.items[0].matchKey, "what is the budget");
    EXPECT_EQ(board.items[1].text, "Launch date: March 10 vs March 24");
    EXPECT_EQ(board.items[1].detail, "Two dates");
    EXPECT_EQ(board.items[1].timestamps, (std::vector<double>{723, 760}));
    // The repeated follow-up joined the first one: one item, both times.
    EXPECT_EQ(board.items[2].text, "Send the deck by Friday");
    EXPECT_EQ(board.items[2].owner, std::string(60, 'o'));
    EXPECT_EQ(board.items[2].timestamps, (std::vector<double>{695, 750}));
    EXPECT_EQ(board.items[3].owner, "Ops team");
    EXPECT_EQ(board.items[3].origin, LiveInsight::Origin::model);

    // The same draft again adds nothing; matches only get `updatedAt`.
    const LiveInsightsBoard before = board;
    board.merge(draft, window, LiveInsight::Origin::model, t1);
    ASSERT_EQ(board.items.size(), before.items.size());
    // Comparing whole items shows that the times are united and not appended again: 695 and 750
    // stay two entries.
    for (std::size_t index = 0; index < board.items.size(); ++index) {
        LiveInsight expected = before.items[index];
        expected.updatedAt = t1;
        EXPECT_EQ(board.items[index], expected);
    }
}

TEST(LiveInsightsBoardTest, MatchingKeepsStatusTextAndOriginAndUnitesTimes) {
    LiveInsightsBoard board;
    LiveInsightsDraft first;
    first.followUps = {item("Send the contract by March 10", {"11:40"})};
    board.merge(first, window, LiveInsight::Origin::cues, t0);
    // A dismissed item still takes part in matching. Otherwise the next draft would bring back
    // what the user had put away.
    board.setStatus(LiveInsight::Status::dismissed, board.items[0].id, t0);

    LiveInsightsDraft second;
    // The first text lacks one word of six and joins the item on the board. The second has another
    // number and becomes an item of its own, although its other words are the same.
    second.followUps = {item("Send contract by March 10", {"12:30"}), item("Send the contract by March 24")};
    board.merge(second, window, LiveInsight::Origin::model, t1);
    ASSERT_EQ(board.items.size(), 2u);
    EXPECT_EQ(board.items[0].text, "Send the contract by March 10");
    EXPECT_EQ(board.items[0].status, LiveInsight::Status::dismissed);
    EXPECT_EQ(board.items[0].origin, LiveInsight::Origin::cues);
    EXPECT_EQ(board.items[0].timestamps, (std::vector<double>{700, 750}));
    EXPECT_EQ(board.items[0].createdAt, t0);
    EXPECT_EQ(board.items[0].updatedAt, t1);
    EXPECT_EQ(board.items[1].text, "Send the contract by March 24");
    // The drafted text is cleaned and keyed as in a merge, so the exclamation mark and the missing
    // word do not matter, but the kind must agree. A text that cleans to nothing is not on any
    // board.
    EXPECT_TRUE(board.contains(item("send contract by March 10!"), LiveInsightKind::followUp));
    EXPECT_FALSE(board.contains(item("send contract by March 10!"), LiveInsightKind::question));
    EXPECT_FALSE(board.contains(item("- ok -"), LiveInsightKind::followUp));
}

// A drafted item joins the first item of the board it matches, also when
// items with other numbers or of another kind lie before it.
TEST(LiveInsightsBoardTest, ARepeatJoinsTheFirstMatchingItemInTheBoardsOrder) {
    LiveInsightsBoard board;
    LiveInsightsDraft first;
    first.questions = {item("Send the contract by March 10?")};
    // "Please send" adds one word to six, so this text joins the one before it, while March 24
    // stays apart because of its number.
    first.followUps = {item("Send the contract by March 24"), item("Send the contract by March 10"),
                       item("Please send the contract by March 10")};
    board.merge(first, window, LiveInsight::Origin::cues, t0);
    // The last one joined the one before it.
    ASSERT_EQ(board.items.size(), 3u);
    // Two items that both match the next draft, the earlier first.
    board.items.push_back(board.items[2]);
    // A new identifier tells the copy apart from the original; its key stays the same, so both
    // would match the next draft.
    board.items.back().id = "later";

    LiveInsightsDraft second;
    second.followUps = {item("Send contract by March 10", {"12:30"})};
    board.merge(second, window, LiveInsight::Origin::cues, t1);
    ASSERT_EQ(board.items.size(), 4u);
    // 12:30 is 750. The time went to the earlier of the two matches and to no other item: the
    // question has the right words but the wrong kind, and the first follow-up has the wrong
    // number.
    EXPECT_EQ(board.items[2].timestamps, std::vector<double>{750});
    EXPECT_TRUE(board.items[3].timestamps.empty());
    EXPECT_TRUE(board.items[0].timestamps.empty());
    EXPECT_TRUE(board.items[1].timestamps.empty());
}

// Live recognition reads its latest row again as the row's audio grows,
// and the cues draft every row at each refresh: the row's sentence is one
// follow-up, whichever readings the refreshes saw. The readings are the
// on-device recogniser's of one spoken paragraph.
TEST(LiveInsightsBoardTest, ARowReadAgainKeepsOneFollowUp) {
    // The second and third readings share 21 of 31 different words, about 0.68, which is under the
    // 0.7 that matching keys need. Folding equal texts is therefore not enough, and a replacement
    // has to go by the row that was read again.
    const std::vector<std::string> readings{
        "the mining everyone let us start the quarterly budget review sales go",
        "the mining everyone let us start the quarterly budget review sales grew eight percent in the first "
        "quarter great we will new fifty",
        "the mining everyone let us start the quarterly budget review sales grew eight percent in the first "
        "quarter great we will new fifty thousand dollars from travel to marketing starting in april three aol"};
    // The board shows the sentence with a capital first letter, so the expected text swaps the
    // first three letters for "The".
    const std::string latest = "The" + readings.back().substr(3);
    const LiveTranscriptUpdate earlier = row("r0", 0.2, 0.9, "I'll book the room for the offsite.");
    // Rows as a refresh reads them: the earlier row, then `r1` as read.
    const auto rows = [&](const std::string& reading) {
        return std::vector<LiveTranscriptUpdate>{earlier, row("r1", 1, 13, reading)};
    };
    // The same rows serve for drafting and as the window, so the times of the drafted items lie in
    // the rows that the merge sees.
    const auto merged = [&](LiveInsightsBoard& board, const std::vector<LiveTranscriptUpdate>& lines) {
        board.merge(LiveInsightsCues::draft(lines), lines, LiveInsight::Origin::cues, t1);
    };

    // The first reading holds only the greeting, "let us start" as the
    // recogniser writes "let's start": no follow-up yet.
    LiveInsightsBoard board;
    merged(board, rows(readings.front()));
    EXPECT_EQ(texts(board.visible(LiveInsightKind::followUp)),
              std::vector<std::string>{"I'll book the room for the offsite."});
    // The first reading is merged a second time here, as happens when nothing new was recognised
    // between two refreshes.
    for (const std::string& reading : readings) {
        merged(board, rows(reading));
    }
    EXPECT_EQ(texts(board.visible(LiveInsightKind::followUp)),
              (std::vector<std::string>{"I'll book the room for the offsite.", latest}));

    // A reading that no longer holds a follow-up takes its follow-up away.
    merged(board, rows("the mining everyone sales go"));
    EXPECT_EQ(texts(board.visible(LiveInsightKind::followUp)),
              std::vector<std::string>{"I'll book the room for the offsite."});

    // Columns: name, what happens to the follow-up of the first reading
    // that holds one before the last reading is merged, follow-ups shown
    // after it.
    struct Case {
        const char* name;
        std::function<void(LiveInsightsBoard&)> change;
        std::vector<LiveTranscriptUpdate> lastRows;
        std::vector<std::string> shown;
    };
    const std::string first = "The" + readings[1].substr(3);
    const std::string room = "I'll book the room for the offsite.";
    // Each change gives the item a reason to outlive its row's next reading: the user acted on it,
    // a model suggested it, or it has a time, 30, outside the row, which runs from 1 to 13. The
    // old and the new reading are then both shown.
    const auto done = [](LiveInsightsBoard& b) { b.items[1].status = LiveInsight::Status::done; };
    const auto suggested = [](LiveInsightsBoard& b) { b.items[1].origin = LiveInsight::Origin::model; };
    const auto saidLater = [](LiveInsightsBoard& b) { b.items[1].timestamps.push_back(30); };
    // These rows do not contain `r0` or `r1`. Items from rows that were not read again are kept,
    // since their absence says nothing about what was spoken.
    const std::vector<LiveTranscriptUpdate> laterRow{row("r2", 14, 20, "We need to book the venue.")};
    const std::vector<Case> cases{
        {"marked done by the user", done, rows(readings.back()), {room, first, latest}},
        {"suggested by a model", suggested, rows(readings.back()), {room, first, latest}},
        // Its row left the window: nothing read it again.
        {"row no longer read", [](LiveInsightsBoard&) {}, laterRow, {room, first, "We need to book the venue."}},
        {"said again in a later row", saidLater, rows(readings.back()), {room, first, latest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveInsightsBoard marked;
        merged(marked, rows(readings[1]));
        // Guards the changes that reach for `items[1]`: index 0 is the room and index 1 the
        // follow-up of the growing row.
        ASSERT_EQ(marked.items.size(), 2u);
        c.change(marked);
        merged(marked, c.lastRows);
        EXPECT_EQ(texts(marked.visible(LiveInsightKind::followUp)), c.shown);
    }
}

TEST(LiveInsightsBoardTest, StaleQuestionsGoOnlyOnModelMerges) {
    const std::vector<std::string> unrelated{"Who signs off on the plan?", "When does the pilot end?",
                                             "Which region goes first?"};
    LiveInsightsDraft draft;
    for (const std::string& text : unrelated) {
        draft.questions.push_back(item(text));
    }
    // Columns: name, status of the five questions on the board, origin,
    // questions left (newest first).
    struct Case {
        const char* name;
        LiveInsight::Status status;
        LiveInsight::Origin origin;
        std::vector<std::string> visible;
    };
    // Five old questions and three new ones make eight, and five may be visible. On a model merge
    // the open old ones give way, which leaves three. Done ones are kept, so the cap hides the
    // three oldest. A cues merge does not treat open questions as stale, but the same cap applies
    // to it and gives the same five.
    const std::vector<Case> cases{
        {"open ones replaced", LiveInsight::Status::open, LiveInsight::Origin::model,
         {"Which region goes first?", "When does the pilot end?", "Who signs off on the plan?"}},
        // Done questions stay and count towards the cap: the oldest three go.
        {"done ones stay within the cap", LiveInsight::Status::done, LiveInsight::Origin::model,
         {"Which region goes first?", "When does the pilot end?", "Who signs off on the plan?",
          "Old question number five?", "Old question number four?"}},
        {"a cues merge removes nothing", LiveInsight::Status::open, LiveInsight::Origin::cues,
         {"Which region goes first?", "When does the pilot end?", "Who signs off on the plan?",
          "Old question number five?", "Old question number four?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveInsightsBoard board;
        for (const char* number : {"one", "two", "three", "four", "five"}) {
            // Placed on the board directly, in the order of their age. The texts share three words
            // out of five different ones, so they stay separate questions.
            board.items.push_back(
                existing(LiveInsightKind::question, std::string("Old question number ") + number + "?", c.status));
        }
        board.merge(draft, window, c.origin, t1);
        EXPECT_EQ(texts(board.visible(LiveInsightKind::question)), c.visible);
    }

    // A model draft whose questions all clean to nothing removes nothing.
    LiveInsightsBoard board;
    board.items.push_back(existing(LiveInsightKind::question, "What is the budget?", LiveInsight::Status::open));
    LiveInsightsDraft empty;
    empty.questions = {item("??")};
    board.merge(empty, window, LiveInsight::Origin::model, t1);
    EXPECT_EQ(board.items.size(), 1u);
}

TEST(LiveInsightsBoardTest, CapsDismissTheOldestAndHiddenItemsAreBounded) {
    // Columns: kind, cap.
    const std::vector<std::pair<LiveInsightKind, std::size_t>> caps{
        {LiveInsightKind::inconsistency, LiveInsightsBoard::maxInconsistencies},
        {LiveInsightKind::followUp, LiveInsightsBoard::maxFollowUps}};
    for (const auto& [kind, cap] : caps) {
        SCOPED_TRACE(std::string(toString(kind)));
        LiveInsightsBoard board;
        LiveInsightsDraft draft;
        // The loop runs to `cap` inclusive, one item more than may be shown. The texts differ by
        // their number alone, which is enough to keep them from matching. The citation is needed
        // by the inconsistencies, which are dropped without a time.
        for (std::size_t index = 0; index <= cap; ++index) {
            Item drafted = item("Item number " + std::to_string(index) + " of the list", {"12:00"});
            (kind == LiveInsightKind::inconsistency ? draft.inconsistencies : draft.followUps).push_back(drafted);
        }
        board.merge(draft, window, LiveInsight::Origin::model, t0);
        // Going over the cap dismisses the oldest item and leaves it on the board, so the size
        // stays `cap + 1` while one fewer is visible.
        ASSERT_EQ(board.items.size(), cap + 1);
        EXPECT_EQ(board.items[0].status, LiveInsight::Status::dismissed);
        EXPECT_EQ(board.items[0].updatedAt, t0);
        const std::vector<LiveInsight> shown = board.visible(kind);
        ASSERT_EQ(shown.size(), cap);
        const std::string newest = "Item number " + std::to_string(cap) + " of the list";
        // Inconsistencies are listed newest first and follow-ups oldest first, so the newest item
        // is at opposite ends.
        EXPECT_EQ(kind == LiveInsightKind::inconsistency ? shown.front().text : shown.back().text, newest);
    }

    // 301 dismissed items: the oldest dismissed one leaves the board.
    LiveInsightsBoard board;
    board.items.push_back(existing(LiveInsightKind::followUp, "Open follow up item", LiveInsight::Status::open));
    for (int index = 0; index < 301; ++index) {
        board.items.push_back(existing(LiveInsightKind::followUp, "Hidden item " + std::to_string(index),
                                       LiveInsight::Status::dismissed));
    }
    // The bound is applied even when the draft is empty. One open and 301 dismissed items become
    // 301 in total: "Hidden item 0" is erased, and the open item stays although it is older.
    board.merge(LiveInsightsDraft{}, window, LiveInsight::Origin::cues, t1);
    ASSERT_EQ(board.items.size(), 301u);
    EXPECT_EQ(board.items[0].text, "Open follow up item");
    EXPECT_EQ(board.items[1].text, "Hidden item 1");
}

TEST(LiveInsightsBoardTest, VisibleOrderEmptinessAndStatus) {
    LiveInsightsBoard board;
    EXPECT_TRUE(board.isEmpty());
    for (const char* text : {"First question here?", "Second question here?"}) {
        board.items.push_back(existing(LiveInsightKind::question, text, LiveInsight::Status::open));
    }
    for (const char* text : {"First follow-up here", "Second follow-up here"}) {
        board.items.push_back(existing(LiveInsightKind::followUp, text, LiveInsight::Status::open));
    }
    EXPECT_EQ(texts(board.visible(LiveInsightKind::question)),
              (std::vector<std::string>{"Second question here?", "First question here?"}));
    EXPECT_EQ(texts(board.visible(LiveInsightKind::followUp)),
              (std::vector<std::string>{"First follow-up here", "Second follow-up here"}));

    // The copy keeps the identifiers for the loop below and lets the unknown identifier be checked
    // against the whole board, update times included.
    const LiveInsightsBoard before = board;
    board.setStatus(LiveInsight::Status::done, "followUp-unknown", t1);
    EXPECT_EQ(board, before);

    for (const LiveInsight& insight : before.items) {
        board.setStatus(LiveInsight::Status::dismissed, insight.id, t1);
    }
    // Empty means that nothing is visible. The four dismissed items are still in `board.items`,
    // which is why one of them can be reopened afterwards.
    EXPECT_TRUE(board.isEmpty());
    EXPECT_TRUE(board.visible(LiveInsightKind::followUp).empty());
    EXPECT_EQ(board.items[2].updatedAt, t1);
    // Any status from any status.
    board.setStatus(LiveInsight::Status::open, before.items[2].id, t1);
    EXPECT_EQ(texts(board.visible(LiveInsightKind::followUp)), (std::vector<std::string>{"First follow-up here"}));
}

} // namespace
} // namespace mirvak
