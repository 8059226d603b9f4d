#include "MirvakCore/archive/library/detection/DetectionTarget.h"

#include "MirvakCore/platform/Json.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// The frames of two windows closer than this (summed over the four
// numbers) count as one window that moved or resized a little.
constexpr double sameWindowDistance = 100;

template <class T>
bool conflicts(const std::optional<T>& a, const std::optional<T>& b) {
    return a && b && *a != *b;
}

} // namespace

std::string DetectionTarget::identity() const {
    return bundleID + ":" + std::to_string(processID.value_or(0)) + ":" + std::to_string(windowID.value_or(0)) + ":" +
           std::to_string(browserWindowID.value_or(0));
}

bool DetectionTarget::likelySameWindow(const DetectionTarget& other) const {
    if (identity() == other.identity()) {
        return true;
    }
    if (bundleID != other.bundleID) {
        return false;
    }
    if (conflicts(processID, other.processID) || conflicts(windowID, other.windowID) ||
        conflicts(browserWindowID, other.browserWindowID)) {
        return false;
    }
    if (!bounds || !other.bounds) {
        return false;
    }
    const double distance = std::abs(bounds->x - other.bounds->x) + std::abs(bounds->y - other.bounds->y) +
                            std::abs(bounds->width - other.bounds->width) +
                            std::abs(bounds->height - other.bounds->height);
    return distance < sameWindowDistance;
}

DetectionTarget DetectionTarget::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    DetectionTarget target;
    target.bundleID = json::required<std::string>(json, "bundleID");
    target.processID = json::optional<std::int32_t>(json, "processID");
    target.windowID = json::optional<std::uint32_t>(json, "windowID");
    target.browserWindowID = json::optional<std::int64_t>(json, "browserWindowID");
    target.title = json::required<std::string>(json, "title");
    target.bounds = json::optional<WindowBounds>(json, "bounds");
    target.tabActive = json::required<bool>(json, "tabActive");
    return target;
}

void to_json(nlohmann::json& json, const DetectionTarget& target) {
    json = nlohmann::json::object();
    json["bundleID"] = target.bundleID;
    json::setOptional(json, "processID", target.processID);
    json::setOptional(json, "windowID", target.windowID);
    json::setOptional(json, "browserWindowID", target.browserWindowID);
    json["title"] = target.title;
    json::setOptional(json, "bounds", target.bounds);
    json["tabActive"] = target.tabActive;
}

} // namespace mirvak
