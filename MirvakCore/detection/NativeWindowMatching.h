#pragma once

#include "MirvakCore/archive/library/manifest/WindowBounds.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Which capturable windows may be the accessibility window of a process.
struct NativeWindowMatching {
    // Frames nearer than this (summed |dx|+|dy|+|dw|+|dh|) match.
    static constexpr double nearFrame = 24;

    // The candidates, in list order:
    // - none without a frame;
    // - the process's windows whose frame is near; without any, the
    //   process's window bound before (`previousWindowID`);
    // - among two or more near windows, the one whose title key the given
    //   title equals or continues with " - " or " — ", when exactly one
    //   does; otherwise all near windows.
    static std::vector<CaptureWindowDescriptor> candidates(const std::vector<CaptureWindowDescriptor>& windows,
                                                           std::int32_t processID,
                                                           const std::optional<WindowBounds>& bounds,
                                                           std::string_view title,
                                                           std::optional<std::uint32_t> previousWindowID);

    // Lower case and trimmed, with every " 🔊" (the audio indicator) removed.
    static std::string titleKey(std::string_view title);
};

} // namespace mirvak
