/*
 * Answers questions about the desktop's windows from the properties that window managers and
 * clients keep on the X server. The stack opens a connection and looks up its atoms once, on
 * construction; its queries then send requests and wait for the replies. The watcher has a
 * separate connection, on which it listens for changes of the active window. Each object owns its
 * connection and disconnects it at the end; without a display both still construct, and their
 * methods report nothing found.
 */
#include "Mirvak/platform/DesktopWindowStack.h"

#include "Mirvak/platform/X11Display.h"
#include "MirvakCore/platform/ApplicationIdentity.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace mirvak {

namespace {

// Frees an xcb reply when it goes out of scope.
template <class Reply>
struct Owned {
    explicit Owned(Reply* value) : reply(value) {}
    ~Owned() { std::free(reply); }
    // A copy would free the same reply twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
    Reply* reply;
};

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only when
// the request itself fails. Each call waits for one round trip.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    Owned reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The caller owns the result and must disconnect it. Null when DISPLAY is not set or the
// connection is in error.
xcb_connection_t* openDisplay(int* screenNumber) {
    if (std::getenv("DISPLAY") == nullptr) {
        return nullptr;
    }
    X11Display::Connection connection = X11Display::open(nullptr, screenNumber);
    if (xcb_connection_has_error(connection.get()) != 0) {
        return nullptr;
    }
    return connection.release();
}

// Screen 0 is the first and takes no step. A number past the last screen runs the list out and
// gives XCB_WINDOW_NONE.
xcb_window_t rootOf(xcb_connection_t* connection, int screenNumber) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    return screens.rem > 0 ? screens.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// The class part of a WM_CLASS value ("instance\0Class\0").
std::string classOf(xcb_get_property_reply_t* reply) {
    // The server answers format 0 for a property that is not set, so a window without a class
    // gives an empty string.
    if (reply == nullptr || reply->format != 8) {
        return {};
    }
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    const std::string_view value(text, length);
    // For "term\0Term\0" the split is at 4, the rest is "Term\0" and the second search cuts it to
    // "Term". A value without the final null is taken to its end.
    const auto split = value.find('\0');
    if (split == std::string_view::npos) {
        return {};
    }
    std::string_view name = value.substr(split + 1);
    if (const auto end = name.find('\0'); end != std::string_view::npos) {
        name = name.substr(0, end);
    }
    return std::string(name);
}

// Changes A to Z only, so the result does not depend on the locale.
char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerASCII(a[i]) != lowerASCII(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

DesktopWindowStack::DesktopWindowStack() {
    connection_ = openDisplay(&screenNumber_);
    if (!connection_) {
        return;
    }
    root_ = rootOf(connection_, screenNumber_);
    activeAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    stackingAtom_ = internAtom(connection_, "_NET_CLIENT_LIST_STACKING");
    typeAtom_ = internAtom(connection_, "_NET_WM_WINDOW_TYPE");
    normalAtom_ = internAtom(connection_, "_NET_WM_WINDOW_TYPE_NORMAL");
    extentsAtom_ = internAtom(connection_, "_NET_FRAME_EXTENTS");
    pidAtom_ = internAtom(connection_, "_NET_WM_PID");
    // The compositor's selection is named per screen, such as _NET_WM_CM_S0 for screen 0.
    compositorAtom_ = internAtom(connection_, ("_NET_WM_CM_S" + std::to_string(screenNumber_)).c_str());
}

DesktopWindowStack::~DesktopWindowStack() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

// Reads the active window from the root, then asks that window about itself. If it closes in
// between, the result still carries its id, with an empty class and no process id read.
std::optional<DesktopWindowStack::Frontmost> DesktopWindowStack::frontmost() {
    if (!connection_ || xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    Owned active(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || active->format != 32 || xcb_get_property_value_length(active.reply) < 4) {
        return std::nullopt;
    }
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.reply));
    if (window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // Both requests go out before either reply is read, so they share one round trip. Lengths
    // count 32-bit units: 256 allows 1024 bytes of class text.
    const auto classCookie = xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    const auto pidCookie = xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1);
    Owned windowClass(xcb_get_property_reply(connection_, classCookie, nullptr));
    Owned pid(xcb_get_property_reply(connection_, pidCookie, nullptr));
    Frontmost result;
    result.window = window;
    result.windowClass = classOf(windowClass.reply);
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.reply) >= 4) {
        result.processID = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.reply));
    }
    return result;
}

// Narrows the windows by class first and calls `describe`, which waits for the server each time,
// only for those that match. The overload taking a list then makes the final choice.
std::optional<FrameRect> DesktopWindowStack::companionFrame(const std::string& identity) {
    if (!connection_ || xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    Owned stacking(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, stackingAtom_, XCB_ATOM_WINDOW, 0, 65536), nullptr));
    if (!stacking || stacking->format != 32) {
        return std::nullopt;
    }
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(stacking.reply));
    // The value's length is in bytes, so 12 bytes hold three window ids.
    const std::vector<xcb_window_t> bottomUp(ids, ids + xcb_get_property_value_length(stacking.reply) / 4);

    // Every window's class first, all requests sent before any reply is
    // read, so that the walk costs one round trip and not one per window.
    std::vector<xcb_get_property_cookie_t> classes;
    classes.reserve(bottomUp.size());
    for (const xcb_window_t window : bottomUp) {
        classes.push_back(xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    }
    std::vector<xcb_window_t> candidates; // from the top
    std::vector<std::string> candidateClasses;
    // The property lists the bottom window first, so walking down gives the topmost first. For
    // three windows the index takes 2, 1, 0; comparing before the decrement ends the loop without
    // the unsigned index wrapping inside it, also for an empty list.
    for (std::size_t index = bottomUp.size(); index-- > 0;) {
        Owned reply(xcb_get_property_reply(connection_, classes[index], nullptr));
        const std::string windowClass = classOf(reply.reply);
        if (!windowClass.empty() && ApplicationIdentity::bundleIDForWindowClass(windowClass) == identity) {
            candidates.push_back(bottomUp[index]);
            candidateClasses.push_back(windowClass);
        }
    }
    std::vector<Client> fromTop;
    // A window that closed since the list was read has no description and drops out; the others
    // keep their order from the top.
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        std::optional<Client> client = describe(candidates[index]);
        if (client) {
            client->windowClass = candidateClasses[index];
            fromTop.push_back(std::move(*client));
        }
    }
    return companionFrame(fromTop, identity);
}

// Takes a window already known, so type, size and identity are not checked as they are for a
// companion.
std::optional<FrameRect> DesktopWindowStack::mappedFrame(std::uint32_t window) {
    if (!connection_ || xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    const std::optional<Client> client = describe(window);
    if (!client || !client->mapped) {
        return std::nullopt;
    }
    return client->frame;
}

// Callers check the connection first and fill in `windowClass` themselves where they need it. The
// five requests are sent together and cost one round trip.
std::optional<DesktopWindowStack::Client> DesktopWindowStack::describe(std::uint32_t window) {
    const auto attributesCookie = xcb_get_window_attributes(connection_, window);
    const auto typeCookie = xcb_get_property(connection_, 0, window, typeAtom_, XCB_ATOM_ATOM, 0, 1);
    const auto geometryCookie = xcb_get_geometry(connection_, window);
    // The geometry's own position is relative to the parent, which is often the window manager's
    // frame. Translating the window's corner 0,0 gives its place on the root.
    const auto originCookie = xcb_translate_coordinates(connection_, window, root_, 0, 0);
    const auto extentsCookie = xcb_get_property(connection_, 0, window, extentsAtom_, XCB_ATOM_CARDINAL, 0, 4);
    Owned attributes(xcb_get_window_attributes_reply(connection_, attributesCookie, nullptr));
    Owned type(xcb_get_property_reply(connection_, typeCookie, nullptr));
    Owned geometry(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
    Owned origin(xcb_translate_coordinates_reply(connection_, originCookie, nullptr));
    Owned extents(xcb_get_property_reply(connection_, extentsCookie, nullptr));
    if (!attributes || !geometry || !origin) {
        return std::nullopt; // gone while being read
    }
    Client client;
    // Viewable means that the window and its ancestors are all mapped.
    client.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // Only the first type the window lists is compared. Without the property, `normal` keeps its
    // initial value.
    if (type && type->format == 32 && xcb_get_property_value_length(type.reply) >= 4) {
        client.normal = *static_cast<const xcb_atom_t*>(xcb_get_property_value(type.reply)) == normalAtom_;
    }
    std::array<std::uint32_t, 4> border{0, 0, 0, 0}; // left, right, top, bottom
    // Four 32-bit values make 16 bytes; with fewer the borders stay 0 and the frame is the bare
    // window.
    if (extents && extents->format == 32 && xcb_get_property_value_length(extents.reply) >= 16) {
        std::memcpy(border.data(), xcb_get_property_value(extents.reply), sizeof(border));
    }
    // An origin of 100,130, a size of 800 by 600 and borders of 2, 2, 30, 2 give a frame at 98,100
    // of 804 by 632.
    client.frame = FrameRect{static_cast<double>(origin->dst_x) - border[0],
                             static_cast<double>(origin->dst_y) - border[2],
                             static_cast<double>(geometry->width) + border[0] + border[1],
                             static_cast<double>(geometry->height) + border[2] + border[3]};
    return client;
}

// Works on the given list alone, without the server. The first match wins, so the list must run
// from the top; a side exactly as long as the minimum is refused.
std::optional<FrameRect> DesktopWindowStack::companionFrame(const std::vector<Client>& fromTop,
                                                            const std::string& identity) {
    for (const Client& client : fromTop) {
        if (client.mapped && client.normal && client.frame.width > minimumCompanionSide &&
            client.frame.height > minimumCompanionSide &&
            ApplicationIdentity::bundleIDForWindowClass(client.windowClass) == identity) {
            return client.frame;
        }
    }
    return std::nullopt;
}

bool DesktopWindowStack::compositing() {
    if (!connection_ || compositorAtom_ == XCB_ATOM_NONE) {
        return false;
    }
    // A compositing manager holds this selection while it runs. The owner is asked for at each
    // call, so a start or stop is noticed.
    Owned owner(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, compositorAtom_),
                                              nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// Compares whole names without regard to ASCII case: "nautilus" matches, a longer name that
// contains it does not.
bool DesktopWindowStack::isFileManagerClass(const std::string& windowClass) {
    static constexpr std::array<std::string_view, 8> fileManagers{
        "org.gnome.Nautilus", "Nautilus", "dolphin", "Thunar", "Nemo", "Caja", "Pcmanfm", "pcmanfm-qt"};
    for (const std::string_view name : fileManagers) {
        if (sameIgnoringCase(name, windowClass)) {
            return true;
        }
    }
    return false;
}

// --- The watcher ---------------------------------------------------------------------

ActiveWindowWatcher::ActiveWindowWatcher() {
    int screenNumber = 0;
    connection_ = openDisplay(&screenNumber);
    if (!connection_) {
        return;
    }
    activeAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    const xcb_window_t root = rootOf(connection_, screenNumber);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // The server sends property changes on the root only to clients that select them.
    xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
    // Requests wait in xcb's buffer, and nothing later here sends them: without the flush the
    // selection might never reach the server.
    xcb_flush(connection_);
}

ActiveWindowWatcher::~ActiveWindowWatcher() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

// For waiting until events arrive, after which `takeChange` reads them; -1 without a display.
int ActiveWindowWatcher::descriptor() const { return connection_ ? xcb_get_file_descriptor(connection_) : -1; }

bool ActiveWindowWatcher::takeChange() {
    if (!connection_) {
        return false;
    }
    bool changed = false;
    // Empties the queue even after a match, so several changes are told as one. An event left in
    // xcb's queue would no longer make the descriptor readable.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events sent by another client and is masked off, so those count too.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeAtom_) {
            changed = true;
        }
        std::free(event);
    }
    return changed;
}

} // namespace mirvak
