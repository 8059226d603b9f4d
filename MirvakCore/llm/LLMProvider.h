#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Where language-model requests go. The raw values are stored inside
// provider configurations; any other text is a decode error.
enum class LLMProvider {
    openAI,
    anthropic,
    openAICompatible,
};

// Every provider, in the order pickers list them.
inline constexpr std::array<LLMProvider, 3> allLLMProviders = {LLMProvider::openAI, LLMProvider::anthropic,
                                                               LLMProvider::openAICompatible};

std::string toString(LLMProvider provider);
// The provider of a raw value, or nothing for any other text (case matters).
std::optional<LLMProvider> parseLLMProvider(std::string_view raw);

// The label of the provider in pickers ("Anthropic Claude").
std::string title(LLMProvider provider);
// The name used inside sentences. The local server's name starts with a
// small letter ("the local model server"); a sentence that begins with it
// uses `capitalizedDisplayName`.
std::string displayName(LLMProvider provider);
std::string capitalizedDisplayName(LLMProvider provider);
bool requiresAPIKey(LLMProvider provider);
// The model a new configuration of the provider gets (empty for the local
// server, whose models the user names).
std::string defaultModel(LLMProvider provider);
std::vector<std::string> suggestedModels(LLMProvider provider);

} // namespace mirvak
