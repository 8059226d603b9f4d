#pragma once

#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <string>

namespace mirvak {

// The AI provider the summaries go to, as the summary settings carry it.
// The processing settings live below the language-model layer, so they keep
// the provider configuration as the JSON object they store ("provider",
// "model", "baseURL"); every reader goes through these functions, which
// give it its type.
struct SummaryProviderHandOver {
    // The stored configuration, or OpenAI's default when none is stored.
    // Throws `LLMError` for a stored object that is no valid configuration.
    static LLMProviderConfiguration configuration(const SummaryPreferences& summary);

    // Where summary requests go, for consent prompts and status lines:
    // "OpenAI (<model>)", "Anthropic (<model>)", or "your model server at
    // <host> (<model>)" ("the configured address" without a host).
    static std::string destinationDescription(const SummaryPreferences& summary);
    // "without an API key" for a compatible server, else "with your API key,
    // and each attempt may incur a charge".
    static std::string apiKeyDescription(const SummaryPreferences& summary);

    // The preferences whose summary settings (their defaults when absent)
    // carry `configuration`, or no configuration when it is OpenAI's
    // default. Applying the same configuration twice changes nothing.
    static ProcessingPreferences applying(ProcessingPreferences preferences,
                                          const LLMProviderConfiguration& configuration);
};

} // namespace mirvak
