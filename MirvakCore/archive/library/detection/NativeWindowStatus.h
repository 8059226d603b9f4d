#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// Whether one accessibility scan saw the meeting window.
enum class NativeWindowStatus {
    observed,
    absent,
    unavailable,
};

inline constexpr std::array<NativeWindowStatus, 3> allNativeWindowStatuses{
    NativeWindowStatus::observed, NativeWindowStatus::absent, NativeWindowStatus::unavailable};

// The raw text, equal to the case's name.
std::string_view toString(NativeWindowStatus value);
// The case whose raw text equals the text exactly (case-sensitive); nothing
// otherwise.
std::optional<NativeWindowStatus> parseNativeWindowStatus(std::string_view raw);

void to_json(nlohmann::json& json, NativeWindowStatus value);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<NativeWindowStatus> {
    static NativeWindowStatus decode(const nlohmann::json& value);
};

} // namespace mirvak
