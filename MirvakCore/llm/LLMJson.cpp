/*
 * Looks up members of a JSON answer and reports an absent or unsuitable one as an empty result.
 * The typed readers share `member` for the lookup and then test the value's type before reading
 * it, since nlohmann's `get` throws on a mismatch. `parseObject` produces a top-level object they
 * can start from.
 */
#include "MirvakCore/llm/LLMJson.h"

#include <cmath>

namespace mirvak::llmjson {

namespace {

const nlohmann::json* member(std::string_view key, const nlohmann::json& object) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::optional<std::string> string(std::string_view key, const nlohmann::json& object) {
    const auto* value = member(key, object);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

const nlohmann::json* object(std::string_view key, const nlohmann::json& object) {
    const auto* value = member(key, object);
    return value != nullptr && value->is_object() ? value : nullptr;
}

std::optional<std::int64_t> integer(std::string_view key, const nlohmann::json& object) {
    const auto* value = member(key, object);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Tested first because nlohmann also reports unsigned numbers as integers: 9223372036854775808
    // would otherwise reach the signed branch and wrap to a negative value.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (!std::in_range<std::int64_t>(number)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        // 2^63 itself does not fit.
        if (!std::isfinite(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::vector<const nlohmann::json*> objects(std::string_view key, const nlohmann::json& object) {
    const auto* value = member(key, object);
    std::vector<const nlohmann::json*> result;
    if (value == nullptr || !value->is_array()) {
        return result;
    }
    for (const auto& element : *value) {
        if (!element.is_object()) {
            // Drops the elements already collected: `[{}, 3]` gives an empty list, not one object.
            return {};
        }
        result.push_back(&element);
    }
    return result;
}

std::optional<nlohmann::json> parseObject(std::string_view bytes) {
    // The `false` turns off parse exceptions; malformed input then yields a discarded value.
    auto value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

} // namespace mirvak::llmjson
