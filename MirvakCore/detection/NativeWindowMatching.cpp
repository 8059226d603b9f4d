#include "MirvakCore/detection/NativeWindowMatching.h"

#include "MirvakCore/detection/DetectionText.h"
#include "MirvakCore/detection/DetectionWindowMatcher.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

namespace {

constexpr std::string_view audioIndicator = " \U0001F50A";

bool titlePasses(const std::string& windowKey, const std::string& givenKey) {
    if (windowKey.empty()) {
        return false;
    }
    return givenKey == windowKey || givenKey.starts_with(windowKey + " - ") ||
           givenKey.starts_with(windowKey + " — ");
}

} // namespace

std::string NativeWindowMatching::titleKey(std::string_view title) {
    std::string text(title);
    for (std::size_t at = text.find(audioIndicator); at != std::string::npos; at = text.find(audioIndicator, at)) {
        text.erase(at, audioIndicator.size());
    }
    return detectionText::lowercased(text::trimmed(text));
}

std::vector<CaptureWindowDescriptor> NativeWindowMatching::candidates(
    const std::vector<CaptureWindowDescriptor>& windows, std::int32_t processID,
    const std::optional<WindowBounds>& bounds, std::string_view title, std::optional<std::uint32_t> previousWindowID) {
    if (!bounds) {
        return {};
    }
    std::vector<CaptureWindowDescriptor> near;
    for (const CaptureWindowDescriptor& window : windows) {
        if (window.processID == processID && frameDistance(window.bounds, *bounds) < nearFrame) {
            near.push_back(window);
        }
    }
    if (near.empty() && previousWindowID) {
        std::vector<CaptureWindowDescriptor> previous;
        for (const CaptureWindowDescriptor& window : windows) {
            if (window.processID == processID && window.id == *previousWindowID) {
                previous.push_back(window);
            }
        }
        return previous;
    }
    if (near.size() < 2) {
        return near;
    }
    const std::string givenKey = titleKey(title);
    std::vector<CaptureWindowDescriptor> passing;
    for (const CaptureWindowDescriptor& window : near) {
        if (titlePasses(titleKey(window.title), givenKey)) {
            passing.push_back(window);
        }
    }
    return passing.size() == 1 ? passing : near;
}

} // namespace mirvak
