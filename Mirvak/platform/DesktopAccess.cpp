#include "Mirvak/platform/DesktopAccess.h"

#include "Mirvak/platform/MicrophoneDeviceMonitor.h"
#include "Mirvak/platform/PulseConnection.h"
#include "Mirvak/platform/X11Display.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace mirvak {
namespace {

bool offersComposite(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_composite_id);
    return extension != nullptr && extension->present != 0;
}

bool displayOffersComposite() {
    // Without DISPLAY, xcb would fail anyway; checking first keeps a pure
    // Wayland session from trying a default display.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return false;
    }
    // The health refresh asks on the GUI thread, each time: there Qt's
    // connection answers (xcb keeps the extension's reply).
    if (xcb_connection_t* shown = X11Display::guiConnection()) {
        return xcb_connection_has_error(shown) == 0 && offersComposite(shown);
    }
    const X11Display::Connection connection = X11Display::open();
    return xcb_connection_has_error(connection.get()) == 0 && offersComposite(connection.get());
}

struct ServerDefaults {
    bool answered = false;
    std::optional<std::string> defaultSource;
    std::optional<std::string> startFailure;
};

ServerDefaults soundServerDefaults() {
    ServerDefaults result;
    try {
        PulseConnection connection("Mirvak access check", "mirvak-access");
        result.answered = true;
        PulseConnection::Lock lock(connection);
        struct Reply {
            const PulseConnection* connection;
            std::optional<std::string> source;
        } reply{&connection, std::nullopt};
        pa_operation* operation = pa_context_get_server_info(
            connection.context(),
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* reply = static_cast<Reply*>(data);
                if (info != nullptr && info->default_source_name != nullptr) {
                    reply->source = info->default_source_name;
                }
                reply->connection->signal();
            },
            &reply);
        if (connection.await(operation)) {
            result.defaultSource = reply.source;
        }
    } catch (const PulseConnection::StartFailure& failure) {
        result.startFailure = failure.description();
    } catch (const std::exception&) {
        // No server: no microphone access, no default.
    }
    return result;
}

} // namespace

bool DesktopAccess::screenCaptureAvailable() { return displayOffersComposite(); }

bool DesktopAccess::soundServerAnswers() {
    try {
        PulseConnection connection("Mirvak access check", "mirvak-access");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

DesktopAccess DesktopAccess::probe() {
    DesktopAccess access = probeSoundServer();
    access.screenCapture = displayOffersComposite();
    return access;
}

DesktopAccess DesktopAccess::probeSoundServer() {
    DesktopAccess access;
    const ServerDefaults server = soundServerDefaults();
    access.soundServer = server.answered;
    access.startFailure = server.startFailure;
    if (access.soundServer) {
        access.microphones = MicrophoneDeviceMonitor::available();
    }
    // The default source counts only when it is one of the microphones (a
    // monitor of an output can be the default too).
    if (server.defaultSource
        && std::any_of(access.microphones.begin(), access.microphones.end(),
                       [&](const MicrophoneDevice& device) { return device.id == *server.defaultSource; })) {
        access.defaultMicrophoneID = server.defaultSource;
    }
    return access;
}

} // namespace mirvak
