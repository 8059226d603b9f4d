// The AI settings pane's texts and button rules, without a display.
#include "Mirvak/settings/AISettingsRules.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using namespace ai_settings;

// Checks the AI pane's rules as plain functions: the message after a connection test, when its
// buttons are enabled, and the request that the test sends. Values go in and results come back, so
// no window is opened and no request is sent.
TEST(AISettingsRulesTest, ConnectedMessageNamesTheAnsweringModelAndTheUsage) {
    // Columns: reported model, usage, expected text (configured model "configured").
    struct Row {
        const char* model;
        std::optional<LLMUsage> usage;
        const char* expected;
    };
    // An empty reported model falls back to the configured name. Without usage the text ends in a
    // space. The usage sentence gives input and output only, so the 5 in the last row does not
    // show.
    const Row rows[] = {
        {"m", LLMUsage{21, 1, std::nullopt}, "Connected to m. Used 21 input and 1 output tokens."},
        {"m", std::nullopt, "Connected to m. "},
        {"", std::nullopt, "Connected to configured. "},
        {"", LLMUsage{0, 0, 5}, "Connected to configured. Used 0 input and 0 output tokens."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(connectedMessage(LLMCompletion{"OK", row.model, std::nullopt, row.usage}, "configured"),
                  row.expected);
    }
}

TEST(AISettingsRulesTest, ButtonsFollowTheKeyAndTheBusyFlag) {
    EXPECT_FALSE(canSaveKey("", false));
    // A key of nothing but white space counts as empty, while a line break between other
    // characters is accepted.
    EXPECT_FALSE(canSaveKey(" \n\t", false));
    EXPECT_TRUE(canSaveKey("a\nb", false));
    EXPECT_FALSE(canSaveKey("sk", true));
    EXPECT_FALSE(canRemoveKey(false, false));
    EXPECT_FALSE(canRemoveKey(true, true));
    EXPECT_TRUE(canTestConnection(LLMProvider::openAICompatible, false, false));
    EXPECT_FALSE(canTestConnection(LLMProvider::openAICompatible, false, true));
    // Without a key, Anthropic cannot be tested, though a compatible server can; a busy pane
    // blocks the test even there.
    EXPECT_FALSE(canTestConnection(LLMProvider::anthropic, false, false));
    EXPECT_TRUE(canTestConnection(LLMProvider::anthropic, true, false));
}

TEST(AISettingsRulesTest, TheTestRequestAsksForLowEffortFromCloudProvidersOnly) {
    const LLMRequest cloud = connectionTestRequest(LLMProvider::openAI);
    EXPECT_EQ(cloud.instructions, "Reply with the single word OK.");
    ASSERT_EQ(cloud.messages.size(), 1u);
    EXPECT_EQ(cloud.messages[0], LLMMessage::user("Connection test: we approved the project plan."));
    EXPECT_EQ(cloud.format, LLMResponseFormat::text());
    EXPECT_EQ(cloud.maxOutputTokens, 2048);
    EXPECT_EQ(cloud.maxRequestBytes, 1'000'000);
    EXPECT_EQ(cloud.effort, LLMEffort::low);
    // For a compatible server the effort is left unset, not set to some default level.
    EXPECT_EQ(connectionTestRequest(LLMProvider::openAICompatible).effort, std::nullopt);
}

} // namespace
} // namespace mirvak
