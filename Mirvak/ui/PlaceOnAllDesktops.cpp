/*
 * Sends one all-desktops value by two routes, the window's own property and then a message to the
 * root window, with a single flush at the end. Without an X11 connection or the atom, it returns
 * before touching the window.
 */
#include "Mirvak/ui/PlaceOnAllDesktops.h"

#include "Mirvak/ui/X11Atom.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>

namespace mirvak {

void placeOnAllDesktops(QWidget& window) {
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_atom_t desktop = internX11Atom(connection, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE) {
        return;
    }
    // winId() creates a missing native window, so it comes after both early returns.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::uint32_t all = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = desktop;
        message.data.data32[0] = all;
        message.data.data32[1] = 1; // from an ordinary application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    // XCB buffers requests; unflushed, both could sit in the queue.
    xcb_flush(connection);
}

} // namespace mirvak
