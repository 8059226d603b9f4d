#include "MirvakCore/detection/NativeBridgeSession.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/BrowserPacket.h"
#include "MirvakCore/detection/ChatBridge.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/NativeMessageFraming.h"
#include "MirvakCore/detection/SpeakerBridge.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// What the user or the extension is told about a failure.
nlohmann::json generalError(const std::exception& error) { return {{"ok", false}, {"error", describe(error)}}; }

nlohmann::json generalError(std::string_view message) { return {{"ok", false}, {"error", message}}; }

struct Envelope {
    std::optional<std::string> kind;
    std::optional<std::string> requestID;
};

// Nothing when the payload is no object or `kind` or `requestID` is not
// text: such a payload is taken for a bare packet.
std::optional<Envelope> decodeEnvelope(std::string_view payload) {
    try {
        const nlohmann::json value = json::parse(payload);
        json::expectObject(value);
        return Envelope{json::optional<std::string>(value, "kind"), json::optional<std::string>(value, "requestID")};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

nlohmann::json bridgeReply(std::string_view kind, const std::string& requestID, const std::function<nlohmann::json()>& handle,
                           bool running, double hostTime) {
    const std::string ackKind = std::string(kind) + "Ack";
    if (!running) {
        nlohmann::json idle = {{"ok", true}, {"kind", ackKind}, {"requestID", requestID}, {"session", nullptr}, {"hostTime", hostTime}};
        if (kind == "chat") {
            idle["accepted"] = 0;
        }
        return idle;
    }
    try {
        return handle();
    } catch (const std::exception& error) {
        return {{"ok", false}, {"kind", ackKind}, {"requestID", requestID}, {"session", nullptr}, {"error", describe(error)}};
    }
}

nlohmann::json handshake(std::string_view payload, std::string_view browser, const DetectionInbox& inbox,
                         const NativeBridgeSession::Callbacks& callbacks) {
    std::string kind;
    std::int64_t schemaVersion = 0;
    std::string extensionVersion;
    try {
        const nlohmann::json value = json::parse(payload);
        json::expectObject(value);
        kind = json::required<std::string>(value, "kind");
        schemaVersion = json::required<std::int64_t>(value, "schemaVersion");
        extensionVersion = json::required<std::string>(value, "extensionVersion");
    } catch (const std::exception& error) {
        return generalError(error);
    }
    if (kind != "ping" || schemaVersion != 1 || !isValidExtensionVersion(extensionVersion)) {
        return generalError("Invalid browser handshake");
    }
    try {
        inbox.recordBrowserConnection(browser, extensionVersion, Date::now());
    } catch (const std::exception& error) {
        return generalError(error);
    }
    callbacks.notify();
    return {{"ok", true},
            {"kind", "ack"},
            {"schemaVersion", 1},
            {"extensionVersion", extensionVersion},
            {"appRunning", callbacks.appRunning()},
            {"speakerSchemaVersion", 1},
            {"chatSchemaVersion", 1}};
}

nlohmann::json packet(std::string_view payload, std::string_view browser, const DetectionInbox& inbox,
                      const NativeBridgeSession::Callbacks& callbacks) {
    try {
        const BrowserPacket decoded = BrowserPacket::fromJSON(json::parse(payload));
        const MeetingEvidence evidence = decoded.validated(browser, Date::now());
        inbox.submit(evidence, Date::now(), hostUptime());
    } catch (const std::exception& error) {
        return generalError(error);
    }
    callbacks.notify();
    return {{"ok", true}, {"appRunning", callbacks.appRunning()}};
}

} // namespace

nlohmann::json NativeBridgeSession::reply(std::string_view payload, std::string_view browser,
                                          const DetectionInbox& inbox, const Callbacks& callbacks) {
    const std::optional<Envelope> envelope = decodeEnvelope(payload);
    if (!envelope || !envelope->kind) {
        return packet(payload, browser, inbox, callbacks);
    }
    const std::string requestID = envelope->requestID.value_or("");
    if (*envelope->kind == "speaker") {
        const bool running = callbacks.appRunning();
        const double hostTime = hostUptime();
        return bridgeReply(
            "speaker", requestID,
            [&] { return SpeakerBridge::handle(payload, browser, inbox, Date::now(), hostTime, hostUptime); }, running,
            hostTime);
    }
    if (*envelope->kind == "chat") {
        const bool running = callbacks.appRunning();
        const double hostTime = hostUptime();
        return bridgeReply(
            "chat", requestID, [&] { return ChatBridge::handle(payload, browser, inbox, Date::now(), hostTime); },
            running, hostTime);
    }
    return handshake(payload, browser, inbox, callbacks);
}

std::string NativeBridgeSession::serialise(const nlohmann::json& reply) {
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string NativeBridgeSession::framedReply(const nlohmann::json& reply) {
    std::string text = serialise(reply);
    if (text.size() <= NativeMessageFraming::limit) {
        return text;
    }
    // A reply may echo the request's id or quote its text; when that makes
    // it too long for one frame, the request alone fails and the session
    // goes on. Only the reply's own kind (a short fixed word) is kept.
    nlohmann::json shortReply = generalError("Native response exceeds limit");
    if (const auto kind = reply.find("kind"); kind != reply.end() && kind->is_string() && kind->size() <= 64) {
        shortReply["kind"] = *kind;
    }
    return serialise(shortReply);
}

void NativeBridgeSession::run(std::string_view browser, std::string_view origin,
                              const std::vector<std::string>& allowedOrigins, int input, int output,
                              const DetectionInbox& inbox, const Callbacks& callbacks) {
    const bool knownBrowser = BrowserIdentity::bundleID(browser).has_value();
    const bool allowedOrigin = std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end();
    if (!knownBrowser || !allowedOrigin) {
        throw DetectionInputError::invalid("Native host caller is not allowed");
    }
    while (const std::optional<std::string> payload = NativeMessageFraming::read(input)) {
        NativeMessageFraming::write(framedReply(reply(*payload, browser, inbox, callbacks)), output);
    }
}

} // namespace mirvak
