// x11-windows: one process showing several top-level X11 windows of one
// application, as a native meeting application does (its main window and
// its meeting window).
//
//   x11-windows CLASS TITLE...
//
// Makes one 640×400 window per TITLE, each with the WM_CLASS class CLASS
// (the instance is the class in lower case), maps them and then serves the
// connection until the process is ended. Exit status 64 for a usage error,
// 1 when no display answers.
#include <xcb/xcb.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: x11-windows CLASS TITLE...\n");
        return 64;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "x11-windows: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    std::string instance = argv[1];
    for (char& c : instance) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string windowClass = instance + '\0' + argv[1] + '\0';
    for (int index = 2; index < argc; ++index) {
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 640, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, argv[index]);
        setText(connection, window, netName, utf8, argv[index]);
        setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, windowClass);
        xcb_map_window(connection, window);
    }
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
