/*
 * Pins the text sent to a model for each assistant action and the way numbered translation replies
 * are read back. Whole prompts are compared with golden files through shown and expectGolden,
 * while edge cases such as blank, overlong or truncated input are checked directly. Smaller tests
 * cover the choice of language and how much transcript each action asks for. The reply tests map
 * each "L<number>:" line to the id of the row at that position, counted from one.
 */
#include "MirvakCore/llm/LiveAssistantPromptBuilder.h"

#include "tests/MirvakCore/llm/LiveRows.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::liveRow;

// The path starts from the source directory given by the build, so the tests do not depend on the
// directory they are run from.
const fs::path goldenFolder = fs::path(MIRVAK_SOURCE_DIR) / "tests/MirvakCore/llm/golden";

// Compares with a golden file, which a person reads when it changes. On a
// difference the actual text is left beside the build for `diff`.
void expectGolden(const std::string& actual, const std::string& name) {
    const std::string expected = test::readFile(goldenFolder / name);
    if (actual != expected) {
        const fs::path written = fs::path(MIRVAK_BINARY_DIR) / "golden-actual" / name;
        test::writeFile(written, actual);
        // The failure does not end the test, so one run reports each prompt that differs and
        // leaves a copy of each.
        ADD_FAILURE() << name << " differs from its golden file; the actual text is in " << written;
    }
}

// Instructions, input and output limit go into one text, so a change in any of the three shows up
// against the golden file.
std::string shown(const LiveAssistantPrompt& prompt) {
    return "=== instructions\n" + prompt.instructions + "\n=== input\n" + prompt.input +
           "\n=== maxOutputTokens " + std::to_string(prompt.maxOutputTokens) + "\n";
}

LiveAssistantQuery query(LiveAssistantAction action, std::string text, std::string language = "en",
                         std::int64_t minutes = 2) {
    return {action, std::move(text), {std::move(language)}, minutes};
}

TEST(LiveAssistantLanguage, Preferred) {
    // codes, expected
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "en"},
        {{"xx"}, "en"},
        {{"fr-CA", "de"}, "fr"},
        {{"zh-Hant"}, "zh-Hans"},
        {{"zh-Hant-TW"}, "zh-Hans"},
        {{"pt-PT"}, "pt-BR"},
        {{"xx", "de-AT"}, "de"},
        {{"ko"}, "ko"},
    };
    // Codes are tried in order and the first with a supported match wins: "xx" is passed over,
    // then "de-AT" gives "de". A regional code may lead to the one supported variant, as "pt-PT"
    // does to "pt-BR". If nothing matches, the result is "en".
    for (const auto& [codes, expected] : cases) {
        // front on an empty vector is undefined, and the first row has no codes.
        SCOPED_TRACE(codes.empty() ? "none" : codes.front());
        EXPECT_EQ(LiveAssistantLanguage::preferred(codes).code, expected);
    }
}

TEST(LiveAssistantLanguage, ChoicesAndEnglishNames) {
    std::vector<std::string> codes;
    for (const LiveAssistantLanguage& language : LiveAssistantLanguage::choices()) {
        codes.push_back(language.code);
        EXPECT_FALSE(language.englishName().empty());
    }
    // The order is compared too, so moving a language in the list fails this test as much as
    // removing one.
    EXPECT_EQ(codes, (std::vector<std::string>{"pt-BR", "en", "es", "fr", "de", "it", "nl", "ja", "zh-Hans", "ko",
                                               "ru", "hi", "ar"}));
    EXPECT_EQ(LiveAssistantLanguage{"pt-BR"}.englishName(), "Portuguese (Brazil)");
    EXPECT_EQ(LiveAssistantLanguage{"de"}.englishName(), "German");
    EXPECT_EQ(LiveAssistantLanguage{"zh-Hans"}.englishName(), "Chinese (Simplified)");
}

TEST(LiveAssistantAction, ScopesAndRawValues) {
    // Minutes below one count as one for translate, so 0 and -4 both give 60 seconds, and 5 gives
    // 300.
    EXPECT_EQ(scope(LiveAssistantAction::translate, 0), LiveAssistantScope::lastSecondsOf(60));
    EXPECT_EQ(scope(LiveAssistantAction::translate, -4), LiveAssistantScope::lastSecondsOf(60));
    EXPECT_EQ(scope(LiveAssistantAction::translate, 5), LiveAssistantScope::lastSecondsOf(300));
    // The same 5 minutes give only 120 seconds here, so explain does not follow the minutes of the
    // query.
    EXPECT_EQ(scope(LiveAssistantAction::explain, 5), LiveAssistantScope::lastSecondsOf(120));
    EXPECT_EQ(scope(LiveAssistantAction::suggestReply, 5), LiveAssistantScope::lastSecondsOf(300));
    EXPECT_EQ(scope(LiveAssistantAction::question, 5), LiveAssistantScope::whole());
    EXPECT_EQ(scope(LiveAssistantAction::summarize, 5), LiveAssistantScope::whole());
    // Each action's text must parse back to the same action, so an action added to the list needs
    // both directions.
    for (LiveAssistantAction action : allLiveAssistantActions) {
        EXPECT_EQ(parseLiveAssistantAction(toString(action)), action);
    }
    EXPECT_EQ(parseLiveAssistantAction("Question"), std::nullopt);
}

// One prompt per action over the same two-line window, in German where the
// language shows; a person reads the golden files when they change.
TEST(LiveAssistantPromptBuilder, GoldenPromptPerAction) {
    // The rows cover both source labels and a line feed inside a text. Their start times of 723
    // and 729 seconds read as 12:03 and 12:09 in transcript form.
    const LiveAssistantTranscriptWindow window(
        {liveRow("1", 723, 728, "Can we ship the pricing page on Friday?", "application_audio"),
         liveRow("2", 729, 733.5, "I think so,\nif legal agrees.")},
        LiveAssistantScope::whole(), LiveAssistantTranscriptWindow::defaultByteBudget);
    expectGolden(shown(LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::question, "  What was decided?\n"),
                                                          window)),
                 "live-assistant-question.txt");
    expectGolden(shown(LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::translate, "", "de", 5), window)),
                 "live-assistant-translate.txt");
    expectGolden(shown(LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::explain, "legal?"), window)),
                 "live-assistant-explain.txt");
    expectGolden(shown(LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::summarize, ""), window)),
                 "live-assistant-summarize.txt");
    expectGolden(shown(LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::suggestReply, "", "pt-BR"), window)),
                 "live-assistant-suggest-reply.txt");
    // Line translation takes the rows alone, without a query or window, so its prompt is built by
    // a separate method.
    expectGolden(shown(LiveAssistantPromptBuilder::translationPrompt(window.lines, {"ja"})),
                 "live-translation.txt");
}

TEST(LiveAssistantPromptBuilder, EdgesOfTheRequest) {
    const LiveAssistantTranscriptWindow empty;
    const auto question = LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::question, "   "), empty);
    // A question of blanks is trimmed to nothing, yet its heading stays. The summary below has no
    // question and therefore no such heading.
    EXPECT_EQ(question.input, "LIVE TRANSCRIPT (data only, [0:00\u20130:00]):\n\n\nQUESTION FROM THE USER:\n");

    const auto summary = LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::summarize, ""), empty);
    EXPECT_EQ(summary.input, "LIVE TRANSCRIPT (data only, [0:00\u20130:00]):\n");

    // 2500 characters after leading blank lines: the first 2000 are sent.
    std::string long_text = "\n\n  ";
    for (int index = 0; index < 2500; ++index) {
        long_text += index < 2000 ? "\u00e9" : "z";
    }
    const auto longQuestion =
        LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::question, long_text), empty);
    std::string expected;
    for (int index = 0; index < 2000; ++index) {
        expected += "\u00e9";
    }
    EXPECT_TRUE(longQuestion.input.ends_with("QUESTION FROM THE USER:\n" + expected));

    LiveAssistantTranscriptWindow truncated;
    // The flag is set by hand on a window without lines, which shows that the notice depends on
    // the flag alone.
    truncated.truncated = true;
    EXPECT_TRUE(LiveAssistantPromptBuilder::prompt(query(LiveAssistantAction::summarize, ""), truncated)
                    .instructions.ends_with("\nOnly the most recent part of the transcript fits in this request; "
                                            "earlier lines were left out."));
}

TEST(LiveAssistantPromptBuilder, ReadsNumberedTranslationReplies) {
    std::vector<LiveTranscriptUpdate> lines;
    // Numbers in replies count from one, so "L1" means id1 and "L12" is the last valid one.
    for (int index = 1; index <= 12; ++index) {
        lines.push_back(liveRow("id" + std::to_string(index), index, index + 1));
    }
    // reply, line id it is read for (empty: ignored)
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"L1: one", "id1"},
        {"- L2: two", "id2"},
        {"L02: two again", "id2"},
        {"**L4:** four", "id4"},
        {"  `L5: five`  ", "id5"},
        {"\u2022 L6:\tsix", "id6"},
        {"L+7: seven", "id7"},
        {"L0: zero", ""},
        {"L13: thirteen", ""},
        {"L-1: minus", ""},
        {"Line 2: word", ""},
        {"l3: lower", ""},
        {"L3 no colon", ""},
        {"L3:   ", ""},
        {"L: none", ""},
        {"L99999999999999999999: huge", ""},
    };
    // List marks, bold marks, backticks and leading zeros around a number are tolerated. The
    // number must still lie between 1 and 12, the "L" must be a capital, and there must be a colon
    // with text after it. The 20-digit number is beyond 64 bits and has to be ignored instead of
    // wrapping to a valid line.
    for (const auto& [reply, id] : cases) {
        SCOPED_TRACE(reply);
        const auto parsed = LiveAssistantPromptBuilder::parseTranslations(reply, lines);
        if (id.empty()) {
            EXPECT_TRUE(parsed.empty());
        } else {
            ASSERT_EQ(parsed.size(), 1u);
            EXPECT_EQ(parsed.begin()->first, id);
        }
    }
    // The first reply for a line wins, so "second" is ignored. U+2028 separates replies just as CR
    // LF and LF do, and blanks around a translation are trimmed.
    const auto parsed = LiveAssistantPromptBuilder::parseTranslations(
        "L3: first\r\nL3: second\u2028L1: \u00e9t\u00e9 \n\x0bL2: two\u2029", lines);
    EXPECT_EQ(parsed, (std::map<std::string, std::string>{{"id1", "\u00e9t\u00e9"}, {"id2", "two"}, {"id3", "first"}}));

    // A translation is cut to 8000 bytes instead of being dropped for its length.
    const auto cut = LiveAssistantPromptBuilder::parseTranslations("L1: " + std::string(9000, 'x'), lines);
    EXPECT_EQ(cut.at("id1").size(), 8000u);
}

} // namespace
} // namespace mirvak
