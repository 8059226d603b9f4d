/*
 * Finds the desktop's accessibility bus and reads its on/off switch with blocking D-Bus talks on
 * short-lived private connections. A talk sets up an OwnContext, makes a registered connection in
 * it through connect, asks the launcher or just notes that the bus let it in, then closes the
 * connection and drains the context. Where a bus may be named locally, the environment variable is
 * read first, then the X root window property, and the launcher is asked last. Failures come back
 * as null, none or false, and a timedOut flag separates silence from refusal where reach needs
 * that. No state outlives a call.
 */
#include "Mirvak/platform/AccessibilityBusStatus.h"

#include "Mirvak/platform/X11Display.h"

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace mirvak {
namespace {

// Drops one GObject reference; unique_ptr never runs a deleter on null, so a failed connection
// needs no check here.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
// XCB replies are malloc'ed blocks that the caller must release with free, not delete.
struct Free {
    void operator()(void* memory) const { std::free(memory); }
};

using Connection = std::unique_ptr<GDBusConnection, Unref>;

// Serves as the bus name and, in askLauncher, as the interface name too.
constexpr const char* launcher = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";

// Keeps the timeout at 1 ms or more: a bound of 0 or -1 becomes 1. GIO reads -1 as its own default
// timeout, which would break the bound.
gint timeout(std::chrono::milliseconds bound) { return static_cast<gint>(std::max<std::int64_t>(1, bound.count())); }

// Returns a reference the caller owns, or null on any failure; the reason is dropped. Floating
// `arguments` are consumed by the call.
GVariant* call(GDBusConnection* connection, const char* interface, const char* method, GVariant* arguments,
               const GVariantType* reply, std::chrono::milliseconds bound) {
    return g_dbus_connection_call_sync(connection, launcher, launcherPath, interface, method, arguments, reply,
                                       G_DBUS_CALL_FLAGS_NONE, timeout(bound), nullptr, nullptr);
}

// A variable set to an empty text counts as unset, so callers go on to their next source.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Lives on connect's stack while GIO holds a pointer to it, so connect may not return before
// `finished` is set.
struct Connecting {
    GDBusConnection* connection = nullptr;
    bool finished = false;
    bool cancelled = false;
};

void connectingFinished(GObject*, GAsyncResult* result, gpointer data) {
    auto* connecting = static_cast<Connecting*>(data);
    GError* error = nullptr;
    connecting->connection = g_dbus_connection_new_for_address_finish(result, &error);
    // Only the deadline cancels, so this error means the bound passed; a refusal or a bad address
    // leaves it false. It must be read before the error is cleared.
    connecting->cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    connecting->finished = true;
}

gboolean cancelConnecting(gpointer cancellable) {
    g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
    return G_SOURCE_REMOVE;
}

// A main context of the caller's own, its thread's default for one talk
// with a bus: GIO completes the connection there and, once it is closed,
// emits its "closed" signal there, which keeps the connection until it
// has run. Both are served before the context goes.
class OwnContext {
public:
    OwnContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    // Delivers what is already due without waiting for more, while the context is still the
    // thread's default. It must run on the thread that constructed the object, because the push
    // and the pop belong to one thread.
    ~OwnContext() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    // A copy would pop and release the same context twice.
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    GMainContext* get() const { return context_; }

private:
    GMainContext* context_;
};

// A client of the message bus at `address`, registered with it, made in
// `context` (the thread's default). GIO's own registration
// (G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION) waits 25 seconds for the
// bus's answer and cannot be cancelled, and its authentication none at
// all; here the authentication is cancelled at the bound and the `Hello`
// is sent with the bound as its timeout. `timedOut` tells a bus that let
// the bound pass from one that refused.
Connection connect(const OwnContext& context, const std::string& address, std::chrono::milliseconds bound,
                   bool* timedOut = nullptr) {
    GCancellable* cancellable = g_cancellable_new();
    Connecting connecting;
    g_dbus_connection_new_for_address(address.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr,
                                      cancellable, connectingFinished, &connecting);
    GSource* deadline = g_timeout_source_new(static_cast<guint>(timeout(bound)));
    g_source_set_callback(deadline, cancelConnecting, cancellable, nullptr);
    // The deadline sits in the context the loop below turns, so a blocking iteration wakes for it
    // even when the bus sends nothing.
    g_source_attach(deadline, context.get());
    // A cancelled authentication ends at once: its reads and writes watch
    // the cancellable.
    while (!connecting.finished) {
        g_main_context_iteration(context.get(), TRUE);
    }
    // Must come before the cancellable is released: the timer holds a bare pointer to it.
    // Destroying a timer that has already fired does no harm.
    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_object_unref(cancellable);

    // Takes over the reference the callback received, null when authentication failed. The flag is
    // written here and again after `Hello`, so it describes the last stage reached.
    Connection connection(connecting.connection);
    if (timedOut != nullptr) {
        *timedOut = connecting.cancelled;
    }
    if (!connection) {
        return connection;
    }
    GError* error = nullptr;
    // A message bus expects `Hello` before any other message. It gets the full bound again, so
    // with 1000 ms the two stages together may take about 2000 ms.
    std::unique_ptr<GVariant, VariantUnref> registered{g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeout(bound), nullptr, &error)};
    if (timedOut != nullptr) {
        *timedOut = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    }
    g_clear_error(&error);
    // A connection that authenticated but was not registered is closed here, so callers see null
    // whichever stage failed.
    if (!registered) {
        g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        connection.reset();
    }
    return connection;
}

// A given address wins over the environment; with neither there is null, and no bus is started.
Connection connectToSession(const OwnContext& context, const std::string& sessionBus,
                            std::chrono::milliseconds bound) {
    std::string address = sessionBus;
    if (address.empty()) {
        const char* fromEnvironment = variable("DBUS_SESSION_BUS_ADDRESS");
        if (fromEnvironment == nullptr) {
            return nullptr;
        }
        address = fromEnvironment;
    }
    return connect(context, address, bound);
}

// The launcher's answer; none when it refused or did not answer, and then
// `timedOut` tells which.
std::optional<std::string> askLauncher(GDBusConnection* connection, std::chrono::milliseconds bound,
                                       bool* timedOut = nullptr) {
    GError* error = nullptr;
    std::unique_ptr<GVariant, VariantUnref> answer{
        g_dbus_connection_call_sync(connection, launcher, launcherPath, launcher, "GetAddress", nullptr,
                                    G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeout(bound), nullptr, &error)};
    if (!answer) {
        if (timedOut != nullptr) {
            *timedOut = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        }
        g_clear_error(&error);
        return std::nullopt;
    }
    // The "&s" format borrows the text from `answer`, so it is copied before `answer` is released.
    const gchar* address = nullptr;
    g_variant_get(answer.get(), "(&s)", &address);
    // An empty text is still an answer: enabled accepts it as proof of a live launcher, while
    // launcherAddress and reach take it as no address.
    return std::string(address != nullptr ? address : "");
}

// The AT_SPI_BUS property of the root window of the display's default
// screen, which the launcher sets on X11 desktops.
std::optional<std::string> displayProperty() {
    if (variable("WAYLAND_DISPLAY") != nullptr) {
        return std::nullopt;
    }
    const char* display = variable("AT_SPI_DISPLAY");
    if (display == nullptr) {
        display = variable("DISPLAY");
    }
    if (display == nullptr) {
        return std::nullopt;
    }
    int screenNumber = 0;
    const X11Display::Connection connection = X11Display::open(display, &screenNumber);
    xcb_connection_t* x11 = connection.get();
    std::optional<std::string> result;
    if (xcb_connection_has_error(x11) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x11));
        // Steps to the root of the default screen. With two screens, number 1 takes one step and
        // leaves `rem` at 1; number 2 would run `rem` down to 0, and the check below then skips
        // the read.
        for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
            xcb_screen_next(&screens);
        }
        constexpr const char* name = "AT_SPI_BUS";
        // The 1 asks for the atom only if it exists, so a display where nobody has used the name
        // answers XCB_ATOM_NONE instead of creating it.
        std::unique_ptr<xcb_intern_atom_reply_t, Free> atom{xcb_intern_atom_reply(
            x11, xcb_intern_atom(x11, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
        if (screens.rem > 0 && atom && atom->atom != XCB_ATOM_NONE) {
            // The length counts four-byte units, so up to 8192 bytes are read. A property of
            // another type comes back with no bytes and ends as an empty value, hence as none.
            std::unique_ptr<xcb_get_property_reply_t, Free> property{xcb_get_property_reply(
                x11, xcb_get_property(x11, 0, screens.data->root, atom->atom, XCB_ATOM_STRING, 0, 2048), nullptr)};
            if (property && property->format == 8) {
                std::string value(static_cast<const char*>(xcb_get_property_value(property.get())),
                                  static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
                // Cuts at the first NUL, as the stored text may carry its terminator; without one,
                // `find` gives npos and the whole text stays.
                value = value.substr(0, value.find('\0'));
                if (!value.empty()) {
                    result = std::move(value);
                }
            }
        }
    }
    return result;
}

} // namespace

bool AccessibilityBusStatus::enabled(const std::string& sessionBus, std::chrono::milliseconds bound) {
    // Declared before the connection so that it is destroyed after it: the context must still be
    // there to serve the "closed" signal.
    const OwnContext context;
    Connection connection = connectToSession(context, sessionBus, bound);
    if (!connection) {
        return false;
    }
    bool result = false;
    // The launcher must answer first.
    if (askLauncher(connection.get(), bound)) {
        // With connecting and `Hello`, this is the fourth bounded wait, so a bound of 1000 ms
        // allows about 4000 ms in all.
        std::unique_ptr<GVariant, VariantUnref> status{call(connection.get(), "org.freedesktop.DBus.Properties", "Get",
                                                            g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                                                            G_VARIANT_TYPE("(v)"), bound)};
        if (status) {
            GVariant* inner = nullptr;
            // "v" hands out a new reference to the inner value, which the unique_ptr then owns.
            g_variant_get(status.get(), "(v)", &inner);
            std::unique_ptr<GVariant, VariantUnref> value{inner};
            // The type is checked first because g_variant_get_boolean accepts nothing but a
            // Boolean.
            result = value && g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
                     g_variant_get_boolean(value.get());
        }
    }
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return result;
}

// Only the launcher's step uses `bound`. An address from the variable or the property is returned
// without trying whether a bus answers there; `answers` does that.
std::optional<std::string> AccessibilityBusStatus::address(std::chrono::milliseconds bound) {
    if (const char* fromEnvironment = variable("AT_SPI_BUS_ADDRESS")) {
        return std::string(fromEnvironment);
    }
    if (std::optional<std::string> fromDisplay = displayProperty()) {
        return fromDisplay;
    }
    return launcherAddress({}, bound);
}

std::optional<std::string> AccessibilityBusStatus::launcherAddress(const std::string& sessionBus,
                                                                   std::chrono::milliseconds bound) {
    const OwnContext context;
    Connection connection = connectToSession(context, sessionBus, bound);
    if (!connection) {
        return std::nullopt;
    }
    std::optional<std::string> result = askLauncher(connection.get(), bound);
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    if (result && result->empty()) {
        return std::nullopt;
    }
    return result;
}

// Names a bus first, then tries it. While naming, a timeout gives `silent` and a quick failure
// `absent`; once a bus is named, either failure to let a client in gives `silent`.
AccessibilityBusStatus::Reach AccessibilityBusStatus::reach(std::chrono::milliseconds bound) {
    std::optional<std::string> named;
    if (const char* fromEnvironment = variable("AT_SPI_BUS_ADDRESS")) {
        named = fromEnvironment;
    } else {
        named = displayProperty();
    }
    if (!named) {
        const char* session = variable("DBUS_SESSION_BUS_ADDRESS");
        if (session == nullptr) {
            return Reach::absent;
        }
        // Confined to this block, so the talk with the session bus is over before `answers` sets
        // up a context of its own.
        const OwnContext context;
        bool timedOut = false;
        Connection connection = connect(context, session, bound, &timedOut);
        if (!connection) {
            // A session bus that does not let a client in stalls the
            // bridge's look for the launcher just the same.
            return timedOut ? Reach::silent : Reach::absent;
        }
        // Reuses the flag, which a successful connect left false; askLauncher writes it only when
        // there is no answer.
        named = askLauncher(connection.get(), bound, &timedOut);
        g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        if (!named) {
            return timedOut ? Reach::silent : Reach::absent;
        }
        if (named->empty()) {
            return Reach::absent;
        }
    }
    return answers(*named, bound) ? Reach::answers : Reach::silent;
}

// A connection from connect has already had its `Hello` answered, so there is nothing more to ask
// before closing it.
bool AccessibilityBusStatus::answers(const std::string& busAddress, std::chrono::milliseconds bound) {
    const OwnContext context;
    Connection connection = connect(context, busAddress, bound);
    if (!connection) {
        return false;
    }
    g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return true;
}

} // namespace mirvak
