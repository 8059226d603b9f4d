#pragma once

#include "MirvakCore/detection/DetectionInbox.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One native-messaging connection of the browser extension, from the
// host's side: the caller is checked, then framed JSON requests are read
// and answered one at a time, in order, until the browser closes the
// input. Requests are handshakes ({kind "ping", schemaVersion 1,
// extensionVersion}), bare meeting packets (a BrowserPacket, no kind),
// and chat and speaker requests, handed to their bridges while the
// application runs. Handshakes and packets go into the inbox, followed by
// `notify`; nothing else is kept between requests, and no handshake is
// needed before other requests.
//
// Every failure of a single request (a reply too long for a frame
// included) is answered with a reply `ok` false and the loop goes on; `run` throws only for a refused caller ("Native
// host caller is not allowed", before anything is read), a framing or
// input error, or a reply that cannot be written. Replies quote error
// texts that may carry the caller's own bytes, so they are serialised with
// invalid UTF-8 replaced (U+FFFD) rather than refused: a bad request must
// not be able to end the connection.
//
// Threading: one thread; `notify` and `appRunning` are called on it.
class NativeBridgeSession {
public:
    NativeBridgeSession() = delete;

    struct Callbacks {
        // Called after a handshake or a packet was stored.
        std::function<void()> notify;
        // Whether the interactive application runs; asked for every reply
        // that carries it, and before chat and speaker requests.
        std::function<bool()> appRunning;
    };

    // `browser` must be a key of `BrowserIdentity::bundleIDs()` and
    // `origin` one of `allowedOrigins` exactly. `input` and `output` are
    // blocking descriptors (the host's standard input and output). Returns
    // when the input ends between frames.
    static void run(std::string_view browser, std::string_view origin, const std::vector<std::string>& allowedOrigins,
                    int input, int output, const DetectionInbox& inbox, const Callbacks& callbacks);

    // The reply for one request payload, as `run` sends it.
    static nlohmann::json reply(std::string_view payload, std::string_view browser, const DetectionInbox& inbox,
                                const Callbacks& callbacks);

    // Compact JSON text of a reply; invalid UTF-8 in strings becomes U+FFFD.
    static std::string serialise(const nlohmann::json& reply);

    // The text `run` sends for a reply: `serialise`d, or, when that would
    // not fit one frame, a short failure ("Native response exceeds limit")
    // keeping only the reply's kind.
    static std::string framedReply(const nlohmann::json& reply);
};

} // namespace mirvak
