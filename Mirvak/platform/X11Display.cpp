#include "Mirvak/platform/X11Display.h"

#include <QGuiApplication>
#include <QThread>

#include <X11/Xauth.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace mirvak {
namespace {

std::mutex& openingMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

// libXau sizes its buffer for $HOME/.Xauthority when XAUTHORITY is unset;
// asked once with a HOME as long as a path can be, it never needs a larger
// one. The environment is changed only for that call, while no other
// thread can read it: static initialisation runs on the main thread before
// main (or, in a shared library, as the program loads it).
bool reserveAuthorityFileName() {
    const std::optional<std::string> home = variable("HOME");
    const std::optional<std::string> authority = variable("XAUTHORITY");
    ::unsetenv("XAUTHORITY");
    ::setenv("HOME", std::string(PATH_MAX, 'h').c_str(), 1);
    XauFileName();
    restore("HOME", home);
    restore("XAUTHORITY", authority);
    return true;
}

[[maybe_unused]] const bool reserved = reserveAuthorityFileName();

} // namespace

void X11Display::Disconnect::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

X11Display::Connection X11Display::open(const char* name, int* screenNumber) {
    std::lock_guard lock(openingMutex());
    return Connection(xcb_connect(name, screenNumber));
}

std::unique_lock<std::mutex> X11Display::opening() { return std::unique_lock(openingMutex()); }

xcb_connection_t* X11Display::guiConnection() {
    // qGuiApp casts whatever application there is; helpers and tests run a
    // QCoreApplication, which has no connection to share.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        return nullptr;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace mirvak
