#pragma once

#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirvak {

// The native-messaging host's handler of one chat packet of the browser
// extension. Stateless: each call decides from the packet, the chat
// capture lease in the inbox and the leased meeting's manifest as they are
// on disk at that moment, and appends what is new to the meeting's chat
// sidecar. The bridge only reads the lease; the application publishes it.
//
// The packet: {kind "chat", schemaVersion 1, requestID (UUID text),
// packet (a BrowserPacket), epoch?, messages? [{key, author?, text,
// ageMilliseconds, backfilled}]}. The reply, always `ok` true:
// {kind "chatAck", requestID, ok, hostTime, session (null or {epoch}),
// accepted}.
//
// A session is open for the packet when its evidence is joined and less
// than 5 s from `now`, a lease is current at `hostTime` for the same
// provider, channel, provider meeting and browser window, and the leased
// folder's manifest names the lease's meeting, recording, with the lease's
// host start and transcription permitted. Messages are taken only when the
// packet carries the session's epoch; the lease and the manifest are read
// again right before the append, so a recording that stopped or was
// replaced meanwhile receives nothing.
//
// Refusals (`DetectionInputError`): "Chat packet exceeds limit", "Unsupported
// chat packet", "Too many chat messages in one packet", "Stale or malformed
// chat observation"; besides them the decoder's errors, the packet's
// validation, the lease store's read errors, message validation and the
// sidecar's errors pass through. Nothing is written before every
// observation of the packet passed.
class ChatBridge {
public:
    ChatBridge() = delete;

    static constexpr std::size_t maximumPacketBytes = 65536;
    static constexpr std::size_t maximumMessagesPerPacket = 40;
    static constexpr double maximumAgeMilliseconds = 120'000;

    // `browser` is the key the host was started for, `now` the wall clock,
    // `hostTime` the host uptime when the packet arrived.
    static nlohmann::json handle(std::string_view data, std::string_view browser, const DetectionInbox& inbox,
                                 Date now, double hostTime);
};

} // namespace mirvak
