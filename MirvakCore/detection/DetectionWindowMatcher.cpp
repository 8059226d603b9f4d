/*
 * Picks the window to capture for a detection target by narrowing the list to the application,
 * then deciding by window id or by title and frame. Doubt gives no answer rather than a guess, so
 * the caller does not capture the wrong window.
 */
#include "MirvakCore/detection/DetectionWindowMatcher.h"

#include "MirvakCore/detection/DetectionText.h"
#include "MirvakCore/platform/Text.h"

#include <cmath>

namespace mirvak {

namespace {

constexpr double nearFrame = 100;
// A tab that plays sound gets this after its title in Chrome's window title.
constexpr std::string_view audioIndicator = " \U0001F50A";

bool titlesMatch(const CaptureWindowDescriptor& window, const std::string& targetTitle) {
    // Without this, a target with no title would match untitled windows.
    if (targetTitle.empty()) {
        return false;
    }
    const std::string windowKey = DetectionWindowMatcher::titleKey(window.title);
    const std::string targetKey = DetectionWindowMatcher::titleKey(targetTitle);
    if (windowKey == targetKey) {
        return true;
    }
    // "Standup 🔊 - Google Chrome" has the key "standup 🔊", which equals the target key "standup"
    // plus the indicator.
    return window.bundleID == "com.google.Chrome" && windowKey == targetKey + std::string(audioIndicator);
}

} // namespace

double frameDistance(const WindowBounds& a, const WindowBounds& b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.width - b.width) + std::abs(a.height - b.height);
}

std::string DetectionWindowMatcher::titleKey(std::string_view title) {
    std::string key = detectionText::lowercased(text::trimmed(title));
    for (std::string_view suffix : browserTitleSuffixes) {
        // The fixed order matters for stacked suffixes: "X - Brave - Google Chrome" loses both,
        // while "X - Google Chrome - Brave" keeps " - google chrome".
        if (key.ends_with(suffix)) {
            key.erase(key.size() - suffix.size());
        }
    }
    return key;
}

std::optional<std::uint32_t> DetectionWindowMatcher::resolve(const DetectionTarget& target,
                                                             const std::vector<CaptureWindowDescriptor>& windows) {
    if (!target.tabActive) {
        return std::nullopt;
    }
    std::vector<const CaptureWindowDescriptor*> sameApplication;
    for (const CaptureWindowDescriptor& window : windows) {
        if (window.bundleID == target.bundleID && (!target.processID || window.processID == *target.processID)) {
            sameApplication.push_back(&window);
        }
    }
    if (target.windowID) {
        for (const CaptureWindowDescriptor* window : sameApplication) {
            if (window->id == *target.windowID) {
                return window->id;
            }
        }
        // A listed id that is gone does not fall back to titles, which could pick a different
        // window of the same application.
        return std::nullopt;
    }
    std::optional<std::uint32_t> found;
    int matches = 0;
    for (const CaptureWindowDescriptor* window : sameApplication) {
        if (titlesMatch(*window, target.title) &&
            (!target.bounds || frameDistance(window->bounds, *target.bounds) < nearFrame)) {
            found = window->id;
            ++matches;
        }
    }
    // Two windows alike in title and position leave the target undecided.
    return matches == 1 ? found : std::nullopt;
}

} // namespace mirvak
