#pragma once

#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/platform/Date.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirvak {

// The native-messaging host's handler of one speaker-activity request of
// the browser extension. Stateless: each call decides from the request,
// the speaker capture lease in the inbox and the leased meeting's manifest
// as they are on disk, and appends at most one `SpeakerSample` to the
// meeting's `speaker-events.jsonl`.
//
// The request: {kind "speaker", schemaVersion 1, requestID (UUID text),
// packet (a BrowserPacket), and for a sample epoch, streamID, sequence,
// sampleHostTime, uncertainty, state, participants}. The reply, always `ok`
// true: {kind "speakerAck", requestID, ok, hostTime, session (null or
// {meetingID, epoch, hostStart})}.
//
// A session is open for an active, joined Meet tab observed less than 2 s
// from `now` when a lease is current at `hostTime` for its channel,
// provider meeting and browser window and the leased folder's manifest
// names the lease's meeting, recording, with the lease's host start. A
// sample is stored only under the session's epoch, within [captureStart,
// hostTime + uncertainty] and less than 1 s old; right before the append
// the lease and the manifest are read again and the lease's window and the
// sample's age are judged at `hostTime` plus the time spent, read from
// `clock`, so nothing older than a second reaches the file.
//
// Refusals (`DetectionInputError`): "Speaker packet exceeds limit",
// "Unsupported speaker packet", "Stale or uncertain speaker observation";
// the decoder's errors, the packet's validation, the lease store's read
// errors, the sample's validation and the sidecar's errors pass through.
class SpeakerBridge {
public:
    SpeakerBridge() = delete;

    static constexpr std::size_t maximumPacketBytes = 65536;

    // `now` is the wall clock, `hostTime` the host uptime when the request
    // arrived, `clock` reads the host uptime.
    static nlohmann::json handle(std::string_view data, std::string_view browser, const DetectionInbox& inbox,
                                 Date now, double hostTime, const std::function<double()>& clock);

    // The sample stream's epoch: SHA-256 of "<lease epoch>:<stream id>" as
    // lower-case hex, its first 32 digits grouped 8-4-4-4-12. Every stream
    // of every capture gets its own.
    static std::string sampleEpoch(std::string_view leaseEpoch, std::string_view streamID);
};

} // namespace mirvak
