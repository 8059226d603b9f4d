// x11-windows: one process showing several top-level X11 windows of one
// application, as a native meeting application does (its main window and
// its meeting window).
//
//   x11-windows [OPTION]... CLASS TITLE...
//
// Makes one window per TITLE, each with the WM_CLASS class CLASS (the
// instance is the class in lower case), maps them and then serves the
// connection until the process is ended. Options apply to every window:
//   --size WxH        the windows' size (default 640x400)
//   --type NAME       _NET_WM_WINDOW_TYPE_NAME (dock, utility, splash …)
//   --skip-taskbar    ask to be left out of task lists
//   --unmapped        create the windows without showing them
//   --color RRGGBB    the background (default white); a darker band is
//                     drawn across the top, so that pictures of the window
//                     show where it begins
// Prints each window's id (decimal, one a line) once all are mapped. Exit
// status 64 for a usage error, 1 when no display answers.
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

int usage() {
    std::fprintf(stderr, "usage: x11-windows [--size WxH] [--type NAME] [--skip-taskbar] [--unmapped] "
                         "[--color RRGGBB] CLASS TITLE...\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    int width = 640;
    int height = 400;
    std::string type;
    bool skipTaskbar = false;
    bool unmapped = false;
    std::uint32_t color = 0xffffff;
    int index = 1;
    for (; index < argc && std::string_view(argv[index]).starts_with("--"); ++index) {
        const std::string_view option = argv[index];
        const bool hasValue = index + 1 < argc;
        if (option == "--size" && hasValue) {
            if (std::sscanf(argv[++index], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
                return usage();
            }
        } else if (option == "--type" && hasValue) {
            type = argv[++index];
        } else if (option == "--color" && hasValue) {
            color = static_cast<std::uint32_t>(std::strtoul(argv[++index], nullptr, 16)) & 0xffffff;
        } else if (option == "--skip-taskbar") {
            skipTaskbar = true;
        } else if (option == "--unmapped") {
            unmapped = true;
        } else {
            return usage();
        }
    }
    if (argc - index < 2) {
        return usage();
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "x11-windows: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    std::string instance = argv[index];
    for (char& c : instance) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string windowClass = instance + '\0' + argv[index] + '\0';
    // The band across the top: the background at half brightness.
    const std::uint32_t band = (color >> 1) & 0x7f7f7f;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, screen->root, XCB_GC_FOREGROUND, &band);
    std::vector<xcb_window_t> windows;
    for (++index; index < argc; ++index) {
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {color, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        setText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, argv[index]);
        setText(connection, window, netName, utf8, argv[index]);
        setText(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, windowClass);
        // Ask the window manager for the size given: a window larger than
        // the screen is otherwise fitted into it.
        std::uint32_t hints[18] = {};
        hints[0] = (1u << 1) | (1u << 4) | (1u << 5); // USSize, PMinSize, PMaxSize
        hints[5] = hints[7] = static_cast<std::uint32_t>(width);
        hints[6] = hints[8] = static_cast<std::uint32_t>(height);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        if (!type.empty()) {
            std::string upper = type;
            for (char& c : upper) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            const xcb_atom_t value = atom(connection, "_NET_WM_WINDOW_TYPE_" + upper);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &value);
        }
        if (skipTaskbar) {
            const xcb_atom_t value = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_STATE"),
                                XCB_ATOM_ATOM, 32, 1, &value);
        }
        if (!unmapped) {
            xcb_map_window(connection, window);
        }
        windows.push_back(window);
    }
    xcb_flush(connection);
    for (const xcb_window_t window : windows) {
        std::printf("%u\n", window);
    }
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            const xcb_rectangle_t bar{0, 0, static_cast<std::uint16_t>(width),
                                      static_cast<std::uint16_t>(std::max(8, height / 8))};
            xcb_poly_fill_rectangle(connection, expose->window, gc, 1, &bar);
            xcb_flush(connection);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
