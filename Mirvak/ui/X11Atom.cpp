/*
 * Reaches the X server through Qt's own connection and asks it for atoms by name, one blocking
 * round trip per call.
 */
#include "Mirvak/ui/X11Atom.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mirvak {

xcb_connection_t* qtX11Connection() {
    // `qGuiApp` is null until the application object exists; that case also gives a null
    // connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t result = reply->atom;
    // xcb allocates the reply with malloc and leaves freeing it to the caller.
    std::free(reply);
    return result;
}

} // namespace mirvak
