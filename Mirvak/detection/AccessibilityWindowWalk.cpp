#include "Mirvak/detection/AccessibilityWindowWalk.h"

#include "Mirvak/platform/CaptureWindowList.h"
#include "MirvakCore/archive/transcripts/CharacterBoundaries.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace mirvak {
namespace {

bool among(const std::vector<std::string>& roles, std::string_view role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// The first `limit` user-perceived characters.
std::string firstCharacters(const std::string& text, std::int64_t limit) {
    if (static_cast<std::int64_t>(text.size()) <= limit) {
        return text; // no more bytes than characters asked for
    }
    const std::vector<std::size_t> boundaries = characterBoundaries(text);
    if (static_cast<std::int64_t>(boundaries.size()) - 1 <= limit) {
        return text;
    }
    return text.substr(0, boundaries[static_cast<std::size_t>(limit)]);
}

// The enabled state: a Boolean as given; true for anything else, and a
// read that failed otherwise than "no such value" is recorded.
bool enabledState(const AccessibilityElement& element, AccessibilityWindowWalk::Errors& errors) {
    const AccessibilityElement::Read read = element.attribute("AXEnabled");
    if (read.error != axerror::success) {
        if (read.error != axerror::noValue && read.error != axerror::attributeUnsupported) {
            errors.insert(read.error);
        }
        return true;
    }
    if (read.value && std::holds_alternative<bool>(*read.value)) {
        return std::get<bool>(*read.value);
    }
    return true;
}

} // namespace

const std::vector<std::string>& AccessibilityWindowWalk::controlRoles() {
    static const std::vector<std::string> roles{"AXButton", "AXCheckBox", "AXRadioButton", "AXPopUpButton"};
    return roles;
}

const std::vector<std::string>& AccessibilityWindowWalk::textRoles() {
    static const std::vector<std::string> roles{"AXStaticText", "AXHeading"};
    return roles;
}

const std::vector<std::string>& AccessibilityWindowWalk::containerRoles() {
    static const std::vector<std::string> roles{"AXWindow", "AXGroup", "AXScrollArea", "AXSplitGroup",
                                                "AXTabGroup", "AXToolbar", "AXWebArea"};
    return roles;
}

std::optional<AccessibilityValue> AccessibilityWindowWalk::copyAXValue(const AccessibilityElement& element,
                                                                       std::string_view attribute, bool required,
                                                                       Errors& errors) {
    AccessibilityElement::Read read = element.attribute(attribute);
    if (read.error != axerror::success) {
        if (!required && (read.error == axerror::noValue || read.error == axerror::attributeUnsupported)) {
            return std::nullopt;
        }
        errors.insert(read.error);
        return std::nullopt;
    }
    if (!read.value) {
        if (required) {
            errors.insert(axerror::noValue);
        }
        return std::nullopt;
    }
    return std::move(read.value);
}

std::string AccessibilityWindowWalk::axString(const AccessibilityElement& element, std::string_view attribute,
                                              bool required, Errors& errors) {
    const std::optional<AccessibilityValue> value = copyAXValue(element, attribute, required, errors);
    if (value && std::holds_alternative<std::string>(*value)) {
        return text::trimmed(std::get<std::string>(*value));
    }
    return {};
}

std::string AccessibilityWindowWalk::plainAXString(const AccessibilityElement& element, std::string_view attribute) {
    const AccessibilityElement::Read read = element.attribute(attribute);
    if (read.error != axerror::success || !read.value || !std::holds_alternative<std::string>(*read.value)) {
        return {};
    }
    return text::trimmed(std::get<std::string>(*read.value));
}

std::optional<WindowBounds> AccessibilityWindowWalk::axFrame(const AccessibilityElement& element) {
    const AccessibilityElement::Read position = element.attribute("AXPosition");
    if (position.error != axerror::success || !position.value ||
        !std::holds_alternative<AccessibilityPoint>(*position.value)) {
        return std::nullopt;
    }
    const AccessibilityElement::Read size = element.attribute("AXSize");
    if (size.error != axerror::success || !size.value || !std::holds_alternative<AccessibilitySize>(*size.value)) {
        return std::nullopt;
    }
    const auto& point = std::get<AccessibilityPoint>(*position.value);
    const auto& extent = std::get<AccessibilitySize>(*size.value);
    return WindowBounds{point.x, point.y, extent.width, extent.height};
}

NativeWindowWalkResult AccessibilityWindowWalk::walkAXTree(const AccessibilityElementRef& root, std::int64_t maxNodes,
                                                           std::int64_t maxQueued, double budget,
                                                           const std::function<double()>& clock) {
    const std::function<double()> now = clock ? clock : std::function<double()>(&hostUptime);
    NativeWindowWalkResult result;
    std::vector<AccessibilityElementRef> work{root};
    std::unordered_set<std::size_t> visited;
    Errors errors;
    bool truncated = false;
    std::size_t index = 0;
    const double start = now();
    const double deadline = start + budget;

    // How far the elements have been read ahead.
    std::size_t readUpTo = 0;
    while (index < work.size() && static_cast<std::int64_t>(index) < maxNodes && now() < deadline) {
        const bool isRoot = index == 0;
        if (index >= readUpTo && work[index]) {
            readUpTo = std::min({work.size(), index + readAheadCount, static_cast<std::size_t>(maxNodes)});
            work[index]->readAhead(std::vector<AccessibilityElementRef>(
                work.begin() + static_cast<std::ptrdiff_t>(index), work.begin() + static_cast<std::ptrdiff_t>(readUpTo)));
        }
        const AccessibilityElementRef element = work[index];
        ++index;
        if (!element || !visited.insert(element->hash()).second) {
            continue;
        }

        std::string role;
        if (const auto value = copyAXValue(*element, "AXRole", true, errors);
            value && std::holds_alternative<std::string>(*value)) {
            role = text::trimmed(std::get<std::string>(*value));
        }
        if (role.empty()) {
            errors.insert(axerror::noValue);
        }

        if (among(controlRoles(), role)) {
            std::string label = axString(*element, "AXTitle", false, errors);
            if (label.empty()) {
                label = axString(*element, "AXDescription", false, errors);
            }
            if (label.empty()) {
                label = axString(*element, "AXHelp", false, errors);
            }
            NativeControl control;
            control.label = firstCharacters(label, labelLimit);
            control.identifier = axString(*element, "AXIdentifier", false, errors);
            control.enabled = enabledState(*element, errors);
            result.controls.push_back(std::move(control));
        } else if (among(textRoles(), role)) {
            std::string value = axString(*element, "AXValue", false, errors);
            if (text::characterCount(value) <= statusTextLimit) {
                result.statusTexts.push_back(std::move(value));
            }
        }

        const bool required = isRoot || among(containerRoles(), role);
        const std::optional<AccessibilityValue> children = copyAXValue(*element, "AXChildren", required, errors);
        if (!children) {
            continue;
        }
        if (!std::holds_alternative<std::vector<AccessibilityElementRef>>(*children)) {
            errors.insert(axerror::failure);
            continue;
        }
        const auto& list = std::get<std::vector<AccessibilityElementRef>>(*children);
        const std::int64_t room = std::max<std::int64_t>(0, maxQueued - static_cast<std::int64_t>(work.size()));
        if (room < static_cast<std::int64_t>(list.size())) {
            truncated = true;
        }
        const auto taken = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(list.size())));
        work.insert(work.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(taken));
    }

    result.complete = !truncated && index >= work.size() && errors.empty();
    result.visitedNodes = static_cast<std::int64_t>(visited.size());
    result.axErrorCodes.assign(errors.begin(), errors.end());
    result.scanDurationMilliseconds = (now() - start) * 1000;
    return result;
}

std::optional<CaptureWindowDescriptor> AccessibilityWindowWalk::capturableWindow(const CaptureWindowDescriptor& window) {
    if (window.processID <= 0 || window.bundleID.empty() || !(window.bounds.width > 100) ||
        !(window.bounds.height > 100)) {
        return std::nullopt;
    }
    return window;
}

std::vector<CaptureWindowDescriptor>
AccessibilityWindowWalk::capturableWindows(const std::vector<CaptureWindowDescriptor>& all) {
    std::vector<CaptureWindowDescriptor> result;
    for (const CaptureWindowDescriptor& window : all) {
        if (auto kept = capturableWindow(window)) {
            result.push_back(std::move(*kept));
        }
    }
    return result;
}

std::vector<CaptureWindowDescriptor> AccessibilityWindowWalk::capturableWindows() {
    try {
        return capturableWindows(CaptureWindowList::all());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace mirvak
