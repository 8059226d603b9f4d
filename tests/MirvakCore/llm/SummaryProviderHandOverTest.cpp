/*
 * Checks how the chosen language model provider is described in consent prompts and how it is
 * copied into the summary settings. The settings hold the provider as optional JSON, and an absent
 * value is read as the OpenAI default. Both the descriptions and the hand-over depend on that
 * rule.
 */
#include "MirvakCore/llm/SummaryProviderHandOver.h"

#include "MirvakCore/platform/Url.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

// Without a configuration the llm field stays unset, which is the "nothing stored" state, not a
// stored default.
SummaryPreferences carrying(const std::optional<LLMProviderConfiguration>& configuration) {
    SummaryPreferences summary;
    if (configuration) {
        summary.llm = nlohmann::json(*configuration);
    }
    return summary;
}

// Columns: the configuration the summary settings carry (none: nothing
// stored); the destination and key texts of consent prompts.
TEST(SummaryProviderHandOverTest, DestinationAndKeyTexts) {
    const struct {
        const char* name;
        std::optional<LLMProviderConfiguration> configuration;
        std::string destination;
        std::string key;
    } rows[] = {
        {"nothing stored", std::nullopt, "OpenAI (" + LLMProviderConfiguration::openAIDefault().model + ")",
         "with your API key, and each attempt may incur a charge"},
        {"Anthropic", LLMProviderConfiguration::make(LLMProvider::anthropic, "claude-x"), "Anthropic (claude-x)",
         "with your API key, and each attempt may incur a charge"},
        {"a model server", LLMProviderConfiguration::make(LLMProvider::openAICompatible, "qwen3:8b", Url::parse("http://studio.local:8080/v1")),
         "your model server at studio.local (qwen3:8b)", "without an API key"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SummaryPreferences summary = carrying(row.configuration);
        EXPECT_EQ(SummaryProviderHandOver::destinationDescription(summary), row.destination);
        EXPECT_EQ(SummaryProviderHandOver::apiKeyDescription(summary), row.key);
    }
}

TEST(SummaryProviderHandOverTest, AServerAddressWithoutAHostNamesTheConfiguredAddress) {
    SummaryPreferences summary;
    // The JSON names a provider and a model but no address, so there is no host to show and the
    // fixed wording takes its place.
    summary.llm = nlohmann::json{{"provider", "openAICompatible"}, {"model", "m"}};
    EXPECT_EQ(SummaryProviderHandOver::destinationDescription(summary),
              "your model server at the configured address (m)");
}

TEST(SummaryProviderHandOverTest, TheAIProviderReachesTheSummarySettingsAndOpenAIsDefaultIsStoredAsNone) {
    const LLMProviderConfiguration anthropic = LLMProviderConfiguration::make(LLMProvider::anthropic, "claude-x");
    const ProcessingPreferences handed = SummaryProviderHandOver::applying(ProcessingPreferences(), anthropic);
    ASSERT_TRUE(handed.summary) << "the summary group is present afterwards";
    // Reading the stored JSON back must give an equal configuration, so this also checks the round
    // trip.
    EXPECT_EQ(SummaryProviderHandOver::configuration(*handed.summary), anthropic);
    EXPECT_EQ(SummaryProviderHandOver::applying(handed, anthropic), handed) << "applying again changes nothing";

    const ProcessingPreferences back =
        SummaryProviderHandOver::applying(handed, LLMProviderConfiguration::openAIDefault());
    // Choosing the default clears the stored Anthropic entry. The next check shows that reading
    // the empty field gives the default again, so nothing is lost by not storing it.
    EXPECT_FALSE(back.summary->llm);
    EXPECT_EQ(SummaryProviderHandOver::configuration(*back.summary), LLMProviderConfiguration::openAIDefault());
}

} // namespace
} // namespace mirvak
