#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirvak {

// Where summaries are made: by the language-model provider of the AI
// settings, or by a local model tool. The provider case is stored as
// "openAI" for historical reasons; stored data uses these texts.
enum class SummaryProvider {
    aiProvider,
    local,
};

inline constexpr std::array<SummaryProvider, 2> allSummaryProviders{SummaryProvider::aiProvider,
                                                                    SummaryProvider::local};

std::string_view toString(SummaryProvider provider);
std::optional<SummaryProvider> parseSummaryProvider(std::string_view text);

// The summary settings of post-recording processing.
struct SummaryPreferences {
    std::optional<SummaryProvider> provider = SummaryProvider::aiProvider;
    bool enabled = false;       // summarise after transcription
    std::string executablePath; // the local model tool (llama-cli or llama-server)
    std::string modelPath;      // the local GGUF model file
    // The provider configuration handed over from the AI settings ("provider",
    // "model", "baseURL"), kept as the JSON object it was stored as; absent
    // means the built-in default.
    std::optional<nlohmann::json> llm;

    // The AI provider, off, llama-cli found on PATH, no model, no `llm`.
    SummaryPreferences();

    // `provider`, or the local tool for a stored group written before the
    // choice existed.
    SummaryProvider effectiveProvider() const { return provider.value_or(SummaryProvider::local); }

    // SHA-256 of the compact, key-sorted JSON of these settings, as 64
    // lower-case hexadecimal digits: equal settings give equal texts in
    // every process, any change of a field gives another. Throws
    // `json::EncodingError` when a field cannot be written.
    std::string settingsFingerprint() const;

    // Strict: "enabled", "executablePath" and "modelPath" are required;
    // "provider" must be one of the stored names and "llm" an object.
    static SummaryPreferences fromJSON(const nlohmann::json& json);

    bool operator==(const SummaryPreferences&) const = default;
};

void to_json(nlohmann::json& json, const SummaryPreferences& preferences);

} // namespace mirvak
