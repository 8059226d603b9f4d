#include "Mirvak/detection/AtspiDesktop.h"

#include "Mirvak/detection/AtspiBusElement.h"
#include "Mirvak/platform/X11Display.h"

#include <dbus/dbus.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace mirvak {
namespace {

constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* registryPath = "/org/a11y/atspi/registry";
// The desktop's path at the registry, and an application's root.
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* windowEvents = "org.a11y.atspi.Event.Window";
constexpr const char* objectEvents = "org.a11y.atspi.Event.Object";
// Calls to the bus daemon itself, which answers at once.
constexpr int daemonTimeoutMilliseconds = 1000;
// How often the thread's joins are looked at while subscribed (no call).
constexpr std::chrono::seconds joinCheckInterval{1};
// Sources whose role is remembered before the memory starts afresh.
constexpr std::size_t rememberedSources = 8192;

// What is listened to: the registry is told the event names (toolkits send
// only what somebody listens to), and the bus is asked for the signals.
struct Subscription {
    const char* event;
    const char* rule;
};
constexpr Subscription subscriptions[] = {
    {"window:create", "type='signal',interface='org.a11y.atspi.Event.Window',member='Create'"},
    {"window:destroy", "type='signal',interface='org.a11y.atspi.Event.Window',member='Destroy'"},
    {"window:activate", "type='signal',interface='org.a11y.atspi.Event.Window',member='Activate'"},
    {"object:property-change:accessible-name",
     "type='signal',interface='org.a11y.atspi.Event.Object',member='PropertyChange',arg0='accessible-name'"},
    {"object:children-changed", "type='signal',interface='org.a11y.atspi.Event.Object',member='ChildrenChanged'"},
    {"object:state-changed:defunct",
     "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged',arg0='defunct'"},
};

// How many desktops of this process listen on a connection. The registry
// keeps one registration per client and event, and a deregistration ends
// it for every listener of that client: the last one to go tells it. On
// the accessibility thread, which may still let a desktop go while the
// process exits: never destroyed, so that it outlives every static.
std::map<DBusConnection*, int>& listening() {
    static auto* const counts = new std::map<DBusConnection*, int>;
    return *counts;
}

// Tells the registry, without waiting for its answer.
void tellRegistry(DBusConnection* bus, const char* method, const char* event) {
    DBusMessage* message = dbus_message_new_method_call(registryName, registryPath, registryName, method);
    if (message == nullptr) {
        return;
    }
    dbus_message_append_args(message, DBUS_TYPE_STRING, &event, DBUS_TYPE_INVALID);
    dbus_message_set_no_reply(message, TRUE);
    dbus_connection_send(bus, message, nullptr);
    dbus_message_unref(message);
}

// A call to the bus daemon with one string argument; its reply, or none.
DBusMessage* askDaemon(DBusConnection* bus, const char* method, const std::string& argument) {
    DBusMessage* message =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method);
    if (message == nullptr) {
        return nullptr;
    }
    const char* text = argument.c_str();
    dbus_message_append_args(message, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, message, daemonTimeoutMilliseconds, &error);
    dbus_message_unref(message);
    dbus_error_free(&error);
    return reply;
}

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) {
        return 0;
    }
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

AtspiDesktop::AtspiDesktop(std::shared_ptr<AccessibilityThread> thread, std::int32_t ownProcess)
    : thread_(std::move(thread)), ownProcess_(ownProcess > 0 ? ownProcess : static_cast<std::int32_t>(::getpid())) {}

AtspiDesktop::~AtspiDesktop() { unsubscribe(); }

std::int32_t AtspiDesktop::processOf(const std::string& busName) {
    if (const auto found = processes_.find(busName); found != processes_.end()) {
        return found->second;
    }
    DBusConnection* bus = AccessibilityThread::joinedBus();
    if (bus == nullptr || busName.empty()) {
        return 0;
    }
    std::int32_t pid = 0;
    if (DBusMessage* reply = askDaemon(bus, "GetConnectionUnixProcessID", busName)) {
        dbus_uint32_t value = 0;
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID)) {
            pid = static_cast<std::int32_t>(value);
        }
        dbus_message_unref(reply);
    }
    // A name is never given twice on one bus: one that has no process
    // (gone already) has none later either.
    processes_[busName] = pid;
    return pid;
}

bool AtspiDesktop::isWindow(const std::string& busName, const std::string& path) {
    const auto key = std::make_pair(busName, path);
    if (const auto found = windows_.find(key); found != windows_.end()) {
        return found->second;
    }
    const AccessibilityElement::Read role = AtspiBusElement(busName, path).attribute("AXRole");
    if (role.error == axerror::cannotComplete) {
        // Asked again next time.
        return false;
    }
    if (windows_.size() >= rememberedSources) {
        windows_.clear();
    }
    const bool window = role.value && std::holds_alternative<std::string>(*role.value) &&
                        std::get<std::string>(*role.value) == "AXWindow";
    windows_.emplace(key, window);
    return window;
}

std::vector<AccessibilityDesktop::Application> AtspiDesktop::applications() {
    std::vector<Application> result;
    if (!thread_->connected()) {
        return result;
    }
    // A bus reached after the subscription, or joined again.
    listenToBus();
    // The registry's own list, read each time.
    const AccessibilityElement::Read children = AtspiBusElement::children(registryName, rootPath);
    if (!children.value || !std::holds_alternative<std::vector<AccessibilityElementRef>>(*children.value)) {
        return result;
    }
    for (const AccessibilityElementRef& child : std::get<std::vector<AccessibilityElementRef>>(*children.value)) {
        const auto& application = static_cast<const AtspiBusElement&>(*child);
        const std::int32_t pid = processOf(application.busName());
        if (pid > 0) {
            result.push_back(Application{pid, child});
        }
    }
    return result;
}

void AtspiDesktop::onSleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                           GVariant* parameters, void* self) {
    gboolean sleeping = TRUE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
        g_variant_get(parameters, "(b)", &sleeping);
    }
    auto* desktop = static_cast<AtspiDesktop*>(self);
    if (!sleeping && desktop->listener_) {
        desktop->listener_(0, Event::workspace);
    }
}

unsigned AtspiDesktop::onMessage(DBusConnection*, DBusMessage* message, void* self) {
    if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL &&
        (dbus_message_has_interface(message, windowEvents) || dbus_message_has_interface(message, objectEvents))) {
        static_cast<AtspiDesktop*>(self)->onEvent(message);
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void AtspiDesktop::onEvent(DBusMessage* message) {
    const char* sender = dbus_message_get_sender(message);
    const char* path = dbus_message_get_path(message);
    const char* member = dbus_message_get_member(message);
    if (!listener_ || sender == nullptr || path == nullptr || member == nullptr) {
        return;
    }
    const std::string_view signal = member;
    const bool window = dbus_message_has_interface(message, windowEvents);
    // Only the kinds subscribed to; another listener of this connection
    // may have asked the bus for more.
    if (window ? signal != "Create" && signal != "Destroy" && signal != "Activate"
               : signal != "ChildrenChanged" && signal != "PropertyChange" && signal != "StateChanged") {
        return;
    }
    if (signal == "PropertyChange" || signal == "StateChanged") {
        const char* kind = nullptr;
        DBusMessageIter iter;
        if (dbus_message_iter_init(message, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&iter, &kind);
        }
        if (kind == nullptr ||
            std::string_view(kind) != (signal == "PropertyChange" ? "accessible-name" : "defunct")) {
            return;
        }
    }
    if (std::strcmp(path, rootPath) == 0 && signal == "ChildrenChanged") {
        if (registry_.empty()) {
            if (DBusMessage* reply = askDaemon(events_, "GetNameOwner", registryName)) {
                const char* owner = nullptr;
                if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                    dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) &&
                    owner != nullptr) {
                    registry_ = owner;
                }
                dbus_message_unref(reply);
            }
        }
        if (registry_ == sender) {
            // An application came or went.
            listener_(0, Event::workspace);
            return;
        }
    }
    const std::int32_t pid = processOf(sender);
    // This process's own tree changes with every page and list row it
    // shows, and is never a meeting.
    if (pid <= 0 || pid == ownProcess_) {
        return;
    }
    Event kind = Event::tree;
    if (window) {
        kind = Event::window;
    } else if (signal == "StateChanged") {
        kind = Event::destroyed;
    } else if (signal == "PropertyChange" && isWindow(sender, path)) {
        kind = Event::title;
    }
    listener_(pid, kind);
}

void AtspiDesktop::subscribe(Listener listener) {
    listener_ = std::move(listener);
    listenToBus();
    if (joinCheck_ == 0) {
        // A bus joined anew has applications nobody has been told of (their
        // arrival was the last bus's news, or nobody's): the join is news of
        // the workspace, and its events are listened to from then on.
        joinCheck_ = thread_->every(joinCheckInterval, [this] {
            if (thread_->connected() && thread_->joins() != joins_ && listener_) {
                listenToBus();
                listener_(0, Event::workspace);
            }
        });
    }
    if (x11_ == nullptr) {
        watchX11();
    }
    if (system_ == nullptr) {
        watchSleep();
    }
}

void AtspiDesktop::listenToBus() {
    if (!thread_->connected()) {
        return;
    }
    followBus();
    DBusConnection* bus = AccessibilityThread::joinedBus();
    if (!listener_ || events_ != nullptr || bus == nullptr) {
        return;
    }
    events_ = dbus_connection_ref(bus);
    dbus_connection_add_filter(events_, reinterpret_cast<DBusHandleMessageFunction>(&AtspiDesktop::onMessage), this,
                               nullptr);
    for (const Subscription& subscription : subscriptions) {
        // Waited for (the bus daemon answers at once): every event sent
        // once this returns is heard.
        DBusError error;
        dbus_error_init(&error);
        dbus_bus_add_match(events_, subscription.rule, &error);
        dbus_error_free(&error);
    }
    if (listening()[events_]++ == 0) {
        for (const Subscription& subscription : subscriptions) {
            tellRegistry(events_, "RegisterEvent", subscription.event);
        }
    }
    dbus_connection_flush(events_);
}

// A bus joined after the last one was lost names its clients anew, and
// the subscriptions were the last bus's: both are started again.
void AtspiDesktop::followBus() {
    if (thread_->joins() == joins_) {
        return;
    }
    processes_.clear();
    windows_.clear();
    registry_.clear();
    stopListeningToBus();
    joins_ = thread_->joins();
}

void AtspiDesktop::stopListeningToBus() {
    if (events_ == nullptr) {
        return;
    }
    dbus_connection_remove_filter(events_, reinterpret_cast<DBusHandleMessageFunction>(&AtspiDesktop::onMessage),
                                  this);
    // A bus still reached is told that nobody here listens any more; a lost
    // one took the subscriptions with it. Nothing waits for an answer.
    const bool last = --listening()[events_] == 0;
    if (last) {
        listening().erase(events_);
    }
    if (dbus_connection_get_is_connected(events_)) {
        for (const Subscription& subscription : subscriptions) {
            dbus_bus_remove_match(events_, subscription.rule, nullptr);
            if (last) {
                tellRegistry(events_, "DeregisterEvent", subscription.event);
            }
        }
        dbus_connection_flush(events_);
    }
    dbus_connection_unref(events_);
    events_ = nullptr;
}

void AtspiDesktop::unsubscribe() {
    listener_ = nullptr;
    thread_->cancel(joinCheck_);
    joinCheck_ = 0;
    stopListeningToBus();
    if (x11Source_ != nullptr) {
        g_source_destroy(x11Source_);
        g_source_unref(x11Source_);
        x11Source_ = nullptr;
    }
    if (x11_ != nullptr) {
        xcb_disconnect(x11_);
        x11_ = nullptr;
    }
    if (system_ != nullptr) {
        g_dbus_connection_signal_unsubscribe(system_, sleepSubscription_);
        g_object_unref(system_);
        system_ = nullptr;
        sleepSubscription_ = 0;
    }
}

int AtspiDesktop::onX11(int, unsigned, void* self) {
    auto* desktop = static_cast<AtspiDesktop*>(self);
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(desktop->x11_)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
            changed = changed || property->atom == desktop->clientListAtom_ ||
                      property->atom == desktop->activeWindowAtom_;
        }
        std::free(event);
    }
    if (changed && desktop->listener_) {
        desktop->listener_(0, Event::workspace);
    }
    if (xcb_connection_has_error(desktop->x11_) != 0) {
        g_source_unref(desktop->x11Source_);
        desktop->x11Source_ = nullptr;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void AtspiDesktop::watchX11() {
    X11Display::Connection opened = X11Display::open();
    if (xcb_connection_has_error(opened.get()) != 0) {
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(opened.get());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (screen == nullptr) {
        return;
    }
    xcb_connection_t* connection = opened.release();
    x11_ = connection;
    clientListAtom_ = internAtom(connection, "_NET_CLIENT_LIST");
    activeWindowAtom_ = internAtom(connection, "_NET_ACTIVE_WINDOW");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    x11Source_ = g_unix_fd_source_new(xcb_get_file_descriptor(connection), G_IO_IN);
    g_source_set_callback(x11Source_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&AtspiDesktop::onX11)),
                          this, nullptr);
    g_source_attach(x11Source_, thread_->context());
}

void AtspiDesktop::watchSleep() {
    GDBusConnection* system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    if (system == nullptr) {
        return;
    }
    system_ = system;
    // Subscribed on the accessibility thread, whose context is its
    // thread-default one: the signal is delivered there.
    sleepSubscription_ = g_dbus_connection_signal_subscribe(
        system_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &AtspiDesktop::onSleep, this, nullptr);
}

} // namespace mirvak
