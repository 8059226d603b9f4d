#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// Whether a running capture of a native meeting window may continue on
// that window although its latest observation does not itself confirm the
// call: `eligible`, or the first condition that failed.
enum class NativeContinuityDecision {
    eligible,          // it may continue
    captureNotRunning, // no capture runs
    paused,            // the occurrence is paused
    noConfirmedWindow, // no native window was confirmed
    evidenceMissing,   // nothing is held for the window's channel
    evidenceStale,     // what is held is older than the freshness limit
    signalNotEligible, // not Zoom, or a signal that cannot carry on
    windowNotVerified, // the scan does not verify one unchanged window
    targetChanged,     // another window
    meetingChanged,    // another meeting or channel
    titleChanged,      // the window title changed
    windowHidden,      // the window is not in front
};

inline constexpr std::array<NativeContinuityDecision, 12> allNativeContinuityDecisions{
    NativeContinuityDecision::eligible, NativeContinuityDecision::captureNotRunning, NativeContinuityDecision::paused, NativeContinuityDecision::noConfirmedWindow, NativeContinuityDecision::evidenceMissing, NativeContinuityDecision::evidenceStale, NativeContinuityDecision::signalNotEligible, NativeContinuityDecision::windowNotVerified, NativeContinuityDecision::targetChanged, NativeContinuityDecision::meetingChanged, NativeContinuityDecision::titleChanged, NativeContinuityDecision::windowHidden};

// The raw text, equal to the case's name.
std::string_view toString(NativeContinuityDecision value);
// The case whose raw text equals the text exactly (case-sensitive); nothing
// otherwise.
std::optional<NativeContinuityDecision> parseNativeContinuityDecision(std::string_view raw);

void to_json(nlohmann::json& json, NativeContinuityDecision value);

// Reading: the raw text; any other value fails the decoding.
template <>
struct json::Decoder<NativeContinuityDecision> {
    static NativeContinuityDecision decode(const nlohmann::json& value);
};

} // namespace mirvak
