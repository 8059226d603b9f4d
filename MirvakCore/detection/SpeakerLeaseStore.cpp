#include "MirvakCore/detection/SpeakerLeaseStore.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

SpeakerLeaseStore::SpeakerLeaseStore(DetectionInbox inbox)
    : file_(std::move(inbox), "speaker-recording.json",
            {"Speaker lease must not be a symlink", "Invalid speaker lease file"}) {}

void SpeakerLeaseStore::publish(const SpeakerCaptureLease& lease) const {
    lease.validate();
    nlohmann::json encoded;
    to_json(encoded, lease);
    file_.publish(json::compact(encoded, json::SlashStyle::escaped));
}

std::optional<SpeakerCaptureLease> SpeakerLeaseStore::load(double hostTime) const {
    const std::optional<std::string> text = file_.load();
    if (!text) {
        return std::nullopt;
    }
    SpeakerCaptureLease lease = SpeakerCaptureLease::fromJSON(json::parse(*text));
    lease.validate();
    if (!leaseIsCurrent(lease.renewedAt, lease.expiresAt, hostTime)) {
        return std::nullopt;
    }
    return lease;
}

void SpeakerLeaseStore::clear(const std::string& epoch) const {
    const std::optional<std::string> text = file_.loadForClear();
    if (!text) {
        return;
    }
    std::string stored;
    try {
        stored = SpeakerCaptureLease::fromJSON(json::parse(*text)).epoch;
    } catch (const json::DecodingError&) {
        return;
    }
    if (stored == epoch) {
        file_.remove();
    }
}

} // namespace mirvak
