#include "MirvakCore/detection/BrowserPacket.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

constexpr const char* unsupportedProtocol = "Unsupported browser protocol";
constexpr const char* malformedObservation = "Malformed, stale or unsupported meeting observation";

constexpr std::size_t meetingIDLimit = 200;
constexpr std::size_t textLimit = 1000;
constexpr double freshnessLimit = 65.0;
constexpr double dimensionLimit = 32768;
constexpr std::array<std::string_view, 3> adapterVersions{"2.0.0", "2.1.0", "2.1.1"};

bool isKnownAdapter(const std::string& adapter, MeetingProvider provider) {
    const std::string prefix = std::string(toString(provider)) + "-dom/";
    if (adapter.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string_view version = std::string_view(adapter).substr(prefix.size());
    for (std::string_view known : adapterVersions) {
        if (version == known) {
            return true;
        }
    }
    return false;
}

bool isFresh(double observedAtMilliseconds, Date now) {
    return std::isfinite(observedAtMilliseconds) &&
           std::abs(now.secondsSince1970 - observedAtMilliseconds / 1000) < freshnessLimit;
}

bool isDimension(double value) {
    return value > 0 && value < dimensionLimit;
}

bool hasUsableBounds(const WindowBounds& bounds) {
    return std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
           std::isfinite(bounds.height) && isDimension(bounds.width) && isDimension(bounds.height);
}

} // namespace

MeetingEvidence BrowserPacket::validated(std::string_view browser, Date now) const {
    const std::optional<std::string> bundleID = BrowserIdentity::bundleID(browser);
    if (schemaVersion != 1 || !bundleID) {
        throw DetectionInputError::invalid(unsupportedProtocol);
    }
    const bool acceptable = Uuid::parse(profileID) && tabID >= 0 && browserWindowID >= 0 && !meetingID.empty() &&
                            meetingID.size() <= meetingIDLimit && title.size() <= textLimit &&
                            reason.size() <= textLimit && isKnownAdapter(adapter, provider) &&
                            isFresh(observedAtMilliseconds, now) && hasUsableBounds(bounds) &&
                            !containsControlCharacters(meetingID);
    if (!acceptable) {
        throw DetectionInputError::invalid(malformedObservation);
    }

    DetectionTarget target;
    target.bundleID = *bundleID;
    target.browserWindowID = browserWindowID;
    target.title = title;
    target.bounds = bounds;
    target.tabActive = tabActive;
    // The profile id as received: the channel names the tab the way the
    // extension does.
    return MeetingEvidence("browser:" + std::string(browser) + ":" + profileID + ":" + std::to_string(tabID),
                           provider, meetingID, signal, title, adapter, reason, std::move(target),
                           Date{observedAtMilliseconds / 1000});
}

BrowserPacket BrowserPacket::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    BrowserPacket packet;
    packet.schemaVersion = json::required<std::int64_t>(json, "schemaVersion");
    packet.profileID = json::required<std::string>(json, "profileID");
    packet.tabID = json::required<std::int64_t>(json, "tabID");
    packet.browserWindowID = json::required<std::int64_t>(json, "browserWindowID");
    packet.provider = json::required<MeetingProvider>(json, "provider");
    packet.meetingID = json::required<std::string>(json, "meetingID");
    packet.signal = json::required<MeetingSignal>(json, "signal");
    packet.title = json::required<std::string>(json, "title");
    packet.adapter = json::required<std::string>(json, "adapter");
    packet.reason = json::required<std::string>(json, "reason");
    packet.tabActive = json::required<bool>(json, "tabActive");
    packet.bounds = json::required<WindowBounds>(json, "bounds");
    packet.observedAtMilliseconds = json::required<double>(json, "observedAtMilliseconds");
    return packet;
}

void to_json(nlohmann::json& json, const BrowserPacket& packet) {
    json = nlohmann::json::object();
    json["schemaVersion"] = packet.schemaVersion;
    json["profileID"] = packet.profileID;
    json["tabID"] = packet.tabID;
    json["browserWindowID"] = packet.browserWindowID;
    json["provider"] = packet.provider;
    json["meetingID"] = packet.meetingID;
    json["signal"] = packet.signal;
    json["title"] = packet.title;
    json["adapter"] = packet.adapter;
    json["reason"] = packet.reason;
    json["tabActive"] = packet.tabActive;
    json["bounds"] = packet.bounds;
    json["observedAtMilliseconds"] = packet.observedAtMilliseconds;
}

bool isValidExtensionVersion(std::string_view version) {
    constexpr std::size_t byteLimit = 23;
    constexpr std::size_t componentLimit = 4;
    if (version.size() > byteLimit) {
        return false;
    }
    std::size_t components = 0;
    for (;;) {
        const std::size_t dot = version.find('.');
        const std::string_view component = version.substr(0, dot);
        if (++components > componentLimit || component.empty()) {
            return false;
        }
        long value = 0;
        for (char c : component) {
            if (c < '0' || c > '9') {
                return false;
            }
            // At most 23 digits: clamp rather than overflow.
            value = std::min(value * 10 + (c - '0'), 65536L);
        }
        if (value > 65535) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        version.remove_prefix(dot + 1);
    }
}

bool containsControlCharacters(std::string_view text) {
    for (char32_t c : text::codePoints(text)) {
        if (text::isControl(c)) {
            return true;
        }
    }
    return false;
}

} // namespace mirvak
