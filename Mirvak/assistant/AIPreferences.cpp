/*
 * Keeps the choice of provider, the model names and the local server's address as one JSON record
 * in the user defaults, and makes a client from it. Loading and saving go through decode() and
 * encoded(), which must agree on the member names. A client is made by loading the record, turning
 * it into a configuration and handing that to the key store.
 */
#include "Mirvak/assistant/AIPreferences.h"

#include "Mirvak/assistant/LLMAPIKeyStore.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace mirvak {

namespace {

// The reference points into the object, so it holds only while the object lives unchanged;
// decode() copies each value before returning.
const std::string& stringMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        throw std::runtime_error(std::string("ai.preferences: missing or wrong \"") + key + "\"");
    }
    return found->get_ref<const std::string&>();
}

} // namespace

// A missing, unreadable or malformed record gives the default preferences. It is all or nothing:
// one bad member discards the others too.
AIPreferences AIPreferences::load(const UserDefaults& defaults) {
    std::optional<std::string> stored;
    try {
        stored = defaults.data(defaultsKey);
    } catch (const std::exception&) {
        return {};
    }
    if (!stored)
        return {};
    try {
        return decode(*stored);
    } catch (const std::exception&) {
        return {};
    }
}

void AIPreferences::save(UserDefaults& defaults) const {
    std::string text;
    try {
        text = encoded();
    } catch (const std::exception&) {
        // A model name that is not valid UTF-8 cannot be written as JSON;
        // the stored record stays as it was.
        return;
    }
    // Outside the try block, so an exception from the write itself reaches the caller.
    defaults.setData(defaultsKey, text);
}

std::string AIPreferences::encoded() const {
    // The ordered type keeps the members in the order they are added here; the plain one would
    // sort them by name.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["provider"] = toString(provider);
    object["openAIModel"] = openAIModel;
    object["anthropicModel"] = anthropicModel;
    object["localModel"] = localModel;
    object["localBaseURL"] = localBaseURL;
    return json::compactOrdered(object);
}

// Throws on invalid JSON, a missing member or an unknown provider. Extra members are ignored and
// empty strings are accepted.
AIPreferences AIPreferences::decode(std::string_view text) {
    nlohmann::json object = nlohmann::json::parse(text);
    if (!object.is_object())
        throw std::runtime_error("ai.preferences: not an object");
    auto provider = parseLLMProvider(stringMember(object, "provider"));
    if (!provider)
        throw std::runtime_error("ai.preferences: unknown provider");
    AIPreferences preferences;
    preferences.provider = *provider;
    preferences.openAIModel = stringMember(object, "openAIModel");
    preferences.anthropicModel = stringMember(object, "anthropicModel");
    preferences.localModel = stringMember(object, "localModel");
    preferences.localBaseURL = stringMember(object, "localBaseURL");
    return preferences;
}

LLMProviderConfiguration AIPreferences::configuration() const {
    switch (provider) {
    case LLMProvider::openAI:
        return LLMProviderConfiguration::make(LLMProvider::openAI, openAIModel);
    case LLMProvider::anthropic:
        return LLMProviderConfiguration::make(LLMProvider::anthropic, anthropicModel);
    case LLMProvider::openAICompatible:
        break;
    }
    // The address is trimmed here and not when stored, so surrounding blanks stay in the record
    // but do not reach the parser.
    return LLMProviderConfiguration::make(LLMProvider::openAICompatible, localModel,
                                          Url::parse(text::trimmed(localBaseURL)));
}

// Reads the preferences again on each call, so a saved change applies to the next client made.
// Exceptions from the key store are not caught here.
std::shared_ptr<LLMClient> AIPreferences::makeCurrentClient() {
    UserDefaults defaults;
    return LLMAPIKeyStore::makeClient(load(defaults).configuration(), CurlLLMTransport::shared());
}

} // namespace mirvak
