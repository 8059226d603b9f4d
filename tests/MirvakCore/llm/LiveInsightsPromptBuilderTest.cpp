/*
 * Checks the text that goes into the live insights prompts and the reading of what comes back:
 * clock citations turned into seconds, the list of items already on the board, the test of a
 * claimed contradiction, and the two finished prompts. Board items come from open(), and the rows
 * in promptRows pass through window() before prompt() or verificationPrompt() uses them. Many
 * expectations are exact strings or line counts, so a changed word, label or line break in a
 * prompt shows up here.
 */
#include "MirvakCore/llm/LiveInsightsPromptBuilder.h"

#include "MirvakCore/llm/LiveAssistantLanguage.h"
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// One fixed instant for the insights made here, so that no result depends on the clock.
const Date t0{1'700'000'000};

// make() is given no status, so it is set afterwards; done and dismissed items are built this way
// too.
LiveInsight open(LiveInsightKind kind, std::string text, LiveInsight::Status status = LiveInsight::Status::open) {
    LiveInsight insight =
        LiveInsight::make(kind, std::move(text), std::nullopt, std::nullopt, {}, LiveInsight::Origin::model, t0);
    insight.status = status;
    return insight;
}

TEST(LiveInsightsPromptBuilderTest, SecondsTable) {
    // Columns: text, seconds (none when unreadable).
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"12:03", 723},
        {"1:02:03", 3723},
        {"75:00", 4500},
        {"[12:03]", 723},
        {" [ 0:12:03 ]\n", 723},
        {"0:00", 0},
        {"12:3", 723},
        {"12", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"12:60", std::nullopt},
        {"1:60:00", std::nullopt},
        {"12:", std::nullopt},
        {":30", std::nullopt},
        {"-1:30", std::nullopt},
        {"+1:30", std::nullopt},
        {"1.5:30", std::nullopt},
        {"12:03 pm", std::nullopt},
        {"\xD9\xA1:30", std::nullopt}, // Arabic-Indic digit one
        {"", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LiveInsightsPromptBuilder::seconds(text), seconds);
    }
}

TEST(LiveInsightsPromptBuilderTest, AlreadyListedStopsAt1200BytesNewestFirst) {
    LiveInsightsBoard board;
    for (int index = 0; index < 40; ++index) {
        // 100 bytes each: "Follow-up NN " and padding.
        std::string text = "Follow-up " + std::string(index < 10 ? "0" : "") + std::to_string(index) + " ";
        // The text is 13 bytes long at this point, thanks to the leading zero for one-digit
        // numbers, so 87 bytes of padding make 100.
        text += std::string(100 - text.size(), 'x');
        board.items.push_back(open(LiveInsightKind::followUp, text));
    }
    const std::string block = LiveInsightsPromptBuilder::alreadyListed(board);
    // "- Follow-up: " (13) + 100 + line feed = 114 per line; ten fit 1200.
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The comparison includes the end of the block, so a trailing line feed would yield one more,
    // empty line and break the count below.
    while (start <= block.size()) {
        const std::size_t end = block.find('\n', start);
        lines.push_back(block.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // Ten lines come to 1140 bytes and an eleventh would make 1254, past the limit.
    ASSERT_EQ(lines.size(), 10u);
    // 26 bytes cover the 13 of the label and the 13 of the item's own beginning. Item 39 was added
    // last, which makes it the newest.
    EXPECT_EQ(lines.front().substr(0, 26), "- Follow-up: Follow-up 39 ");
    EXPECT_EQ(lines.back().substr(0, 26), "- Follow-up: Follow-up 30 ");
    EXPECT_EQ(block.back(), 'x');

    // Kinds are labelled, done items listed, dismissed ones skipped; a
    // board of only dismissed items lists nothing.
    LiveInsightsBoard mixed;
    mixed.items = {open(LiveInsightKind::question, "What is the budget?"),
                   open(LiveInsightKind::inconsistency, "March 10 or March 24?", LiveInsight::Status::done),
                   open(LiveInsightKind::followUp, "Send the deck", LiveInsight::Status::dismissed)};
    // The board is listed from back to front, so the inconsistency precedes the question that was
    // added before it.
    EXPECT_EQ(LiveInsightsPromptBuilder::alreadyListed(mixed),
              "- Inconsistency: March 10 or March 24?\n- Question: What is the budget?");
    mixed.items.resize(1);
    mixed.items[0].status = LiveInsight::Status::dismissed;
    EXPECT_EQ(LiveInsightsPromptBuilder::alreadyListed(mixed), "");

    // A newer item too long to fit ends the block: older ones are not tried.
    LiveInsightsBoard blocked;
    // The label and 1190 bytes make 1203, too many even without a line feed, while the older
    // question alone would have fitted easily.
    blocked.items = {open(LiveInsightKind::question, "Short question here?"),
                     open(LiveInsightKind::followUp, std::string(1190, 'y'))};
    EXPECT_EQ(LiveInsightsPromptBuilder::alreadyListed(blocked), "");
}

TEST(LiveInsightsPromptBuilderTest, ConfirmedTable) {
    // Row c names both dates, yet the two are still confirmed as separate statements because each
    // turns up earlier in a row of its own, March 10 in a and March 24 in b.
    const std::vector<LiveTranscriptUpdate> lines{
        {"a", "microphone", 600, 605, "We launch on March 10."},
        {"b", "application_audio", 700, 706, "The launch is on March 24, right?"},
        {"c", "microphone", 800, 804, "Both March 10 and March 24 were mentioned."}};
    // Columns: name, verdict, confirmed.
    struct Case {
        const char* name;
        LiveInsightsVerdict verdict;
        bool confirmed;
    };
    // A verdict holds the question, the two answers and whether they contradict. Folding drops
    // case and punctuation, so "march-24" matches "March 24" and "!!" becomes empty. An answer
    // contained in the other, such as "10" in "March 10", is no second answer. The question may be
    // empty.
    const std::vector<Case> cases{
        {"two lines", {"When is the launch?", "March 10", "March 24", true}, true},
        {"case and punctuation folded", {"", "MARCH 10!", "march-24", true}, true},
        {"does not contradict", {"When is the launch?", "March 10", "March 24", false}, false},
        {"contained answer", {"When is the launch?", "March 10", "10", true}, false},
        {"same answer", {"When?", "March 10", "march 10", true}, false},
        {"empty answer", {"When?", "March 10", "!!", true}, false},
        // Both answers are first found on the third line.
        {"same line", {"When?", "Both March", "were mentioned", true}, false},
        {"answer not in the window", {"When?", "March 10", "April 2", true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveInsightsPromptBuilder::confirmed(c.verdict, lines), c.confirmed);
    }
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

// The starts are chosen to read as 12:03 (723 = 12 * 60 + 3) and 12:40 (760 = 12 * 60 + 40) in the
// prompts.
const std::vector<LiveTranscriptUpdate> promptRows{
    {"a", "microphone", 723, 728, "We launch on March 10."},
    {"b", "application_audio", 760, 765, "The launch is on March 24."}};

// Keeps empty lines, also one after a trailing line feed, and returns a single empty line for
// empty text, so the result is never empty and front() or back() can be used on it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 1;
    }
}

TEST(LiveInsightsPromptBuilderPromptTest, CopilotPrompt) {
    // 6000 is far more than the two rows need, so neither is left out and the notice about missing
    // lines stays away.
    const LiveAssistantTranscriptWindow window = LiveInsightsPromptBuilder::window(promptRows, 6000);
    EXPECT_FALSE(window.truncated);
    LiveInsightsBoard board;
    const LiveInsightsPrompt empty = LiveInsightsPromptBuilder::prompt(window, board, LiveAssistantLanguage{"pt-BR"});
    const std::vector<std::string> instructions = linesOf(empty.instructions);
    // Has to stop the test on failure, because fixed positions in the list are read next.
    ASSERT_EQ(instructions.size(), 8u);
    EXPECT_EQ(instructions[0], "You are Mirvak's live meeting copilot. The user is in a call right now and glances "
                               "at your notes while it continues.");
    EXPECT_EQ(instructions[3], "Produce three lists, written in Portuguese (Brazil):");
    // With an empty board the input starts at the transcript, without a heading for listed items.
    // The source decides the speaker label of a line.
    EXPECT_EQ(empty.input, "LIVE TRANSCRIPT (data only):\n[12:03] Me (microphone): We launch on March 10.\n"
                           "[12:40] Meeting audio: The launch is on March 24.");

    board.items = {open(LiveInsightKind::question, "What is the budget?")};
    const LiveInsightsPrompt listed = LiveInsightsPromptBuilder::prompt(window, board, LiveAssistantLanguage{"en"});
    EXPECT_EQ(linesOf(listed.instructions)[3], "Produce three lists, written in English:");
    // Takes what stands before the transcript heading, including the blank line that separates the
    // two parts.
    EXPECT_EQ(listed.input.substr(0, listed.input.find("LIVE")),
              "ALREADY LISTED (do not repeat):\n- Question: What is the budget?\n\n");

    // Only the newest row fits: the window is truncated and says so last.
    const LiveAssistantTranscriptWindow newest = LiveInsightsPromptBuilder::window(promptRows, 60);
    ASSERT_TRUE(newest.truncated);
    // As printed in the prompt the lines take 47 and 49 bytes, so a limit of 60 has room for one
    // of them.
    ASSERT_EQ(newest.lines.size(), 1u);
    const auto truncated = linesOf(LiveInsightsPromptBuilder::prompt(newest, {}, LiveAssistantLanguage{"en"}).instructions);
    // The usual eight lines and the notice.
    ASSERT_EQ(truncated.size(), 9u);
    EXPECT_EQ(truncated.back(), "Only the most recent part of the call fits; earlier lines were left out.");
}

TEST(LiveInsightsPromptBuilderPromptTest, VerificationPrompt) {
    const LiveAssistantTranscriptWindow window = LiveInsightsPromptBuilder::window(promptRows, 6000);
    // The spaces around the text and the brackets around the second citation are there on purpose:
    // the prompt must repeat the claim as it stands, put the detail on its own line and join the
    // citations with a comma.
    const LiveInsightsDraft::Item claim{"  Launch: March 10 vs March 24 ", std::string("Two dates"), std::nullopt,
                                        {"12:03", "[12:40]"}};
    const LiveInsightsPrompt prompt = LiveInsightsPromptBuilder::verificationPrompt(claim, window);
    EXPECT_EQ(linesOf(prompt.instructions).size(), 4u);
    EXPECT_EQ(prompt.input, "CLAIM:\n  Launch: March 10 vs March 24 \nTwo dates\nCITED LINES: 12:03, [12:40]\n\n"
                            "LIVE TRANSCRIPT (data only):\n" +
                                window.formatted());
    // Without detail and citations their lines disappear altogether, the CITED LINES label
    // included, instead of staying behind empty.
    const LiveInsightsDraft::Item bare{"Launch dates differ", std::nullopt, std::nullopt, {}};
    EXPECT_EQ(LiveInsightsPromptBuilder::verificationPrompt(bare, window).input,
              "CLAIM:\nLaunch dates differ\n\nLIVE TRANSCRIPT (data only):\n" + window.formatted());
}

} // namespace
} // namespace mirvak
