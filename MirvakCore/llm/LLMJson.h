#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Lenient readers of members of a provider's JSON answer. A missing member
// and a member of another JSON type are treated alike; nothing here throws.
namespace mirvak::llmjson {

std::optional<std::string> string(std::string_view key, const nlohmann::json& object);
// A pointer into `object`, valid while it lives.
const nlohmann::json* object(std::string_view key, const nlohmann::json& object);
// Any JSON number, cut toward zero to a signed 64-bit integer (3.9 gives
// 3); a number out of that range counts as absent.
std::optional<std::int64_t> integer(std::string_view key, const nlohmann::json& object);
// The elements of an array of objects; an empty list for anything else
// (an array holding one non-object included).
std::vector<const nlohmann::json*> objects(std::string_view key, const nlohmann::json& object);

// Parses a provider's answer; nothing when the bytes are not JSON or not a
// JSON object.
std::optional<nlohmann::json> parseObject(std::string_view bytes);

} // namespace mirvak::llmjson
