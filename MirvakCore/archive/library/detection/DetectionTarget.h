#pragma once

#include "MirvakCore/archive/library/manifest/WindowBounds.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The window or browser tab a piece of meeting evidence points at.
// Browser-extension evidence leaves `processID` and `windowID` out and
// fills `browserWindowID`, `bounds` and `tabActive` from the extension;
// accessibility evidence of a native application fills `processID` (and
// `windowID` when known) and is always `tabActive`.
struct DetectionTarget {
    std::string bundleID; // the application owning the window
    std::optional<std::int32_t> processID;
    std::optional<std::uint32_t> windowID;        // window-server number
    std::optional<std::int64_t> browserWindowID;  // the browser's own window id
    std::string title;                            // window or tab title
    std::optional<WindowBounds> bounds;
    bool tabActive = false; // the meeting tab is the selected tab of its window

    // "bundle:process:window:browserWindow", each absent number as 0:
    // "us.zoom.xos:4321:88:0", "com.google.Chrome:0:0:7".
    std::string identity() const;

    // Whether the two targets probably show the same window: equal
    // identities; otherwise the same bundle, no id present on both sides
    // that differs, both frames known and the summed absolute differences
    // of x, y, width and height below 100 points. Titles and `tabActive`
    // play no part.
    bool likelySameWindow(const DetectionTarget& other) const;

    // Strict: `bundleID`, `title` and `tabActive` are required; a missing or
    // null optional key is absent.
    static DetectionTarget fromJSON(const nlohmann::json& json);

    bool operator==(const DetectionTarget&) const = default;
};

void to_json(nlohmann::json& json, const DetectionTarget& target);

} // namespace mirvak
