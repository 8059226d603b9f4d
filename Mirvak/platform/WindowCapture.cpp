#include "Mirvak/platform/WindowCapture.h"

#include "Mirvak/platform/BufferPool.h"
#include "Mirvak/platform/X11Display.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace mirvak {

namespace {

using ErrorCode = WindowCapture::ErrorCode;

DomainError captureError(ErrorCode code, std::string description) {
    return DomainError(WindowCapture::errorDomain, static_cast<int>(code), std::move(description));
}

template <class Reply>
struct Freed {
    Reply* reply;
    explicit Freed(Reply* r) : reply(r) {}
    ~Freed() { std::free(reply); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

bool isWaylandSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (wayland != nullptr && *wayland != '\0') || (session != nullptr && std::string_view(session) == "wayland");
}

// Connects to the X server named by DISPLAY; the caller owns the result.
xcb_connection_t* connectToDisplay(int* screenNumber) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        if (isWaylandSession()) {
            throw captureError(ErrorCode::noDisplay,
                               "Window capture needs X11 or XWayland. This Wayland session offers no X display, and "
                               "Wayland does not let one application record the windows of another.");
        }
        throw captureError(ErrorCode::noDisplay, "Window capture needs an X display, and none is set (DISPLAY is empty).");
    }
    X11Display::Connection connection = X11Display::open(display, screenNumber);
    if (xcb_connection_has_error(connection.get()) != 0) {
        throw captureError(ErrorCode::noDisplay, std::string("Cannot connect to the X display ") + display + ".");
    }
    return connection.release();
}

bool hasExtension(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data != nullptr && data->present != 0;
}

std::int64_t owningProcess(xcb_connection_t* connection, xcb_window_t window) {
    // The server knows the process of a local client for sure; the window's
    // own claim (_NET_WM_PID) is the fallback for remote clients.
    if (hasExtension(connection, &xcb_res_id)) {
        Freed version(xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
        if (version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2))) {
            xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            Freed ids(xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr));
            if (ids) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(ids.reply); it.rem > 0; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                        xcb_res_client_id_value_value_length(it.data) == 1) {
                        return *xcb_res_client_id_value_value(it.data);
                    }
                }
            }
        }
    }
    static constexpr std::string_view name = "_NET_WM_PID";
    Freed atom(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.data()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return 0;
    }
    Freed property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (property && property->format == 32 && xcb_get_property_value_length(property.reply) >= 4) {
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.reply));
    }
    return 0;
}

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    Freed atom(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.data()), nullptr));
    return atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A text property as UTF-8; WM_NAME and WM_CLASS are Latin-1 by the ICCCM,
// so their bytes above 0x7f are converted.
std::optional<std::string> textProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type) {
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    Freed reply(xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096),
                                       nullptr));
    if (!reply || reply->format != 8 || reply->type != type) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.reply));
    std::string value(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)));
    if (type != XCB_ATOM_STRING) {
        // Any client may write any bytes here; what is read on must be text.
        return text::sanitizedUtf8(value);
    }
    std::string utf8;
    for (const unsigned char byte : value) {
        if (byte < 0x80) {
            utf8 += static_cast<char>(byte);
        } else {
            utf8 += static_cast<char>(0xc0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3f));
        }
    }
    return utf8;
}

// The atoms of a window's ATOM-list property (at most 64); empty when unset.
std::vector<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window, std::string_view name) {
    const xcb_atom_t property = internAtom(connection, name);
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    Freed reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) {
        return {};
    }
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.reply));
    return std::vector<xcb_atom_t>(values, values + xcb_get_property_value_length(reply.reply) / 4);
}

// The window types are listed in order of preference; the first one the
// window manager knows applies, so unknown (vendor) types are passed over.
bool hasNormalType(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<xcb_atom_t> types = atomList(connection, window, "_NET_WM_WINDOW_TYPE");
    if (types.empty()) {
        return true;
    }
    static constexpr std::string_view known[] = {
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY",
        "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
        "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
        "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_NOTIFICATION",
        "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND"};
    std::vector<xcb_atom_t> atoms;
    for (const std::string_view name : known) {
        atoms.push_back(internAtom(connection, name));
    }
    for (const xcb_atom_t type : types) {
        const auto found = std::find(atoms.begin(), atoms.end(), type);
        if (type != XCB_ATOM_NONE && found != atoms.end()) {
            return found == atoms.begin();
        }
    }
    return true;
}

bool skipsTaskbar(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<xcb_atom_t> states = atomList(connection, window, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    return skip != XCB_ATOM_NONE && std::find(states.begin(), states.end(), skip) != states.end();
}

std::optional<CapturableWindow> describeWindow(xcb_connection_t* connection, xcb_window_t window) {
    Freed attributes(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    Freed geometry(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!attributes || !geometry) {
        return std::nullopt;
    }
    CapturableWindow result;
    result.windowID = window;
    result.processID = owningProcess(connection, window);
    result.width = geometry->width;
    result.height = geometry->height;
    Freed origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr));
    if (origin) {
        result.x = origin->dst_x;
        result.y = origin->dst_y;
    }
    result.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    auto title = textProperty(connection, window, internAtom(connection, "_NET_WM_NAME"),
                              internAtom(connection, "UTF8_STRING"));
    if (!title || title->empty()) {
        title = textProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    }
    result.title = title.value_or("");
    // WM_CLASS holds "instance\0class\0".
    if (const auto names = textProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const auto split = names->find('\0');
        if (split != std::string::npos) {
            const auto end = names->find('\0', split + 1);
            result.applicationClass = names->substr(split + 1, end == std::string::npos ? end : end - split - 1);
        }
    }
    result.normalType = hasNormalType(connection, window);
    result.skipsTaskbar = skipsTaskbar(connection, window);
    return result;
}

// Copies `count` BGRA pixels with their alpha set to opaque, in one pass:
// a copy followed by a second pass over the alpha bytes reads every frame
// twice, which at 15 frames a second of a 720p window is most of what
// taking a picture costs. Four pixels go at a time as one vector.
void copyOpaque(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    using Pixels = std::uint32_t __attribute__((vector_size(16)));
    // Alpha is the fourth byte of a pixel in memory.
    constexpr std::uint32_t opaque = std::endian::native == std::endian::little ? 0xff000000u : 0x000000ffu;
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        Pixels four;
        std::memcpy(&four, from + x * 4, sizeof four);
        four |= opaque;
        std::memcpy(to + x * 4, &four, sizeof four);
    }
    for (; x < count; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, from + x * 4, sizeof pixel);
        pixel |= opaque;
        std::memcpy(to + x * 4, &pixel, sizeof pixel);
    }
}

} // namespace

std::optional<CapturableWindow> WindowCapture::describe(std::uint32_t windowID) {
    int screen = 0;
    xcb_connection_t* connection = connectToDisplay(&screen);
    auto result = describeWindow(connection, windowID);
    xcb_disconnect(connection);
    return result;
}

namespace {

// Whether the window says it is the desktop's background or one of its
// panels (_NET_WM_WINDOW_TYPE), which nobody records as a meeting.
bool isDesktopOrDock(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t property = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    if (property == XCB_ATOM_NONE) {
        return false;
    }
    Freed types(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!types || types->format != 32) {
        return false;
    }
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t dock = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.reply));
    const int count = xcb_get_property_value_length(types.reply) / 4;
    return std::any_of(values, values + count, [&](xcb_atom_t type) {
        return type != XCB_ATOM_NONE && (type == desktop || type == dock);
    });
}

// The window manager's client list; nothing when no window manager keeps
// one (the property is missing, not merely empty).
std::optional<std::vector<xcb_window_t>> managedClients(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t clients = internAtom(connection, "_NET_CLIENT_LIST");
    if (clients == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    Freed list(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clients, XCB_ATOM_WINDOW, 0, 65536), nullptr));
    if (!list || list->type == XCB_ATOM_NONE || list->format != 32) {
        return std::nullopt;
    }
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.reply));
    return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(list.reply) / 4);
}

// Without a window manager, applications' windows are the root's children
// that are shown, leaving out pop-ups (override-redirect menus, tooltips).
std::vector<xcb_window_t> shownTopLevelWindows(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<xcb_window_t> result;
    Freed tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return result;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    const int count = xcb_query_tree_children_length(tree.reply);
    for (int index = 0; index < count; ++index) {
        Freed attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[index]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->override_redirect == 0) {
            result.push_back(children[index]);
        }
    }
    return result;
}

} // namespace

std::vector<CapturableWindow> WindowCapture::clientWindows() {
    int screenNumber = 0;
    xcb_connection_t* connection = connectToDisplay(&screenNumber);
    std::vector<CapturableWindow> windows;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    if (screens.rem > 0) {
        const xcb_window_t root = screens.data->root;
        std::optional<std::vector<xcb_window_t>> ids = managedClients(connection, root);
        if (!ids) {
            ids = shownTopLevelWindows(connection, root);
        }
        for (const xcb_window_t id : *ids) {
            if (isDesktopOrDock(connection, id)) {
                continue;
            }
            if (auto window = describeWindow(connection, id)) {
                windows.push_back(std::move(*window));
            }
        }
    }
    xcb_disconnect(connection);
    return windows;
}

WindowPicture WindowCapture::picture(std::uint32_t windowID) {
    int screenNumber = 0;
    xcb_connection_t* c = connectToDisplay(&screenNumber);
    struct Disconnect {
        xcb_connection_t* connection;
        ~Disconnect() { xcb_disconnect(connection); }
    } disconnect{c};
    if (!hasExtension(c, &xcb_composite_id)) {
        throw captureError(ErrorCode::missingExtension, "The X server lacks the Composite extension.");
    }
    Freed composite(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    if (!composite || (composite->major_version == 0 && composite->minor_version < 2)) {
        throw captureError(ErrorCode::missingExtension, "The X server's Composite extension is too old.");
    }
    Freed attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, windowID), nullptr));
    Freed geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, windowID), nullptr));
    if (!attributes || !geometry) {
        throw captureError(ErrorCode::windowNotFound, "The window does not exist.");
    }
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        throw captureError(ErrorCode::windowNotFound, "The window is not shown.");
    }
    if (geometry->depth < 24) {
        throw captureError(ErrorCode::unsupportedFormat, "The window's pixel format cannot be read.");
    }
    // Redirecting gives the window an off-screen copy (filled from what the
    // screen shows); it lasts as long as this connection. A window another
    // client redirected already (a compositing window manager) serves as
    // well, so a refusal here is no failure.
    std::free(xcb_request_check(c, xcb_composite_redirect_window_checked(c, windowID, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    // Without a compositing manager the copy starts as what the screen
    // showed, so parts covered by other windows hold only the background
    // until the application has answered the exposure it was just sent.
    Freed manager(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, internAtom(c, "_NET_WM_CM_S" + std::to_string(screenNumber))), nullptr));
    if (!manager || manager->owner == XCB_WINDOW_NONE) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    if (xcb_generic_error_t* error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, windowID, pixmap))) {
        std::free(error);
        throw captureError(ErrorCode::windowNotFound, "The window has no picture.");
    }
    const int width = geometry->width;
    const int height = geometry->height;
    Freed image(xcb_get_image_reply(c,
                                    xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0,
                                                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
                                    nullptr));
    xcb_free_pixmap(c, pixmap);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (!image || xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.reply)) < count * 4) {
        throw captureError(ErrorCode::unsupportedFormat, "The window's picture could not be read.");
    }
    WindowPicture result{width, height, std::vector<std::uint32_t>(count)};
    copyOpaque(xcb_get_image_data(image.reply), reinterpret_cast<std::uint8_t*>(result.pixels.data()), count);
    return result;
}

std::optional<WindowPicture> WindowCapture::icon(std::uint32_t windowID, int side) {
    int screenNumber = 0;
    xcb_connection_t* c = connectToDisplay(&screenNumber);
    struct Disconnect {
        xcb_connection_t* connection;
        ~Disconnect() { xcb_disconnect(connection); }
    } disconnect{c};
    const xcb_atom_t property = internAtom(c, "_NET_WM_ICON");
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // Icons are width, height, then width × height pixels, one after
    // another; a client may write anything, so every size is checked
    // against what is left.
    Freed reply(xcb_get_property_reply(c, xcb_get_property(c, 0, windowID, property, XCB_ATOM_CARDINAL, 0, 1 << 22),
                                       nullptr));
    if (!reply || reply->format != 32) {
        return std::nullopt;
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
    const std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)) / 4;
    const std::uint32_t* best = nullptr;
    std::uint32_t bestWidth = 0;
    std::uint32_t bestHeight = 0;
    const auto sharp = [side](std::uint32_t w, std::uint32_t h) { return std::min(w, h) >= 2u * static_cast<std::uint32_t>(side); };
    for (std::size_t at = 0; at + 2 <= length;) {
        const std::uint32_t w = data[at];
        const std::uint32_t h = data[at + 1];
        if (w == 0 || h == 0 || w > 4096 || h > 4096 || static_cast<std::size_t>(w) * h > length - at - 2) {
            break;
        }
        if (std::min(w, h) >= static_cast<std::uint32_t>(side)) {
            bool better = best == nullptr;
            if (!better && sharp(w, h) != sharp(bestWidth, bestHeight)) {
                better = sharp(w, h);
            } else if (!better) {
                // Among sharp ones the smallest, among the others the largest.
                better = sharp(w, h) ? w * h < bestWidth * bestHeight : w * h > bestWidth * bestHeight;
            }
            if (better) {
                best = data + at + 2;
                bestWidth = w;
                bestHeight = h;
            }
        }
        at += 2 + static_cast<std::size_t>(w) * h;
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return WindowPicture{static_cast<int>(bestWidth), static_cast<int>(bestHeight),
                         std::vector<std::uint32_t>(best, best + static_cast<std::size_t>(bestWidth) * bestHeight)};
}

struct WindowCapture::Session {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_window_t root = 0;
    std::uint8_t damageEvent = 0;
    xcb_damage_damage_t damage = 0;
    xcb_pixmap_t pixmap = 0;
    // The pointer is drawn (XFixes cursor events and images).
    bool xfixes = false;
    // XFixes regions: what the application was asked to draw is tracked.
    bool regions = false;
    bool shm = false;
    xcb_shm_seg_t segment = 0;
    int segmentId = -1;
    std::uint8_t* segmentMemory = nullptr;
    std::size_t segmentSize = 0;

    int width = 0;
    int height = 0;
    bool viewable = false;
    bool destroyed = false;
    bool dirty = true;
    bool pictureDelivered = false;
    // The parts of the window the server asked the application to draw
    // (its exposures) that it has not drawn since, the parts drawn since
    // the damage was last taken, and all drawn since the events at hand
    // began to be read; server-side regions.
    xcb_xfixes_region_t undrawn = 0;
    xcb_xfixes_region_t drawn = 0;
    xcb_xfixes_region_t drawnLately = 0;
    bool drewLately = false;
    bool awaitingDrawing = false;
    std::chrono::steady_clock::time_point awaitingSince;
    std::unique_ptr<BufferPool> pool;
    std::size_t poolStride = 0;
    int poolHeight = 0;

    // The pointer's current picture. The server announces each change of
    // it (XFixes cursor events), so it is fetched only then; between
    // changes only the pointer's position is asked for, a small reply
    // instead of the whole picture on every tick.
    struct CursorImage {
        int width = 0;
        int height = 0;
        int xhot = 0;
        int yhot = 0;
        std::uint32_t serial = 0;
        std::vector<std::uint32_t> pixels; // premultiplied ARGB
    };
    std::uint8_t xfixesEvent = 0;
    bool cursorChanged = true;
    std::optional<CursorImage> cursor;

    struct Pointer {
        int x = 0; // top left of the pointer image, window coordinates
        int y = 0;
        int width = 0;
        int height = 0;
        std::uint32_t serial = 0;
        bool operator==(const Pointer& other) const = default;
    };
    std::optional<Pointer> pointer;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopRequested = false;

    ~Session() {
        if (segmentMemory != nullptr) {
            shmdt(segmentMemory);
        }
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }

    void namePixmap() {
        if (pixmap != 0) {
            xcb_free_pixmap(connection, pixmap);
            pixmap = 0;
        }
        if (!viewable) {
            return;
        }
        xcb_pixmap_t named = xcb_generate_id(connection);
        xcb_generic_error_t* error =
            xcb_request_check(connection, xcb_composite_name_window_pixmap_checked(connection, window, named));
        if (error == nullptr) {
            pixmap = named;
        }
        // Without an off-screen copy the window is read directly, which works
        // while it is visible.
        std::free(error);
    }

    bool ensureSegment(std::size_t bytes) {
        if (!shm) {
            return false;
        }
        if (segmentSize >= bytes) {
            return true;
        }
        if (segmentMemory != nullptr) {
            xcb_shm_detach(connection, segment);
            shmdt(segmentMemory);
            segmentMemory = nullptr;
            segmentSize = 0;
        }
        int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            shm = false;
            return false;
        }
        void* memory = shmat(id, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            shm = false;
            return false;
        }
        segment = xcb_generate_id(connection);
        xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, id, 0));
        // Once the server holds it, the segment goes away with the last user.
        shmctl(id, IPC_RMID, nullptr);
        if (error != nullptr) {
            std::free(error);
            shmdt(memory);
            shm = false;
            return false;
        }
        segmentMemory = static_cast<std::uint8_t*>(memory);
        segmentSize = bytes;
        return true;
    }

    // Copies the window's picture into `target` (opaque BGRA, rows
    // `stride` bytes apart).
    bool read(std::uint8_t* target, std::size_t stride) {
        xcb_drawable_t drawable = pixmap != 0 ? pixmap : window;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        const std::uint8_t* pixels = nullptr;
        xcb_get_image_reply_t* plain = nullptr;
        if (ensureSegment(rowBytes * static_cast<std::size_t>(height))) {
            Freed reply(xcb_shm_get_image_reply(
                connection,
                xcb_shm_get_image(connection, drawable, 0, 0, static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                nullptr));
            if (!reply) {
                return false;
            }
            pixels = segmentMemory;
        } else {
            plain = xcb_get_image_reply(connection,
                                        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0,
                                                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
                                        nullptr);
            if (plain == nullptr ||
                static_cast<std::size_t>(xcb_get_image_data_length(plain)) < rowBytes * static_cast<std::size_t>(height)) {
                std::free(plain);
                return false;
            }
            pixels = xcb_get_image_data(plain);
        }
        // Depth-24 windows leave the fourth byte undefined, and a
        // translucent window is recorded as if shown on black: every pixel
        // is made opaque on its way out of the server's image.
        for (int y = 0; y < height; ++y) {
            copyOpaque(pixels + rowBytes * static_cast<std::size_t>(y), target + stride * static_cast<std::size_t>(y),
                       static_cast<std::size_t>(width));
        }
        std::free(plain);
        if (pointer) {
            drawPointer(target, stride);
        }
        return true;
    }

    void drawPointer(std::uint8_t* target, std::size_t stride) const {
        const Pointer& p = *pointer;
        for (int row = 0; row < p.height; ++row) {
            int y = p.y + row;
            if (y < 0 || y >= height) {
                continue;
            }
            for (int column = 0; column < p.width; ++column) {
                int x = p.x + column;
                if (x < 0 || x >= width) {
                    continue;
                }
                std::uint32_t argb = cursor->pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(p.width) +
                                                    static_cast<std::size_t>(column)];
                std::uint32_t alpha = argb >> 24;
                if (alpha == 0) {
                    continue;
                }
                std::uint8_t* pixel = target + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 4;
                // Premultiplied: result = pointer + background × (1 − alpha).
                for (int channel = 0; channel < 3; ++channel) {
                    std::uint32_t source = (argb >> (8 * channel)) & 0xff;
                    pixel[channel] = static_cast<std::uint8_t>(std::min<std::uint32_t>(
                        255, source + (pixel[channel] * (255 - alpha) + 127) / 255));
                }
            }
        }
    }

    // Reads the pointer; returns whether its picture on the window changed.
    bool updatePointer() {
        if (cursorChanged) {
            cursorChanged = false;
            Freed image(xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr));
            cursor.reset();
            if (image) {
                const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.reply);
                CursorImage now{image->width, image->height, image->xhot, image->yhot, image->cursor_serial,
                                std::vector<std::uint32_t>(
                                    pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(image.reply))};
                if (now.pixels.size() >= static_cast<std::size_t>(now.width) * static_cast<std::size_t>(now.height)) {
                    cursor = std::move(now);
                }
            }
        }
        std::optional<Pointer> now;
        if (cursor) {
            Freed where(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
            if (where && where->same_screen != 0) {
                Pointer p;
                p.x = where->win_x - cursor->xhot;
                p.y = where->win_y - cursor->yhot;
                p.width = cursor->width;
                p.height = cursor->height;
                p.serial = cursor->serial;
                if (p.x < width && p.y < height && p.x + p.width > 0 && p.y + p.height > 0) {
                    now = p;
                }
            }
        }
        bool changed = now != pointer;
        pointer = now;
        return changed;
    }

    // An exposure of the window: the server asked its application to
    // draw that part, which the off-screen copy does not hold until then.
    // A window with a background of its own has it painted there by the
    // server first, in the same request, so that drawing is reported just
    // before the exposure; what was drawn since these events began to be
    // read is not waited for.
    void noteExposure(const xcb_expose_event_t& expose) {
        if (!regions || expose.window != window) {
            return;
        }
        const xcb_rectangle_t part{static_cast<std::int16_t>(expose.x), static_cast<std::int16_t>(expose.y), expose.width,
                                   expose.height};
        const xcb_xfixes_region_t exposed = xcb_generate_id(connection);
        xcb_xfixes_create_region(connection, exposed, 1, &part);
        if (drewLately) {
            xcb_xfixes_subtract_region(connection, exposed, drawnLately, exposed);
        }
        xcb_xfixes_union_region(connection, undrawn, exposed, undrawn);
        xcb_xfixes_destroy_region(connection, exposed);
        if (!awaitingDrawing) {
            awaitingDrawing = true;
            awaitingSince = std::chrono::steady_clock::now();
        }
    }

    // Takes the damage reported so far; what was drawn no longer waits.
    // Events are handled in the order the server sent them, so an exposure
    // is always known before the drawing that answers it.
    void takeDamage() {
        if (!regions) {
            xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
            return;
        }
        xcb_damage_subtract(connection, damage, XCB_NONE, drawn);
        xcb_xfixes_subtract_region(connection, undrawn, drawn, undrawn);
        xcb_xfixes_union_region(connection, drawnLately, drawn, drawnLately);
        drewLately = true;
    }

    // Whether the application still owes a drawing it was asked for: a
    // picture read now would show nothing where it has not drawn.
    bool owesDrawing(double patience) {
        if (!awaitingDrawing) {
            return false;
        }
        Freed left(xcb_xfixes_fetch_region_reply(connection, xcb_xfixes_fetch_region(connection, undrawn), nullptr));
        const bool drawnAll = !left || left->extents.width == 0 || left->extents.height == 0;
        const bool outOfPatience = std::chrono::steady_clock::now() - awaitingSince >=
                                   std::chrono::duration<double>(std::max(patience, 0.0));
        if (drawnAll || outOfPatience) {
            awaitingDrawing = false;
            xcb_xfixes_set_region(connection, undrawn, 0, nullptr);
            return false;
        }
        return true;
    }

    void handleEvents() {
        if (drewLately) {
            xcb_xfixes_set_region(connection, drawnLately, 0, nullptr);
            drewLately = false;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            std::uint8_t type = event->response_type & 0x7f;
            if (xfixes && type == xfixesEvent + XCB_XFIXES_CURSOR_NOTIFY) {
                cursorChanged = true;
            } else if (type == damageEvent + XCB_DAMAGE_NOTIFY) {
                dirty = true;
                takeDamage();
            } else if (type == XCB_EXPOSE) {
                noteExposure(*reinterpret_cast<xcb_expose_event_t*>(event));
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (configure->window == window && (configure->width != width || configure->height != height)) {
                    width = configure->width;
                    height = configure->height;
                    // The off-screen copy is reallocated on resize; a new
                    // name refers to the new one.
                    namePixmap();
                    dirty = true;
                }
            } else if (type == XCB_MAP_NOTIFY) {
                if (reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window) {
                    viewable = true;
                    namePixmap();
                    dirty = true;
                }
            } else if (type == XCB_UNMAP_NOTIFY) {
                if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window) {
                    viewable = false;
                    namePixmap();
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window) {
                    destroyed = true;
                }
            }
            std::free(event);
        }
        xcb_flush(connection);
    }
};

WindowCapture::WindowCapture(WindowCaptureConfiguration configuration, FrameHandler frames, StopHandler stopped)
    : configuration_(configuration), frames_(std::move(frames)), stopped_(std::move(stopped)) {}

WindowCapture::~WindowCapture() {
    stop();
}

void WindowCapture::start() {
    auto session = std::make_unique<Session>();
    int screenNumber = 0;
    session->connection = connectToDisplay(&screenNumber);
    xcb_connection_t* c = session->connection;
    session->window = configuration_.windowID;

    if (!hasExtension(c, &xcb_composite_id) || !hasExtension(c, &xcb_damage_id)) {
        throw captureError(ErrorCode::missingExtension,
                           "The X server lacks the Composite or DAMAGE extension that window capture needs.");
    }
    Freed composite(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    Freed damage(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    if (!composite || (composite->major_version == 0 && composite->minor_version < 2) || !damage) {
        throw captureError(ErrorCode::missingExtension, "The X server's Composite extension is too old for window capture.");
    }
    session->damageEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    if (hasExtension(c, &xcb_xfixes_id)) {
        Freed xfixes(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        session->xfixes = configuration_.showsCursor && xfixes && xfixes->major_version >= 1;
        session->regions = xfixes && xfixes->major_version >= 2;
    }
    if (hasExtension(c, &xcb_shm_id)) {
        Freed shm(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        session->shm = static_cast<bool>(shm);
    }

    const xcb_setup_t* setup = xcb_get_setup(c);
    Freed attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, session->window), nullptr));
    Freed geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, session->window), nullptr));
    if (!attributes || !geometry) {
        throw captureError(ErrorCode::windowNotFound, "The window to record does not exist.");
    }
    bool thirtyTwoBits = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == geometry->depth && it.data->bits_per_pixel == 32) {
            thirtyTwoBits = true;
        }
    }
    if (!thirtyTwoBits || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || geometry->depth < 24) {
        throw captureError(ErrorCode::unsupportedFormat, "The window's pixel format cannot be recorded (it needs 24 or 32 bits per pixel).");
    }
    session->root = geometry->root;
    if (session->xfixes) {
        session->xfixesEvent = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;
        xcb_xfixes_select_cursor_input(c, session->root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    }
    session->width = geometry->width;
    session->height = geometry->height;
    session->viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;

    if (session->regions) {
        session->undrawn = xcb_generate_id(c);
        xcb_xfixes_create_region(c, session->undrawn, 0, nullptr);
        session->drawn = xcb_generate_id(c);
        xcb_xfixes_create_region(c, session->drawn, 0, nullptr);
        session->drawnLately = xcb_generate_id(c);
        xcb_xfixes_create_region(c, session->drawnLately, 0, nullptr);
    }
    // Listening, starting the damage record and redirecting happen with
    // the server grabbed: no other client draws in between, so the
    // exposures seen are those of the redirect and later ones, and every
    // drawing from the redirect on is reported as damage (the background
    // the server paints for it included), nothing from before it. The grab
    // ends with the connection when a step throws.
    xcb_grab_server(c);
    // The window's exposures reach this connection too (every client may
    // select them), so that the capture knows what its application was
    // asked to draw.
    std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, session->window, XCB_CW_EVENT_MASK, &events));
    if (error != nullptr) {
        std::free(error);
        throw captureError(ErrorCode::windowNotFound, "The window to record does not exist.");
    }
    session->damage = xcb_generate_id(c);
    error = xcb_request_check(c, xcb_damage_create_checked(c, session->damage, session->window,
                                                            XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (error != nullptr) {
        std::free(error);
        throw captureError(ErrorCode::windowNotFound, "The window to record does not exist.");
    }
    // A new damage record starts with the window's visible part: that is
    // no drawing.
    xcb_damage_subtract(c, session->damage, XCB_NONE, XCB_NONE);
    // Keep an off-screen copy of the window so that it can be read while
    // covered. Another client may already have redirected it (a compositing
    // window manager), which serves as well.
    std::free(xcb_request_check(c, xcb_composite_redirect_window_checked(c, session->window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    xcb_ungrab_server(c);
    session->namePixmap();
    xcb_flush(c);

    Session* running = session.get();
    session_ = std::move(session);
    running->thread = std::thread([this, running] {
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(configuration_.minimumFrameInterval));
        auto next = std::chrono::steady_clock::now();
        const int depth = std::max(configuration_.queueDepth, 1);
        for (;;) {
            {
                std::unique_lock lock(running->mutex);
                if (running->wake.wait_until(lock, next, [running] { return running->stopRequested; })) {
                    return;
                }
            }
            next += interval;
            auto now = std::chrono::steady_clock::now();
            if (next < now) {
                next = now + interval;
            }

            running->handleEvents();
            if (xcb_connection_has_error(running->connection) != 0) {
                stopped_(captureError(ErrorCode::connectionLost, "The connection to the X display was lost."));
                return;
            }
            if (running->destroyed) {
                stopped_(captureError(ErrorCode::windowClosed, "The recorded window was closed."));
                return;
            }
            WindowFrame frame;
            frame.sample.presentationTime = MediaTime::fromHostSeconds(hostUptime());
            if (!running->viewable || running->width <= 0 || running->height <= 0) {
                frame.status = WindowFrameStatus::suspended;
                frames_(std::move(frame));
                continue;
            }
            if (running->xfixes && running->updatePointer()) {
                running->dirty = true;
            }
            if (running->owesDrawing(configuration_.drawingPatience)) {
                frame.status = running->pictureDelivered ? WindowFrameStatus::idle : WindowFrameStatus::blank;
                frames_(std::move(frame));
                continue;
            }
            if (!running->dirty) {
                frame.status = WindowFrameStatus::idle;
                frames_(std::move(frame));
                continue;
            }
            // Rows start on 64-byte boundaries for the scaler and encoder.
            const std::size_t stride = (static_cast<std::size_t>(running->width) * 4 + 63) / 64 * 64;
            if (!running->pool || running->poolStride != stride || running->poolHeight != running->height) {
                running->pool = std::make_unique<BufferPool>(stride * static_cast<std::size_t>(running->height), depth);
                running->poolStride = stride;
                running->poolHeight = running->height;
            }
            std::shared_ptr<std::vector<std::uint8_t>> picture = running->pool->take();
            // Every picture is still held downstream: skip this tick and
            // try again on the next one.
            if (!picture) {
                continue;
            }
            running->dirty = false;
            if (!running->read(picture->data(), stride)) {
                running->dirty = true;
                continue;
            }
            frame.status = WindowFrameStatus::complete;
            frame.sample.format = VideoFormat{PixelFormat::bgra, running->width, running->height};
            frame.sample.sampleCount = 1;
            frame.sample.planes = {MediaPlane{0, stride}};
            frame.sample.storage = std::move(picture);
            running->pictureDelivered = true;
            frames_(std::move(frame));
        }
    });
}

void WindowCapture::stop() {
    if (!session_) {
        return;
    }
    {
        std::lock_guard lock(session_->mutex);
        session_->stopRequested = true;
    }
    session_->wake.notify_all();
    if (session_->thread.joinable()) {
        session_->thread.join();
    }
    session_.reset();
}

} // namespace mirvak
