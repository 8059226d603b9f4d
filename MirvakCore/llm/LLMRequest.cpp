/*
 * Converts roles, efforts and messages between their types and their stored text, with both
 * parsers comparing against `toString` so that each spelling is written once and matched exactly.
 */
#include "MirvakCore/llm/LLMRequest.h"

#include "MirvakCore/platform/Json.h"

#include <array>

namespace mirvak {

std::string toString(LLMRole role) {
    switch (role) {
    case LLMRole::user:
        return "user";
    case LLMRole::assistant:
        return "assistant";
    }
    return {};
}

std::optional<LLMRole> parseLLMRole(std::string_view raw) {
    // A role added to the enum must be added to this list too, or its own text would not parse.
    for (const LLMRole role : {LLMRole::user, LLMRole::assistant}) {
        if (toString(role) == raw) {
            return role;
        }
    }
    return std::nullopt;
}

LLMMessage LLMMessage::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    const auto raw = json::required<std::string>(json, "role");
    const auto role = parseLLMRole(raw);
    if (!role) {
        throw json::DecodingError("Cannot initialize LLMRole from invalid String value " + raw, {"role"});
    }
    // Reached only with a known role, so the dereference is valid; a bad role is therefore
    // reported before a fault in "text".
    return {*role, json::required<std::string>(json, "text")};
}

void to_json(nlohmann::json& json, const LLMMessage& message) {
    json = nlohmann::json::object();
    json["role"] = toString(message.role);
    json["text"] = message.text;
}

std::string toString(LLMEffort effort) {
    switch (effort) {
    case LLMEffort::low:
        return "low";
    case LLMEffort::medium:
        return "medium";
    case LLMEffort::high:
        return "high";
    case LLMEffort::xhigh:
        return "xhigh";
    case LLMEffort::max:
        return "max";
    }
    return {};
}

std::optional<LLMEffort> parseLLMEffort(std::string_view raw) {
    // Lists the efforts by hand: one left out here would still print through `toString` but no
    // longer parse.
    constexpr std::array all = {LLMEffort::low, LLMEffort::medium, LLMEffort::high, LLMEffort::xhigh, LLMEffort::max};
    for (const LLMEffort effort : all) {
        if (toString(effort) == raw) {
            return effort;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
