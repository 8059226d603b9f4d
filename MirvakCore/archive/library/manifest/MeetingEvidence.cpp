/*
 * Derives what can be told from one observation and converts the observation to and from JSON. The
 * meeting key, the browser and extension tests and the confidence are worked out from the fields
 * on each call and are not written out, so they follow any change to a field. The reader and the
 * writer at the end mirror each other key by key; a field added to one has to be added to the
 * other.
 */
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"

#include "MirvakCore/platform/Json.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

MeetingEvidence::MeetingEvidence(std::string channelID, MeetingProvider provider, std::string meetingID,
                                 MeetingSignal signal, std::string title, std::string adapter, std::string reason,
                                 DetectionTarget target, Date observedAt, std::optional<bool> microphoneActive,
                                 std::optional<bool> outputActive)
    : channelID(std::move(channelID)), provider(provider), meetingID(std::move(meetingID)), signal(signal),
      title(std::move(title)), adapter(std::move(adapter)), reason(std::move(reason)), observedAt(observedAt),
      target(std::move(target)), microphoneActive(microphoneActive), outputActive(outputActive) {}

// The provider in front keeps equal meeting ids of two services apart. The id is used as it
// stands, so two spellings that differ only in case give two keys.
std::string MeetingEvidence::meetingKey() const {
    return std::string(toString(provider)) + ":" + meetingID;
}

// Whole identifiers are compared, not prefixes: "com.google.Chrome.beta" matches only because the
// list holds it too.
bool MeetingEvidence::browserHosted() const {
    return std::find(meetingBrowserBundleIDs.begin(), meetingBrowserBundleIDs.end(), target.bundleID) !=
           meetingBrowserBundleIDs.end();
}

// Provider and version play no part: "meet-dom/2" matches, "meet-ax/2" does not.
bool MeetingEvidence::fromExtension() const {
    return adapter.find("-dom/") != std::string::npos;
}

double MeetingEvidence::confidence() const {
    switch (signal) {
    // An absent outputActive is not equal to true, so a source that did not say scores 0.35, the
    // same as silence.
    case MeetingSignal::candidate:
        // A page or window without in-call controls is more likely a call
        // when its application is playing sound.
        return outputActive == true ? 0.65 : 0.35;
    // Leaving scores as high as joining because the number rates the observation, not the chance
    // that a call is running.
    case MeetingSignal::joined:
    case MeetingSignal::left:
        return 0.98;
    case MeetingSignal::reconnecting:
        return 0.8;
    case MeetingSignal::absent:
    case MeetingSignal::unavailable:
        return 0.0;
    }
    // Reached only when signal holds a value outside the enumerators; without a default case,
    // compilers can warn about an enumerator the switch lacks.
    return 0.0;
}

MeetingEvidence MeetingEvidence::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    MeetingEvidence evidence;
    evidence.schemaVersion = json::required<std::int64_t>(json, "schemaVersion");
    evidence.channelID = json::required<std::string>(json, "channelID");
    evidence.provider = json::required<MeetingProvider>(json, "provider");
    evidence.meetingID = json::required<std::string>(json, "meetingID");
    evidence.signal = json::required<MeetingSignal>(json, "signal");
    evidence.title = json::required<std::string>(json, "title");
    evidence.adapter = json::required<std::string>(json, "adapter");
    evidence.reason = json::required<std::string>(json, "reason");
    evidence.observedAt = json::requiredDate(json, "observedAt");
    evidence.target = json::required<DetectionTarget>(json, "target");
    // These three may be missing from a document; the fields then stay empty, which keeps "did not
    // say" distinct from false.
    evidence.microphoneActive = json::optional<bool>(json, "microphoneActive");
    evidence.outputActive = json::optional<bool>(json, "outputActive");
    evidence.nativeDiagnostics = json::optional<NativeDetectionDiagnostics>(json, "nativeDiagnostics");
    return evidence;
}

void to_json(nlohmann::json& json, const MeetingEvidence& evidence) {
    json = nlohmann::json::object();
    json["schemaVersion"] = evidence.schemaVersion;
    json["channelID"] = evidence.channelID;
    json["provider"] = evidence.provider;
    json["meetingID"] = evidence.meetingID;
    json["signal"] = evidence.signal;
    json["title"] = evidence.title;
    json["adapter"] = evidence.adapter;
    json["reason"] = evidence.reason;
    json["observedAt"] = json::iso8601(evidence.observedAt);
    json["target"] = evidence.target;
    json::setOptional(json, "microphoneActive", evidence.microphoneActive);
    json::setOptional(json, "outputActive", evidence.outputActive);
    json::setOptional(json, "nativeDiagnostics", evidence.nativeDiagnostics);
}

} // namespace mirvak
