#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mirvak {

class AccessibilityElement;
using AccessibilityElementRef = std::shared_ptr<const AccessibilityElement>;

// The error codes of accessibility reads. The values are those detection
// stores in its diagnostics and journal lines, whatever the backend.
namespace axerror {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t failure = -25200;              // anything else
inline constexpr std::int32_t invalidElement = -25202;       // unknown object or service
inline constexpr std::int32_t cannotComplete = -25204;       // timeout, no reply
inline constexpr std::int32_t attributeUnsupported = -25205; // missing interface
inline constexpr std::int32_t noValue = -25212;
} // namespace axerror

// A point or a size in screen pixels, as the position and size attributes
// give them.
struct AccessibilityPoint {
    double x = 0;
    double y = 0;
    bool operator==(const AccessibilityPoint&) const = default;
};
struct AccessibilitySize {
    double width = 0;
    double height = 0;
    bool operator==(const AccessibilitySize&) const = default;
};

// What an attribute holds. `std::monostate` is a value of a type no reader
// here understands.
using AccessibilityValue = std::variant<std::monostate, std::string, bool, std::vector<AccessibilityElementRef>,
                                        AccessibilityPoint, AccessibilitySize>;

// One element of another application's accessibility tree, read one named
// attribute at a time. The names are those detection reads:
//   "AXRole"        the role ("AXButton", "AXStaticText", "AXGroup" …)
//   "AXTitle", "AXDescription", "AXHelp", "AXIdentifier", "AXValue"  texts
//   "AXEnabled"     Boolean
//   "AXChildren"    elements; "AXWindows" (of an application) elements
//   "AXPosition"    point; "AXSize" size
//   "AXDocument"    text (the URL of the page a browser window shows)
// A backend that has no such attribute answers `attributeUnsupported`.
//
// Threads: an element is read on the thread its backend belongs to.
class AccessibilityElement {
public:
    struct Read {
        std::int32_t error = axerror::success;
        // Absent on error, and on success without a value.
        std::optional<AccessibilityValue> value;
    };

    virtual ~AccessibilityElement() = default;
    virtual Read attribute(std::string_view name) const = 0;
    // Equal for two handles of the same element, and stable while it lives.
    virtual std::size_t hash() const = 0;
    // A hint that these elements (this one among them) are about to be
    // read, so that a backend whose reads are round trips to another
    // process can ask for them together. What is read stays the same.
    virtual void readAhead(const std::vector<AccessibilityElementRef>& elements) const { (void)elements; }
};

} // namespace mirvak
