/*
 * Maps the summary settings to and from their stored JSON and hashes that same JSON into a
 * fingerprint. Reading is strict and goes through fromJSON; writing goes through to_json, which
 * also feeds settingsFingerprint. Renaming a key or a provider text therefore affects stored
 * settings and changes fingerprints computed earlier.
 */
#include "MirvakCore/processing/SummaryPreferences.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/ProcessingToolDefaults.h"

namespace mirvak {

std::string_view toString(SummaryProvider provider) {
    switch (provider) {
    case SummaryProvider::aiProvider:
        return "openAI";
    case SummaryProvider::local:
        return "local";
    }
    return {};
}

std::optional<SummaryProvider> parseSummaryProvider(std::string_view text) {
    for (SummaryProvider provider : allSummaryProviders) {
        if (toString(provider) == text) {
            return provider;
        }
    }
    return std::nullopt;
}

SummaryPreferences::SummaryPreferences() : executablePath(ProcessingToolDefaults::summaryExecutablePath()) {}

std::string SummaryPreferences::settingsFingerprint() const {
    nlohmann::json encoded;
    // The hash covers what to_json writes, so an unset provider and an explicit local one give
    // different fingerprints although effectiveProvider() answers local for both.
    to_json(encoded, *this);
    return sha256Hex(json::compact(encoded));
}

SummaryPreferences SummaryPreferences::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    SummaryPreferences preferences;
    // The constructor presets the AI provider. Without this reset, a stored group lacking
    // "provider" would come back as AI instead of falling to local in effectiveProvider().
    preferences.provider.reset();
    if (const auto text = json::optional<std::string>(json, "provider")) {
        preferences.provider = parseSummaryProvider(*text);
        if (!preferences.provider) {
            throw json::DecodingError("Unknown summary provider \"" + *text + "\".", {"provider"});
        }
    }
    preferences.enabled = json::required<bool>(json, "enabled");
    preferences.executablePath = json::required<std::string>(json, "executablePath");
    preferences.modelPath = json::required<std::string>(json, "modelPath");
    preferences.llm = json::optional<nlohmann::json>(json, "llm");
    // Only the outer kind is checked; the keys inside stay unread and are written back as they
    // came.
    if (preferences.llm && !preferences.llm->is_object()) {
        throw json::DecodingError("Expected an object.", {"llm"});
    }
    return preferences;
}

void to_json(nlohmann::json& json, const SummaryPreferences& preferences) {
    json = nlohmann::json::object();
    if (preferences.provider) {
        json["provider"] = std::string(toString(*preferences.provider));
    }
    json["enabled"] = preferences.enabled;
    json["executablePath"] = preferences.executablePath;
    json["modelPath"] = preferences.modelPath;
    if (preferences.llm) {
        json["llm"] = *preferences.llm;
    }
}

} // namespace mirvak
