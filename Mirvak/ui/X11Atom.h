#pragma once

// The application's own X11 connection and atom look-up, for the few window
// properties Qt has no call for.
#include <xcb/xcb.h>

namespace mirvak {

// Qt's connection to the X server, or null when the application runs on
// another platform (offscreen, Wayland).
xcb_connection_t* qtX11Connection();

// The atom of `name`, made when the server has none yet; XCB_ATOM_NONE when
// the server does not answer.
xcb_atom_t internX11Atom(xcb_connection_t* connection, const char* name);

} // namespace mirvak
