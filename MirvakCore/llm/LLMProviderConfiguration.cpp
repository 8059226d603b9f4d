/*
 * Builds, checks and converts the choice of provider, model and base address. A configuration
 * comes from `make`, from stored JSON or from a job-model text; of these only `fromJobModel` runs
 * `validate` itself, so users of the other two have to call it before relying on the values.
 * `jobModel` and `fromJobModel` are a pair and must agree on provider keys and separators. The
 * JSON form takes its provider names from `toString` instead.
 */
#include "MirvakCore/llm/LLMProviderConfiguration.h"

#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"

#include <algorithm>
#include <cctype>

namespace mirvak {

namespace {

constexpr std::int64_t maxModelCharacters = 200;

std::string lowercasedAscii(std::string text) {
    // Taking `unsigned char` matters: `std::tolower` is undefined for negative values, which bytes
    // above 0x7F have where `char` is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool containsLineBreak(std::string_view text) {
    // Decoded first because U+2028 and similar breaks take several bytes in UTF-8, so a test of
    // single bytes could not recognise them.
    const std::u32string points = text::codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) { return text::isLineBreak(c); });
}

LLMProviderConfiguration LLMProviderConfiguration::make(LLMProvider provider, std::optional<std::string> model,
                                                        std::optional<Url> baseURL) {
    LLMProviderConfiguration configuration;
    configuration.provider = provider;
    // A given but blank model becomes empty and does not fall back to the default; `validate` then
    // rejects it.
    configuration.model = text::trimmed(model ? *model : defaultModel(provider));
    if (provider == LLMProvider::openAICompatible) {
        configuration.baseURL = baseURL ? *baseURL : defaultLocalBaseURL();
    }
    return configuration;
}

LLMProviderConfiguration LLMProviderConfiguration::openAIDefault() {
    return make(LLMProvider::openAI);
}

LLMProviderConfiguration LLMProviderConfiguration::anthropicDefault() {
    return make(LLMProvider::anthropic);
}

const Url& LLMProviderConfiguration::defaultLocalBaseURL() {
    // Parsed once, on the first call; later calls return the same object.
    static const Url url = *Url::parse("http://localhost:11434/v1");
    return url;
}

std::string LLMProviderConfiguration::jobModel() const {
    switch (provider) {
    case LLMProvider::openAI:
        return "openai:" + model;
    case LLMProvider::anthropic:
        return "anthropic:" + model;
    case LLMProvider::openAICompatible:
        // With no base address the text ends in "|", and `fromJobModel` gives nothing for it.
        return "openai-compatible:" + model + "|" + (baseURL ? baseURL->absoluteString() : std::string());
    }
    return {};
}

std::optional<LLMProviderConfiguration> LLMProviderConfiguration::fromJobModel(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view key = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);

    LLMProviderConfiguration configuration;
    if (key == "openai") {
        configuration.provider = LLMProvider::openAI;
    } else if (key == "anthropic") {
        configuration.provider = LLMProvider::anthropic;
    } else if (key == "openai-compatible") {
        configuration.provider = LLMProvider::openAICompatible;
        // For "openai-compatible:qwen3:8b|<address>" the first colon ends the key and the last bar
        // splits the rest into "qwen3:8b" and the address. With "a|b" before that last bar the
        // model keeps its own bar, and `validate` refuses it.
        const auto bar = rest.rfind('|');
        if (bar == std::string_view::npos) {
            return std::nullopt;
        }
        configuration.baseURL = Url::parse(rest.substr(bar + 1));
        if (!configuration.baseURL) {
            return std::nullopt;
        }
        rest = rest.substr(0, bar);
    } else {
        return std::nullopt;
    }
    configuration.model = text::trimmed(rest);
    if (configuration.model.empty()) {
        return std::nullopt;
    }
    try {
        configuration.validate();
    } catch (const LLMError&) {
        return std::nullopt;
    }
    return configuration;
}

void LLMProviderConfiguration::validate() const {
    // The model is tested before the address, so when both are unusable the user is told about the
    // model. A bar is refused because it separates model and address in `jobModel`.
    const bool modelUsable = !model.empty() && text::characterCount(model) <= maxModelCharacters &&
                             !containsLineBreak(model) && model.find('|') == std::string::npos;
    if (!modelUsable) {
        throw LLMError::invalidConfiguration("Choose a model for " + mirvak::displayName(provider) + ".");
    }
    if (provider != LLMProvider::openAICompatible) {
        return;
    }
    const bool baseUsable = baseURL && (baseURL->scheme() == "http" || baseURL->scheme() == "https") &&
                            baseURL->host() && !baseURL->query() && !baseURL->fragment() && !baseURL->hasUserInfo();
    if (!baseUsable) {
        throw LLMError::invalidConfiguration("Enter the local server's base URL, for example " +
                                             defaultLocalBaseURL().absoluteString() + ".");
    }
}

bool LLMProviderConfiguration::isLoopback() const {
    if (provider != LLMProvider::openAICompatible || !baseURL || !baseURL->host()) {
        return false;
    }
    const std::string host = lowercasedAscii(*baseURL->host());
    return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

std::string LLMProviderConfiguration::displayName() const {
    if (provider != LLMProvider::openAICompatible) {
        // The qualifier is needed: unqualified, the name finds this member function, which takes
        // no argument.
        return mirvak::displayName(provider) + " \u00B7 " + model;
    }
    const bool hasHost = baseURL && baseURL->host();
    return model + " at " + (hasHost ? *baseURL->host() : std::string("local server"));
}

LLMProviderConfiguration LLMProviderConfiguration::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    LLMProviderConfiguration configuration;
    const auto raw = json::required<std::string>(json, "provider");
    const auto provider = parseLLMProvider(raw);
    if (!provider) {
        throw json::DecodingError("Cannot initialize LLMProvider from invalid String value " + raw, {"provider"});
    }
    configuration.provider = *provider;
    configuration.model = json::required<std::string>(json, "model");
    // May be missing, even for the local server; a text that does not parse is an error. Unlike
    // `make`, decoding keeps an address for any provider.
    if (const auto base = json::optional<std::string>(json, "baseURL")) {
        configuration.baseURL = Url::parse(*base);
        if (!configuration.baseURL) {
            throw json::DecodingError("Invalid URL string.", {"baseURL"});
        }
    }
    return configuration;
}

void to_json(nlohmann::json& json, const LLMProviderConfiguration& configuration) {
    json = nlohmann::json::object();
    json["provider"] = toString(configuration.provider);
    json["model"] = configuration.model;
    if (configuration.baseURL) {
        json["baseURL"] = configuration.baseURL->absoluteString();
    }
}

} // namespace mirvak
