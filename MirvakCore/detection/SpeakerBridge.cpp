/*
 * Takes one speaker packet from a browser, decides whether a running recording may accept it, and
 * appends it as a sample timed from that recording's start. The checks go from the packet to the
 * lease and then to the meeting's manifest. Malformed or untimely input throws, while a request
 * without a matching recording gets an ordinary reply with a null session. Lease and manifest are
 * read a second time before the append, because the recording can end or change while the request
 * is handled.
 */
#include "MirvakCore/detection/SpeakerBridge.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/SpeakerArtifacts.h"
#include "MirvakCore/archive/transcripts/SpeakerSample.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/SpeakerLeaseStore.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace mirvak {

namespace {

// The sample fields are optional because a request may come only to learn the session;
// sampleIsTimely insists on most of them before a sample is built.
struct Request {
    std::string kind;
    std::int64_t schemaVersion = 0;
    std::string requestID;
    BrowserPacket packet;
    std::optional<std::string> epoch;
    std::optional<std::string> streamID;
    std::optional<std::int64_t> sequence;
    std::optional<double> sampleHostTime;
    std::optional<double> uncertainty;
    std::optional<SpeakerSample::State> state;
    std::optional<std::vector<SpeakerParticipant>> participants;

    static Request decode(std::string_view data) {
        const nlohmann::json value = json::parse(data);
        json::expectObject(value);
        Request request{json::required<std::string>(value, "kind"),
                        json::required<std::int64_t>(value, "schemaVersion"),
                        json::required<std::string>(value, "requestID"),
                        json::required<BrowserPacket>(value, "packet"),
                        json::optional<std::string>(value, "epoch"),
                        json::optional<std::string>(value, "streamID"),
                        json::optional<std::int64_t>(value, "sequence"),
                        json::optional<double>(value, "sampleHostTime"),
                        json::optional<double>(value, "uncertainty"),
                        std::nullopt,
                        json::optional<std::vector<SpeakerParticipant>>(value, "participants")};
        // A missing state stays empty and is judged later, but an unknown text fails the decoding
        // at once.
        if (const auto state = json::optional<std::string>(value, "state")) {
            if (*state == "available") {
                request.state = SpeakerSample::State::available;
            } else if (*state == "unavailable") {
                request.state = SpeakerSample::State::unavailable;
            } else {
                throw json::DecodingError("Unknown speaker state \"" + *state + "\"", {"state"});
            }
        }
        return request;
    }
};

// The length test admits only the 36-character hyphenated form, whatever other spellings the
// parser may take.
bool isUuidText(const std::string& text) { return text.size() == 36 && Uuid::parse(text).has_value(); }

// The time difference is taken without its sign, so an observation 1.9 s ahead of `now` passes
// just as one 1.9 s behind it does.
bool evidenceMayCarrySpeakers(const MeetingEvidence& evidence, Date now) {
    return evidence.provider == MeetingProvider::meet && evidence.signal == MeetingSignal::joined &&
           evidence.target.tabActive &&
           std::abs(evidence.observedAt.secondsSince1970 - now.secondsSince1970) < 2.0;
}

bool leaseMatches(const SpeakerCaptureLease& lease, const MeetingEvidence& evidence) {
    // Evidence without a browser window id never matches; that test must stay ahead of the
    // dereference.
    return lease.channelID == evidence.channelID && lease.providerMeetingID == evidence.meetingID &&
           evidence.target.browserWindowID.has_value() && *evidence.target.browserWindowID == lease.browserWindowID;
}

// The leased folder's manifest, or nothing when it cannot be read.
std::optional<Meeting> readManifest(const std::filesystem::path& folder) {
    try {
        return Archive::read(folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Every condition a sample must meet under a matching epoch, in order.
bool sampleIsTimely(const Request& request, const SpeakerCaptureLease& lease, double hostTime) {
    if (!request.sampleHostTime || !std::isfinite(*request.sampleHostTime) || !request.uncertainty ||
        !std::isfinite(*request.uncertainty)) {
        return false;
    }
    const double sampleTime = *request.sampleHostTime;
    const double uncertainty = *request.uncertainty;
    // With hostTime 100 and uncertainty 0.1, a sample at 100.05 passes, one at 100.2 lies too far
    // ahead, and one at 99.0 is already a full second old and fails. A lease whose captureStart is
    // later than the sample rules it out as well.
    return uncertainty >= 0.01 && uncertainty <= 0.25 && lease.captureStart <= sampleTime &&
           sampleTime <= hostTime + uncertainty && hostTime - sampleTime < 1.0 && request.streamID &&
           isUuidText(*request.streamID) && request.sequence && *request.sequence >= 0 && request.state &&
           request.participants;
}

} // namespace

std::string SpeakerBridge::sampleEpoch(std::string_view leaseEpoch, std::string_view streamID) {
    Sha256 digest;
    digest.update(std::string(leaseEpoch) + ":" + std::string(streamID));
    const std::string hex = digest.finalHex();
    // The grouping only imitates UUID text: no version or variant bits are set, so the same lease
    // epoch and stream id give the same result on every call.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

nlohmann::json SpeakerBridge::handle(std::string_view data, std::string_view browser, const DetectionInbox& inbox,
                                     Date now, double hostTime, const std::function<double()>& clock) {
    // Read before any decoding, so that parsing and the disk reads below count towards the
    // sample's age.
    const double started = clock();
    // Judged before the parse, so an oversized packet costs no JSON work.
    if (data.size() > maximumPacketBytes) {
        throw DetectionInputError::invalid("Speaker packet exceeds limit");
    }
    const Request request = Request::decode(data);
    if (request.kind != "speaker" || request.schemaVersion != 1 || !isUuidText(request.requestID)) {
        throw DetectionInputError::invalid("Unsupported speaker packet");
    }
    const MeetingEvidence evidence = request.packet.validated(browser, now);

    // The session starts as null and is filled in only once lease and manifest agree, which lets
    // each early return below send this reply as it is.
    nlohmann::json reply = {
        {"kind", "speakerAck"}, {"requestID", request.requestID}, {"ok", true}, {"hostTime", hostTime}, {"session", nullptr}};
    if (!evidenceMayCarrySpeakers(evidence, now)) {
        return reply;
    }
    const SpeakerLeaseStore leases(inbox);
    const std::optional<SpeakerCaptureLease> lease = leases.load(hostTime);
    if (!lease || !leaseMatches(*lease, evidence)) {
        return reply;
    }
    const std::optional<Meeting> meeting = readManifest(lease->directory);
    // The host start must be equal because the sample's time is computed from the lease's value
    // and would otherwise be offset from this recording.
    if (!meeting || meeting->id() != lease->meetingID || meeting->state != SessionState::recording ||
        meeting->hostStart != lease->hostStart) {
        return reply;
    }
    reply["session"] = {{"meetingID", lease->meetingID}, {"epoch", lease->epoch}, {"hostStart", lease->hostStart}};
    // A sender without the current epoch learns it from this reply. The test precedes the
    // timeliness check, so a sample under an outdated epoch is dropped without an error.
    if (!request.epoch || *request.epoch != lease->epoch) {
        return reply;
    }
    if (!sampleIsTimely(request, *lease, hostTime)) {
        throw DetectionInputError::invalid("Stale or uncertain speaker observation");
    }

    SpeakerSample sample;
    sample.schemaVersion = 1;
    sample.meetingID = lease->meetingID;
    sample.epoch = sampleEpoch(lease->epoch, *request.streamID);
    sample.sequence = *request.sequence;
    // Seconds since the recording began: a sample at host time 1012.5 with a host start of 1000 is
    // stored as 12.5.
    sample.time = *request.sampleHostTime - lease->hostStart;
    sample.uncertainty = *request.uncertainty;
    sample.state = *request.state;
    sample.participants = *request.participants;
    sample.validate();

    // Renewal of the same lease in the meantime is fine; a new epoch or another meeting is not,
    // and the sample is then dropped with a null session instead of an error.
    const std::optional<SpeakerCaptureLease> current = leases.load(hostTime);
    const std::optional<Meeting> stillRecording =
        current && current->epoch == lease->epoch && current->meetingID == lease->meetingID
            ? readManifest(lease->directory)
            : std::nullopt;
    if (!stillRecording || stillRecording->state != SessionState::recording) {
        reply["session"] = nullptr;
        return reply;
    }
    const double spent = clock() - started;
    // A clock that went backwards or gave no finite value counts as no time spent, so `at` is
    // never earlier than hostTime.
    const double at = hostTime + (std::isfinite(spent) ? std::max(0.0, spent) : 0.0);
    // Arriving at 100 with a sample from 99.5, a request that took 0.6 s is judged at 100.6; the
    // sample is then 1.1 s old and is not stored. `current` holds a value here, since
    // stillRecording is empty without it.
    if (!(current->renewedAt <= at && at < current->expiresAt && at - *request.sampleHostTime < 1.0)) {
        reply["session"] = nullptr;
        return reply;
    }
    // The speaker sidecar is reached below a root that may pass through
    // links; the meeting folder itself may not.
    SpeakerArtifacts::append(sample, lease->directory, lease->directory.parent_path());
    return reply;
}

} // namespace mirvak
