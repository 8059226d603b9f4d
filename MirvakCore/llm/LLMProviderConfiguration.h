#pragma once

#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/platform/Url.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Which provider a call goes to, with which model and, for a local
// OpenAI-compatible server, at which base address.
//
// The constructor trims the model and settles the base address (only the
// local server keeps one, and gets the default when none is given); it
// never fails, and `validate()` catches an unusable result. Decoding keeps
// what was stored, untrimmed and unvalidated.
struct LLMProviderConfiguration {
    LLMProvider provider = LLMProvider::openAI;
    std::string model;
    std::optional<Url> baseURL;

    // `model` absent: the provider's default model.
    static LLMProviderConfiguration make(LLMProvider provider, std::optional<std::string> model = std::nullopt,
                                         std::optional<Url> baseURL = std::nullopt);

    static LLMProviderConfiguration openAIDefault();
    static LLMProviderConfiguration anthropicDefault();
    // http://localhost:11434/v1
    static const Url& defaultLocalBaseURL();

    // The one-line form stored inside a processing-job request:
    // "openai:<model>", "anthropic:<model>" or
    // "openai-compatible:<model>|<base address>".
    std::string jobModel() const;
    // The configuration of a job-model text, or nothing for any text that
    // does not parse or does not pass `validate()`. The provider key is
    // compared exactly (case matters); everything after the first ":" is
    // the model (so "qwen3:8b" keeps its colon), and for the local server
    // the base address follows the last "|".
    static std::optional<LLMProviderConfiguration> fromJobModel(std::string_view text);

    // Throws `LLMError::invalidConfiguration` with the text the user sees:
    // a model is required (1 to 200 characters, no line break, no "|"),
    // and the local server needs an http or https base address with a host
    // and without query, fragment or user.
    void validate() const;

    // True only for a local server whose host is the loopback name or the
    // IPv4 or IPv6 loopback address.
    bool isLoopback() const;

    // "OpenAI · gpt-5.6-luna", or "<model> at <host>" for the local server
    // ("local server" when there is no host).
    std::string displayName() const;

    // JSON form: "provider", "model" and, when present, "baseURL".
    static LLMProviderConfiguration fromJSON(const nlohmann::json& json);

    bool operator==(const LLMProviderConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const LLMProviderConfiguration& configuration);

// Whether the text holds a line break (U+000A..U+000D, U+0085, U+2028,
// U+2029), the check both model names and API keys go through.
bool containsLineBreak(std::string_view text);

} // namespace mirvak
