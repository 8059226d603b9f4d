#pragma once

#include "MirvakCore/platform/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace mirvak::json {

// The enumeration stored under `key` as its raw text, read by `parse`; a
// missing key, a value that is not text or a text `parse` does not know
// is a decoding error at `key` (an unknown raw value is never a default).
template <class T>
T requiredRawValue(const nlohmann::json& object, std::string_view key,
                   std::optional<T> (*parse)(std::string_view)) {
    const auto raw = required<std::string>(object, key);
    const auto value = parse(raw);
    if (!value) {
        throw DecodingError("Cannot initialize from invalid value " + raw, {std::string(key)});
    }
    return *value;
}

} // namespace mirvak::json
