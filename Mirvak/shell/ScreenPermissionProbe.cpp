/*
 * Asks the X server for its Composite version and turns the answer into an exit-style status that
 * stays 1 unless each step succeeds.
 */
#include "Mirvak/shell/ScreenPermissionProbe.h"

#include "Mirvak/platform/X11Display.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace mirvak {

int probeScreenPermission() {
    const X11Display::Connection opened = X11Display::open();
    xcb_connection_t* connection = opened.get();
    if (xcb_connection_has_error(connection)) {
        return 1;
    }
    int status = 1;
    // This reply belongs to the connection and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_composite_id);
    if (extension && extension->present) {
        xcb_composite_query_version_cookie_t cookie = xcb_composite_query_version(connection, 0, 2);
        if (xcb_composite_query_version_reply_t* reply =
                xcb_composite_query_version_reply(connection, cookie, nullptr)) {
            // Version 0.1 fails, 0.2 passes, and 1.0 passes by its major number alone.
            if (reply->major_version > 0 || reply->minor_version >= 2) {
                status = 0;
            }
            std::free(reply);
        }
    }
    return status;
}

} // namespace mirvak
