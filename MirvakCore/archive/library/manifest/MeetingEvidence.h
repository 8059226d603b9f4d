#pragma once

#include "MirvakCore/archive/library/detection/DetectionTarget.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/manifest/MeetingSignal.h"
#include "MirvakCore/archive/library/detection/NativeDetectionDiagnostics.h"
#include "MirvakCore/platform/Date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The bundle identifiers of the browsers whose meeting tabs are observed
// (exact, case-sensitive). Evidence whose target belongs to one of them is
// browser-hosted; the window classifier recognises browsers by the same
// list.
inline constexpr std::array<std::string_view, 7> meetingBrowserBundleIDs{
    "com.google.Chrome",     "com.google.Chrome.beta", "com.google.Chrome.canary", "com.google.Chrome.dev",
    "com.microsoft.edgemac", "com.brave.Browser",      "org.chromium.Chromium"};

// One observation of a meeting: by the browser extension (one tab), by an
// accessibility scan of a meeting window, or by the reconciliation of a
// window that vanished. It is stored as it stands in the detection inbox,
// the detection journal and, through the detection metadata, in the
// manifest of every recording the detector started.
//
// A plain value; equality compares every field exactly (dates by instant).
// Stored documents keep dates to the whole second, so evidence observed at
// a fraction of a second does not compare equal to itself read back.
struct MeetingEvidence {
    std::int64_t schemaVersion = 1;
    // The observation channel ("browser:…" for one tab, "native:…" for one
    // window); also the evidence's identity.
    std::string channelID;
    MeetingProvider provider = MeetingProvider::meet;
    std::string meetingID; // the provider's key of the meeting, as reported
    MeetingSignal signal = MeetingSignal::candidate;
    std::string title;
    std::string adapter; // "<provider>-dom/<version>" or "<provider>-ax/<version>"
    std::string reason;  // why the source gave this signal, for people
    Date observedAt;
    DetectionTarget target;
    std::optional<bool> microphoneActive; // absent: the source did not say
    std::optional<bool> outputActive;     // absent: the source did not say
    std::optional<NativeDetectionDiagnostics> nativeDiagnostics; // accessibility evidence only

    MeetingEvidence() = default;
    // Evidence of the current layout (schema version 1) without scan facts;
    // the accessibility producer adds `nativeDiagnostics` afterwards.
    MeetingEvidence(std::string channelID, MeetingProvider provider, std::string meetingID, MeetingSignal signal,
                    std::string title, std::string adapter, std::string reason, DetectionTarget target,
                    Date observedAt, std::optional<bool> microphoneActive = std::nullopt,
                    std::optional<bool> outputActive = std::nullopt);

    const std::string& id() const { return channelID; }

    // Provider raw text, ":", meeting id ("meet:abc-defg-hij"). Two pieces
    // of evidence concern the same meeting exactly when their keys are
    // equal.
    std::string meetingKey() const;
    // The target belongs to one of `meetingBrowserBundleIDs`.
    bool browserHosted() const;
    // Observed by the browser extension: its adapter names hold "-dom/".
    bool fromExtension() const;
    // How sure the signal is, 0…1: joined and left 0.98, reconnecting 0.8,
    // a candidate 0.65 while its application plays audio (0.35 otherwise),
    // absent and unavailable 0.
    double confidence() const;

    // Strict: every field but the three optional ones is required, with its
    // JSON type; a provider or signal that is not a raw value fails. The
    // schema version is not checked. Errors name the key path.
    static MeetingEvidence fromJSON(const nlohmann::json& json);

    bool operator==(const MeetingEvidence&) const = default;
};

// Dates as ISO 8601 UTC text with whole seconds; absent optionals left out.
void to_json(nlohmann::json& json, const MeetingEvidence& evidence);

} // namespace mirvak
