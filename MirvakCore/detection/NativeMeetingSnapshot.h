#pragma once

#include "MirvakCore/archive/library/manifest/WindowBounds.h"
#include "MirvakCore/detection/NativeControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// One accessibility scan of one window, as the native-meeting observer
// makes it.
struct NativeMeetingSnapshot {
    std::string bundleID; // stored identity of the owning application
    std::int32_t processID = 0;
    // The capturable window that matched, when exactly one did.
    std::optional<std::uint32_t> windowID;
    // The decimal window id when one matched, else the decimal hash of the
    // accessibility element.
    std::string windowToken;
    std::string title;
    std::optional<WindowBounds> bounds;
    std::vector<NativeControl> controls; // enabled or not
    std::vector<std::string> statusTexts;
    std::optional<std::string> documentURL;
    bool complete = true; // the walk was not cut off by its budget
    std::int64_t matchingWindowCount = 0;
    std::int64_t visitedNodes = 0;
    std::vector<std::int32_t> axErrorCodes; // in the order met
    double scanDurationMilliseconds = 0;

    NativeMeetingSnapshot() = default;
    // Without `matchingWindowCount` the count is 1 when `windowID` is known
    // and 0 otherwise.
    NativeMeetingSnapshot(std::string bundleID, std::int32_t processID, std::optional<std::uint32_t> windowID,
                          std::string windowToken, std::string title, std::optional<WindowBounds> bounds,
                          std::vector<NativeControl> controls, std::vector<std::string> statusTexts,
                          std::optional<std::string> documentURL, bool complete,
                          std::optional<std::int64_t> matchingWindowCount, std::int64_t visitedNodes,
                          std::vector<std::int32_t> axErrorCodes, double scanDurationMilliseconds)
        : bundleID(std::move(bundleID)), processID(processID), windowID(windowID), windowToken(std::move(windowToken)),
          title(std::move(title)), bounds(bounds), controls(std::move(controls)), statusTexts(std::move(statusTexts)),
          documentURL(std::move(documentURL)), complete(complete),
          matchingWindowCount(matchingWindowCount.value_or(windowID ? 1 : 0)), visitedNodes(visitedNodes),
          axErrorCodes(std::move(axErrorCodes)), scanDurationMilliseconds(scanDurationMilliseconds) {}

    bool operator==(const NativeMeetingSnapshot&) const = default;
};

} // namespace mirvak
