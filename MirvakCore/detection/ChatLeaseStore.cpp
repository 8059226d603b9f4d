#include "MirvakCore/detection/ChatLeaseStore.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

ChatLeaseStore::ChatLeaseStore(DetectionInbox inbox)
    : file_(std::move(inbox), "chat-recording.json",
            {"Chat lease must not be a symlink", "Invalid chat lease file"}) {}

void ChatLeaseStore::publish(const ChatCaptureLease& lease) const {
    lease.validate();
    nlohmann::json encoded;
    to_json(encoded, lease);
    file_.publish(json::compact(encoded, json::SlashStyle::escaped));
}

std::optional<ChatCaptureLease> ChatLeaseStore::load(double hostTime) const {
    const std::optional<std::string> text = file_.load();
    if (!text) {
        return std::nullopt;
    }
    ChatCaptureLease lease = ChatCaptureLease::fromJSON(json::parse(*text));
    lease.validate();
    if (!leaseIsCurrent(lease.renewedAt, lease.expiresAt, hostTime)) {
        return std::nullopt;
    }
    return lease;
}

void ChatLeaseStore::clear(const std::string& epoch) const {
    const std::optional<std::string> text = file_.loadForClear();
    if (!text) {
        return;
    }
    std::string stored;
    try {
        stored = ChatCaptureLease::fromJSON(json::parse(*text)).epoch;
    } catch (const json::DecodingError&) {
        return;
    }
    if (stored == epoch) {
        file_.remove();
    }
}

} // namespace mirvak
