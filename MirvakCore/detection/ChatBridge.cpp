#include "MirvakCore/detection/ChatBridge.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/detection/ChatLeaseStore.h"
#include "MirvakCore/detection/ChatMessage.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Uuid.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

namespace {

struct Observed {
    std::string key;
    std::optional<std::string> author;
    std::string text;
    double ageMilliseconds = 0;
    bool backfilled = false;

    static Observed fromJSON(const nlohmann::json& value) {
        json::expectObject(value);
        return Observed{json::required<std::string>(value, "key"), json::optional<std::string>(value, "author"),
                        json::required<std::string>(value, "text"), json::required<double>(value, "ageMilliseconds"),
                        json::required<bool>(value, "backfilled")};
    }
};

struct Request {
    std::string kind;
    std::int64_t schemaVersion = 0;
    std::string requestID;
    BrowserPacket packet;
    std::optional<std::string> epoch;
    std::optional<std::vector<Observed>> messages;

    static Request decode(std::string_view data) {
        const nlohmann::json value = json::parse(data);
        json::expectObject(value);
        return Request{json::required<std::string>(value, "kind"),
                       json::required<std::int64_t>(value, "schemaVersion"),
                       json::required<std::string>(value, "requestID"),
                       json::required<BrowserPacket>(value, "packet"),
                       json::optional<std::string>(value, "epoch"),
                       json::optional<std::vector<Observed>>(value, "messages")};
    }
};

bool isUuidText(const std::string& text) { return text.size() == 36 && Uuid::parse(text).has_value(); }

// The lease names exactly the tab and meeting the evidence describes.
bool leaseMatches(const ChatCaptureLease& lease, const MeetingEvidence& evidence) {
    return lease.provider == evidence.provider && lease.channelID == evidence.channelID &&
           lease.providerMeetingID == evidence.meetingID && evidence.target.browserWindowID.has_value() &&
           *evidence.target.browserWindowID == lease.browserWindowID;
}

// The leased folder's manifest, or nothing when it cannot be read: a
// meeting folder being written or moved is simply not a session.
std::optional<Meeting> readManifest(const std::filesystem::path& folder) {
    try {
        return Archive::read(folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool meetingMatches(const Meeting& meeting, const ChatCaptureLease& lease) {
    return meeting.id() == lease.meetingID && meeting.state == SessionState::recording &&
           meeting.hostStart == lease.hostStart && meeting.permitsTranscription();
}

bool withinBytes(const std::string& text, std::size_t limit) { return text.size() <= limit; }

bool observationIsSound(const Observed& observed) {
    return std::isfinite(observed.ageMilliseconds) && observed.ageMilliseconds >= 0 &&
           observed.ageMilliseconds <= ChatBridge::maximumAgeMilliseconds && withinBytes(observed.key, 400) &&
           withinBytes(observed.text, 16'000) && (!observed.author || withinBytes(*observed.author, 1'000));
}

} // namespace

nlohmann::json ChatBridge::handle(std::string_view data, std::string_view browser, const DetectionInbox& inbox,
                                  Date now, double hostTime) {
    if (data.size() > maximumPacketBytes) {
        throw DetectionInputError::invalid("Chat packet exceeds limit");
    }
    const Request request = Request::decode(data);
    if (request.kind != "chat" || request.schemaVersion != 1 || !isUuidText(request.requestID)) {
        throw DetectionInputError::invalid("Unsupported chat packet");
    }
    const MeetingEvidence evidence = request.packet.validated(browser, now);

    nlohmann::json reply = {{"kind", "chatAck"}, {"requestID", request.requestID}, {"ok", true}, {"hostTime", hostTime}, {"session", nullptr}, {"accepted", 0}};

    if (evidence.signal != MeetingSignal::joined ||
        !(std::abs(evidence.observedAt.secondsSince1970 - now.secondsSince1970) < 5.0)) {
        return reply;
    }
    const ChatLeaseStore leases(inbox);
    const std::optional<ChatCaptureLease> lease = leases.load(hostTime);
    if (!lease || !leaseMatches(*lease, evidence)) {
        return reply;
    }
    const std::optional<Meeting> meeting = readManifest(lease->directory);
    if (!meeting || !meetingMatches(*meeting, *lease)) {
        return reply;
    }
    reply["session"] = {{"epoch", lease->epoch}};

    if (!request.epoch || *request.epoch != lease->epoch || !request.messages || request.messages->empty()) {
        return reply;
    }
    if (request.messages->size() > maximumMessagesPerPacket) {
        throw DetectionInputError::invalid("Too many chat messages in one packet");
    }

    std::vector<ChatMessage> batch;
    for (const Observed& observed : *request.messages) {
        if (!observationIsSound(observed)) {
            throw DetectionInputError::invalid("Stale or malformed chat observation");
        }
        const double seen = hostTime - observed.ageMilliseconds / 1000;
        // What the extension saw before the capture began is placed at the
        // capture's start and counts as history.
        const double at = seen <= lease->captureStart ? lease->captureStart : seen;
        const bool backfilled = observed.backfilled || seen < lease->captureStart;
        std::optional<ChatMessage> message =
            ChatMessage::make(lease->meetingID, at - lease->hostStart, observed.author, observed.text, observed.key,
                              lease->provider, ChatMessageSource::extension, backfilled);
        if (!message) {
            continue;
        }
        message->validate();
        batch.push_back(std::move(*message));
    }

    const std::optional<ChatCaptureLease> current = leases.load(hostTime);
    const std::optional<Meeting> stillRecording =
        current && current->epoch == lease->epoch && current->meetingID == lease->meetingID
            ? readManifest(lease->directory)
            : std::nullopt;
    if (!stillRecording || stillRecording->state != SessionState::recording) {
        reply["session"] = nullptr;
        return reply;
    }
    reply["accepted"] = ChatArtifacts::append(batch, lease->directory).size();
    return reply;
}

} // namespace mirvak
