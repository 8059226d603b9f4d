#include "Mirvak/assistant/LiveAssistantPanelRules.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace rules = liveAssistantPanel;
using Availability = TranscriptAvailability;

LiveAssistantExchange exchange(LiveAssistantAction action, std::string question,
                               LiveAssistantExchange::Status status = LiveAssistantExchange::Status::answered) {
    LiveAssistantExchange result;
    result.id = question.empty() ? "E" : question;
    result.action = action;
    result.question = std::move(question);
    result.status = status;
    return result;
}

TEST(LiveAssistantPanelRules, AvailabilityNoticesAndEnabling) {
    // availability, notice, translation row enabled with a document
    const std::vector<std::tuple<Availability, std::optional<std::string>, bool>> cases = {
        {Availability::notRecording, "Ask is available while recording.", false},
        {Availability::transcriptionOff,
         "Ask needs the live transcript. Turn on \u201cShow live transcript while recording\u201d in Settings \u2192 "
         "Processing; it applies to the next recording or resume.",
         false},
        {Availability::waitingForWords, "Waiting for live transcript words\u2026", true},
        {Availability::paused, "Recording is paused. Answers use the live transcript so far.", true},
        {Availability::live, std::nullopt, true},
    };
    for (const auto& [availability, notice, rowEnabled] : cases) {
        SCOPED_TRACE(static_cast<int>(availability));
        EXPECT_EQ(rules::availabilityNotice(availability), notice);
        EXPECT_EQ(rules::liveTranslationRowEnabled(true, availability), rowEnabled);
        EXPECT_FALSE(rules::liveTranslationRowEnabled(false, availability));
    }
    EXPECT_TRUE(rules::askEnabled(true, "What now?"));
    EXPECT_FALSE(rules::askEnabled(true, "  \n\t "));
    EXPECT_FALSE(rules::askEnabled(false, "What now?"));
}

TEST(LiveAssistantPanelRules, ProblemsAndTranslationNote) {
    EXPECT_EQ(rules::problemLine("provider", "storage"), "provider");
    EXPECT_EQ(rules::problemLine(std::nullopt, "storage"), "storage");
    EXPECT_EQ(rules::problemLine(std::nullopt, std::nullopt), std::nullopt);

    EXPECT_EQ(rules::translationNote("Timed out", true),
              (rules::TranslationNote{"Live translation paused after an error: Timed out", true}));
    EXPECT_EQ(rules::translationNote(std::nullopt, true),
              (rules::TranslationNote{"Finished lines are translated in small batches and shown under the live "
                                      "transcript.",
                                      false}));
    EXPECT_EQ(rules::translationNote(std::nullopt, false), std::nullopt);
}

TEST(LiveAssistantPanelRules, ShowsThe30NewestExchangesNewestFirst) {
    std::vector<LiveAssistantExchange> exchanges;
    for (int index = 1; index <= 31; ++index) {
        exchanges.push_back(exchange(LiveAssistantAction::question, "Q" + std::to_string(index)));
    }
    const auto shown = rules::shownExchanges(exchanges);
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown.front().question, "Q31");
    EXPECT_EQ(shown.back().question, "Q2");
    EXPECT_EQ(rules::shownExchanges({exchanges[0], exchanges[1]}).front().question, "Q2");
    EXPECT_TRUE(rules::shownExchanges({}).empty());
}

TEST(LiveAssistantPanelRules, ConsentTexts) {
    EXPECT_EQ(rules::consentTitle("OpenAI \u00b7 gpt-5-mini"),
              "Send this meeting\u2019s live transcript to OpenAI \u00b7 gpt-5-mini?");
    EXPECT_EQ(rules::consentTitle(std::nullopt), "Send this meeting\u2019s live transcript to your AI provider?");
    EXPECT_EQ(rules::consentApproveLabel("Local"), "Send to Local");
    EXPECT_EQ(rules::consentMessage("Local"),
              "Live transcript text from this meeting will be sent to Local to answer questions and translate. "
              "Original audio and video stay on this computer, and each request may incur a charge with your "
              "provider. Mirvak asks once per meeting.");
}

TEST(LiveAssistantPanelRules, QuickActionArrangement) {
    // Items 150, 80, 140, 130 with spacing 8: one row needs 524; two rows
    // need max(150+8+80, 140+8+130) = 278.
    const std::vector<int> widths = {150, 80, 140, 130};
    const std::vector<std::pair<int, rules::QuickActionArrangement>> cases = {
        {600, rules::QuickActionArrangement::oneRow},
        {524, rules::QuickActionArrangement::oneRow},
        {523, rules::QuickActionArrangement::twoRows},
        {278, rules::QuickActionArrangement::twoRows},
        {277, rules::QuickActionArrangement::column},
        {100, rules::QuickActionArrangement::column},
    };
    for (const auto& [available, arrangement] : cases) {
        SCOPED_TRACE(available);
        EXPECT_EQ(rules::quickActionArrangement(widths, available), arrangement);
    }
    EXPECT_EQ(rules::minutesLabel(5), "5 min");
    EXPECT_EQ(rules::translateMinuteChoices(), (std::vector<int>{1, 2, 5, 10}));
}

TEST(LiveAssistantPanelRules, AnswerTitlesAndContext) {
    // action, question, title, context line
    const std::vector<std::tuple<LiveAssistantAction, std::string, std::string, std::optional<std::string>>> cases = {
        {LiveAssistantAction::question, "Who owns pricing?", "Who owns pricing?", std::nullopt},
        {LiveAssistantAction::translate, "", "Translation", std::nullopt},
        {LiveAssistantAction::explain, "", "Explanation", std::nullopt},
        {LiveAssistantAction::summarize, "focus on dates", "Summary so far", "focus on dates"},
        {LiveAssistantAction::suggestReply, "", "Suggested replies", std::nullopt},
    };
    for (const auto& [action, question, title, context] : cases) {
        SCOPED_TRACE(title);
        const LiveAssistantExchange shown = exchange(action, question);
        EXPECT_EQ(rules::answerTitle(shown), title);
        EXPECT_EQ(rules::answerContextLine(shown), context);
    }
}

TEST(LiveAssistantPanelRules, AnswerWindowAndOutcome) {
    LiveAssistantExchange shown = exchange(LiveAssistantAction::question, "Q");
    shown.windowStart = 723;
    shown.windowEnd = 843;
    EXPECT_EQ(rules::answerWindowText(shown), "12:03\u201314:03");
    EXPECT_EQ(rules::answerWindowToolTip(shown), "Live transcript lines this answer is grounded on");
    shown.windowStart = 3598;
    shown.windowEnd = 3603;
    shown.truncated = true;
    EXPECT_EQ(rules::answerWindowText(shown), "59:58\u20131:00:03");
    EXPECT_EQ(rules::answerWindowToolTip(shown), "Live transcript lines this answer is grounded on (older lines left out)");

    using Status = LiveAssistantExchange::Status;
    EXPECT_EQ(rules::answerOutcome(exchange(LiveAssistantAction::question, "Q", Status::pending)), std::nullopt);
    EXPECT_EQ(rules::answerOutcome(exchange(LiveAssistantAction::question, "Q", Status::answered)), std::nullopt);
    EXPECT_EQ(rules::answerOutcome(exchange(LiveAssistantAction::question, "Q", Status::cancelled)),
              (rules::AnswerOutcome{"Stopped", false}));
    LiveAssistantExchange failed = exchange(LiveAssistantAction::question, "Q", Status::failed);
    EXPECT_EQ(rules::answerOutcome(failed), (rules::AnswerOutcome{"The request failed.", true}));
    failed.failure = "Rate limited";
    EXPECT_EQ(rules::answerOutcome(failed), (rules::AnswerOutcome{"Rate limited", true}));

    LiveAssistantExchange waiting = exchange(LiveAssistantAction::question, "Q", Status::pending);
    EXPECT_TRUE(rules::answerShowsProgress(waiting, true));
    EXPECT_FALSE(rules::answerShowsProgress(waiting, false));
    waiting.answer = "Part";
    EXPECT_FALSE(rules::answerShowsProgress(waiting, true));
}

} // namespace
} // namespace mirvak
