#pragma once

#include "MirvakCore/archive/library/detection/DetectionTarget.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Finds the one capturable window that shows a detection target.
struct DetectionWindowMatcher {
    // What browsers append to a tab's title in their window title, lower
    // case, removed in this order (each at most once) before titles are
    // compared.
    static constexpr std::array<std::string_view, 8> browserTitleSuffixes{
        " - google chrome", " — google chrome", " - microsoft edge", " — microsoft edge",
        " - brave", " — brave", " - chromium", " — chromium"};

    // The window of the target, or nothing when it cannot be told:
    // 1. nothing for a tab in the background;
    // 2. only windows of the target's application (and process, when
    //    known) count;
    // 3. a known window id decides alone: listed or nothing;
    // 4. otherwise a window matches when its title key equals the target's
    //    (a Chrome window's also when it carries the audio indicator " 🔊"
    //    after the tab title) and, when the target has a frame, the frames
    //    differ by less than 100 in summed |dx|+|dy|+|dw|+|dh|;
    // 5. exactly one match is the answer.
    static std::optional<std::uint32_t> resolve(const DetectionTarget& target,
                                                const std::vector<CaptureWindowDescriptor>& windows);

    // Trimmed, lower case, browser suffixes removed.
    static std::string titleKey(std::string_view title);
};

// |dx| + |dy| + |dw| + |dh|.
double frameDistance(const WindowBounds& a, const WindowBounds& b);

} // namespace mirvak
