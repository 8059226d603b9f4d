#pragma once

#include "MirvakCore/archive/library/detection/NativeWindowStatus.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// What one accessibility scan found about a native meeting window. Only
// accessibility evidence carries it.
struct NativeDetectionDiagnostics {
    NativeWindowStatus windowStatus = NativeWindowStatus::observed;
    std::int64_t matchingWindowCount = 0; // capturable windows matching the meeting window
    bool scanComplete = false;            // the walk finished instead of being cut short
    std::int64_t visitedNodes = 0;
    std::int64_t controlCount = 0;
    bool leaveControl = false;  // a leave or hang-up control
    bool mediaControl = false;  // microphone, camera or participant controls
    bool lobbyControl = false;  // a join or ask-to-join control
    bool reconnecting = false;  // a reconnecting message
    bool ended = false;         // a "left" or "meeting ended" message
    // Error codes met during the scan; producers keep them in ascending
    // order, duplicates included.
    std::vector<std::int32_t> axErrorCodes;
    double scanDurationMilliseconds = 0;
    // Set only by window reconciliation: the window is still listed but its
    // capture mapping is unavailable or changed.
    std::optional<bool> captureMappingChanged;

    // Whether the scan verifies one unchanged window in the call: observed,
    // exactly one matching window, mapping not changed, and no lobby,
    // reconnecting or ended message. The other facts are not considered.
    bool supportsExistingWindow() const;

    // Equal in every field but the scan's duration; false against nothing.
    bool hasSameState(const std::optional<NativeDetectionDiagnostics>& other) const;

    // Strict: every field but `captureMappingChanged` is required.
    static NativeDetectionDiagnostics fromJSON(const nlohmann::json& json);

    bool operator==(const NativeDetectionDiagnostics&) const = default;
};

void to_json(nlohmann::json& json, const NativeDetectionDiagnostics& diagnostics);

} // namespace mirvak
