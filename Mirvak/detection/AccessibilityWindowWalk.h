#pragma once

#include "Mirvak/detection/NativeWindowWalkResult.h"
#include "Mirvak/platform/AccessibilityElement.h"
#include "MirvakCore/archive/library/manifest/WindowBounds.h"
#include "MirvakCore/detection/CaptureWindowDescriptor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Reading other applications' windows: one attribute at a time while
// keeping the error codes met, a window's frame, a bounded walk of a
// window's tree for the controls and short texts the meeting classifier
// looks at, and the windows that can be captured. Stateless; runs on the
// thread of the elements' backend. Nothing here throws: a failed read is an
// absent value, the empty text or a default, and, where said, a code in
// the error set.
struct AccessibilityWindowWalk {
    using Errors = std::set<std::int32_t>;

    // The walk's roles.
    static const std::vector<std::string>& controlRoles();   // AXButton, AXCheckBox, AXRadioButton, AXPopUpButton
    static const std::vector<std::string>& textRoles();      // AXStaticText, AXHeading
    static const std::vector<std::string>& containerRoles(); // whose children must be readable
    static constexpr std::int64_t labelLimit = 240;          // characters of a label kept
    static constexpr std::int64_t statusTextLimit = 239;     // longest status text collected
    // Elements of the work list read ahead together.
    static constexpr std::size_t readAheadCount = 256;

    // The raw value, or nothing. A failed read is recorded, except
    // `noValue` and `attributeUnsupported` of an attribute not required;
    // a required attribute without a value records `noValue`.
    static std::optional<AccessibilityValue> copyAXValue(const AccessibilityElement& element,
                                                         std::string_view attribute, bool required, Errors& errors);
    // The text through copyAXValue, trimmed; the empty text for nothing or
    // a value of another type (which records nothing).
    static std::string axString(const AccessibilityElement& element, std::string_view attribute, bool required,
                                Errors& errors);
    // The text, trimmed, or the empty text; records nothing.
    static std::string plainAXString(const AccessibilityElement& element, std::string_view attribute);
    // Position and size, both present and of their types; else nothing.
    static std::optional<WindowBounds> axFrame(const AccessibilityElement& element);

    // Breadth-first from `root`, each element (by hash) once. Stops before
    // an element when the work list is done, `maxNodes` positions were
    // taken (skipped duplicates count) or `clock` (seconds) reached the
    // start plus `budget`; at most `maxQueued` elements are ever queued.
    // `clock` is the host uptime when empty.
    static NativeWindowWalkResult walkAXTree(const AccessibilityElementRef& root, std::int64_t maxNodes,
                                             std::int64_t maxQueued, double budget,
                                             const std::function<double()>& clock = {});

    // A window of the window list that can be captured: it has a process
    // and an application class and is wider and taller than 100 pixels.
    static std::optional<CaptureWindowDescriptor> capturableWindow(const CaptureWindowDescriptor& window);
    // Every such window of every process, shown or not, in the X server's
    // order; empty when the list is unavailable.
    static std::vector<CaptureWindowDescriptor> capturableWindows();
    static std::vector<CaptureWindowDescriptor> capturableWindows(const std::vector<CaptureWindowDescriptor>& all);
};

} // namespace mirvak
