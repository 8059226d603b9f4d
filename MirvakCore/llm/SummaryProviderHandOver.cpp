/*
 * Turns the stored, untyped provider settings into a typed configuration and back. The
 * descriptions read through `configuration`, so they show the provider that a reader of the same
 * settings gets, and they pass on its exception when the stored object is invalid.
 */
#include "MirvakCore/llm/SummaryProviderHandOver.h"

#include <nlohmann/json.hpp>

namespace mirvak {

LLMProviderConfiguration SummaryProviderHandOver::configuration(const SummaryPreferences& summary) {
    return summary.llm ? LLMProviderConfiguration::fromJSON(*summary.llm) : LLMProviderConfiguration::openAIDefault();
}

std::string SummaryProviderHandOver::destinationDescription(const SummaryPreferences& summary) {
    const LLMProviderConfiguration chosen = configuration(summary);
    switch (chosen.provider) {
    case LLMProvider::openAI:
        return "OpenAI (" + chosen.model + ")";
    case LLMProvider::anthropic:
        return "Anthropic (" + chosen.model + ")";
    case LLMProvider::openAICompatible: {
        // A missing address, one without a host and one with an empty host all end in the same
        // general wording, so the sentence never has a gap.
        const std::optional<std::string> host = chosen.baseURL ? chosen.baseURL->host() : std::nullopt;
        const std::string place = host && !host->empty() ? *host : std::string("the configured address");
        return "your model server at " + place + " (" + chosen.model + ")";
    }
    }
    // Reached only by a value outside the three enumerators, each of which returns above.
    return {};
}

std::string SummaryProviderHandOver::apiKeyDescription(const SummaryPreferences& summary) {
    return configuration(summary).provider == LLMProvider::openAICompatible
               ? "without an API key"
               : "with your API key, and each attempt may incur a charge";
}

// Works on its own copy of the preferences and replaces only `llm` within the summary settings.
ProcessingPreferences SummaryProviderHandOver::applying(ProcessingPreferences preferences,
                                                        const LLMProviderConfiguration& configuration) {
    SummaryPreferences summary = preferences.summarySettings();
    // The default is stored as absence, which `configuration` reads back as the default. Choosing
    // it explicitly and never choosing therefore leave the same `llm` state.
    if (configuration == LLMProviderConfiguration::openAIDefault()) {
        summary.llm.reset();
    } else {
        summary.llm = nlohmann::json(configuration);
    }
    preferences.summary = summary;
    return preferences;
}

} // namespace mirvak
