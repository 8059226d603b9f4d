/*
 * Supplies the wording and the enabling rules of the AI settings, along with the request and
 * success text of a connection test. The functions hold no state: each result follows from the
 * arguments, so the view can ask again on every redraw.
 */
#include "Mirvak/settings/AISettingsRules.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak::ai_settings {

// The switch has no default, so a compiler that checks enum switches can point out a new provider
// that lacks a name here.
std::string providerName(LLMProvider provider) {
    switch (provider) {
    case LLMProvider::openAI:
        return "OpenAI";
    case LLMProvider::anthropic:
        return "Anthropic";
    case LLMProvider::openAICompatible:
        break;
    }
    return {};
}

std::string privacyText(LLMProvider provider) {
    switch (provider) {
    case LLMProvider::openAI:
        return "Mirvak sends transcript text to OpenAI only after you enable or confirm a summary. Response storage "
               "is disabled (store: false); OpenAI may still retain abuse-monitoring logs under its API data policy. "
               "Usage is billed to your OpenAI account.";
    case LLMProvider::anthropic:
        return "Mirvak sends transcript text to Anthropic only after you enable or confirm a summary. Anthropic's API "
               "data retention applies to your account. If a model declines, Anthropic may finish the request with "
               "another Claude model. Usage is billed to your Anthropic account.";
    case LLMProvider::openAICompatible:
        return "Mirvak sends transcript text to this server only after you enable or confirm a summary. A server on "
               "another computer receives meeting text over the network.";
    }
    return {};
}

// The placeholder is a string_view, which does not join to a literal with +, hence the std::string
// around it.
std::string localServerCaption() {
    return "Works with Ollama (" + std::string(localServerPlaceholder) + ") and LM Studio (http://127.0.0.1:1234/v1). "
                                                                         "No API key is sent. Press Return to apply.";
}

std::string connectionCaption(LLMProvider provider) {
    if (provider == LLMProvider::openAICompatible) {
        return "Testing sends a short synthetic sentence to the local server.";
    }
    return "Testing sends a short synthetic sentence and uses your API account.";
}

// With a stored OpenAI key this gives "Replace OpenAI API key", without one "OpenAI API key".
std::string keyFieldTitle(LLMProvider provider, bool hasKey) {
    return (hasKey ? "Replace " : "") + providerName(provider) + " API key";
}

// Meant for the cloud providers; the local server has an empty name, which would leave a gap in
// the sentence.
std::string keyCaption(LLMProvider provider) {
    const std::string name = providerName(provider);
    return "The key is kept in this computer’s keyring only. Removing it blocks new requests to " + name +
           "; failed cloud jobs wait for a manual retry.";
}

// A key of spaces alone trims to nothing and cannot be saved.
bool canSaveKey(std::string_view typedKey, bool busy) { return !busy && !text::trimmed(typedKey).empty(); }

bool canRemoveKey(bool hasKey, bool busy) { return !busy && hasKey; }

// A cloud provider needs a stored key, as the test reads it from the key store; a key that is
// typed but not yet saved does not count.
bool canTestConnection(LLMProvider provider, bool hasKey, bool busy) {
    return !busy && (provider == LLMProvider::openAICompatible || hasKey);
}

LLMRequest connectionTestRequest(LLMProvider provider) {
    LLMRequest request;
    request.instructions = "Reply with the single word OK.";
    request.messages = {LLMMessage::user("Connection test: we approved the project plan.")};
    request.format = LLMResponseFormat::text();
    request.maxOutputTokens = 2048;
    // Effort is set for the cloud providers only; for a local server the field keeps its default.
    if (provider != LLMProvider::openAICompatible) {
        request.effort = LLMEffort::low;
    }
    request.maxRequestBytes = 1'000'000;
    return request;
}

// For an answer naming no model, a configured "qwen3:8b" and usage of 20 and 3, the text is
// "Connected to qwen3:8b. Used 20 input and 3 output tokens." Without usage it ends after the
// first sentence, with its trailing space.
std::string connectedMessage(const LLMCompletion& completion, const std::string& configuredModel) {
    const std::string& model = completion.model.empty() ? configuredModel : completion.model;
    std::string message = "Connected to " + model + ". ";
    if (completion.usage) {
        message += "Used " + std::to_string(completion.usage->inputTokens) + " input and " +
                   std::to_string(completion.usage->outputTokens) + " output tokens.";
    }
    return message;
}

} // namespace mirvak::ai_settings
