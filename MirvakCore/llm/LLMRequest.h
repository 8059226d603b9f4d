#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// Who speaks in a message. There is no system role: system-level text
// travels in `LLMRequest::instructions`.
enum class LLMRole {
    user,
    assistant,
};

std::string toString(LLMRole role);
// The role of a raw value, or nothing ("system" included).
std::optional<LLMRole> parseLLMRole(std::string_view raw);

// One turn of a conversation; the text is sent as it stands, untrimmed.
struct LLMMessage {
    LLMRole role = LLMRole::user;
    std::string text;

    static LLMMessage user(std::string text) { return {LLMRole::user, std::move(text)}; }
    static LLMMessage assistant(std::string text) { return {LLMRole::assistant, std::move(text)}; }

    // JSON form {"role": raw value, "text": ...}; an unknown role throws
    // json::DecodingError.
    static LLMMessage fromJSON(const nlohmann::json& json);

    bool operator==(const LLMMessage&) const = default;
};

void to_json(nlohmann::json& json, const LLMMessage& message);

// How hard the model should reason. Each client translates it into its
// provider's field; the OpenAI-compatible client sends nothing for it.
enum class LLMEffort {
    low,
    medium,
    high,
    xhigh,
    max,
};

std::string toString(LLMEffort effort);
std::optional<LLMEffort> parseLLMEffort(std::string_view raw);

// The shape the answer must have: free text, or one JSON document valid
// against a schema. The schema stays the bytes the caller gave until a
// client embeds it, so two formats whose schemas differ only in white space
// are different formats.
struct LLMResponseFormat {
    enum class Kind {
        text,
        jsonSchema,
    };

    Kind kind = Kind::text;
    // For `jsonSchema`: the schema's name as the provider API asks for it,
    // and the UTF-8 JSON text of the schema object.
    std::string name;
    std::string schema;

    static LLMResponseFormat text() { return {}; }
    static LLMResponseFormat jsonSchema(std::string name, std::string schema) {
        return {Kind::jsonSchema, std::move(name), std::move(schema)};
    }

    bool operator==(const LLMResponseFormat&) const = default;
};

// One provider-neutral request.
struct LLMRequest {
    // System-level instructions; empty means none where a provider makes
    // the difference.
    std::string instructions;
    // The conversation, oldest first.
    std::vector<LLMMessage> messages;
    LLMResponseFormat format;
    // The output-token cap sent to the provider.
    std::int64_t maxOutputTokens = 0;
    // Absent: the provider's default, and nothing is sent.
    std::optional<LLMEffort> effort;
    // Upper bound of the serialised HTTP body; a larger body fails with
    // `LLMError::requestTooLarge` before anything is sent.
    std::int64_t maxRequestBytes = 0;

    bool operator==(const LLMRequest&) const = default;
};

} // namespace mirvak
