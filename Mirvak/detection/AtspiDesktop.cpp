#include "Mirvak/detection/AtspiDesktop.h"

#include "Mirvak/detection/AtspiElement.h"
#include "Mirvak/platform/X11Display.h"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace mirvak {
namespace {

constexpr const char* eventNames[] = {
    "window:create",
    "window:destroy",
    "window:activate",
    "object:property-change:accessible-name",
    "object:children-changed",
    "object:state-changed:defunct",
};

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

bool isWindow(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

} // namespace

AtspiDesktop::AtspiDesktop(std::shared_ptr<AccessibilityThread> thread) : thread_(std::move(thread)) {}

AtspiDesktop::~AtspiDesktop() { unsubscribe(); }

std::int32_t AtspiDesktop::processOf(const std::string& busName, const std::function<std::int32_t()>& ask) {
    if (const auto found = processes_.find(busName); found != processes_.end()) {
        return found->second;
    }
    const std::int32_t pid = ask();
    if (pid > 0) {
        processes_[busName] = pid;
    }
    return pid;
}

std::vector<AccessibilityDesktop::Application> AtspiDesktop::applications() {
    std::vector<Application> result;
    if (!thread_->connected()) {
        return result;
    }
    // A bus reached after the subscription, or joined again.
    listenToBus();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop == nullptr) {
        return result;
    }
    // The registry's own list, not the one remembered from its events.
    atspi_accessible_clear_cache(desktop);
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    if (error != nullptr) {
        g_error_free(error);
        g_object_unref(desktop);
        return result;
    }
    for (gint index = 0; index < count; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (application != nullptr && AccessibilityThread::renew(application)) {
            // Known from a bus left since, under the name it has here: what
            // was read of it before is gone, and it is found afresh.
            g_object_unref(application);
            application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        }
        if (application == nullptr) {
            continue;
        }
        // Values read by an earlier scan may be stale: events tell only
        // part of what changed.
        atspi_accessible_clear_cache(application);
        std::shared_ptr<AtspiElement> element = AtspiElement::wrap(application);
        const AtspiObject* object = ATSPI_OBJECT(application);
        const std::string bus = object->app != nullptr && object->app->bus_name != nullptr ? object->app->bus_name : "";
        const std::int32_t pid = processOf(bus, [&] { return element->processID(); });
        g_object_unref(application);
        if (pid > 0) {
            result.push_back(Application{pid, std::move(element)});
        }
    }
    g_object_unref(desktop);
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

void AtspiDesktop::onEvent(AtspiEvent* event, void* delivery) {
    auto* desktop = static_cast<Delivery*>(delivery)->desktop;
    if (desktop != nullptr && desktop->listener_ && event->source != nullptr && event->type != nullptr) {
        const std::string_view type = event->type;
        const AtspiObject* object = ATSPI_OBJECT(event->source);
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(event->source, &error);
        if (error != nullptr) {
            g_error_free(error);
        }
        if (role == ATSPI_ROLE_DESKTOP_FRAME) {
            if (type.starts_with("object:children-changed")) {
                desktop->listener_(0, Event::workspace);
            }
        } else {
            const std::string bus =
                object->app != nullptr && object->app->bus_name != nullptr ? object->app->bus_name : "";
            AtspiAccessible* source = event->source;
            const std::int32_t pid = desktop->processOf(bus, [source] {
                GError* failed = nullptr;
                const guint value = atspi_accessible_get_process_id(source, &failed);
                if (failed != nullptr) {
                    g_error_free(failed);
                    return 0;
                }
                return static_cast<std::int32_t>(value);
            });
            Event kind = Event::tree;
            if (type.starts_with("window:")) {
                kind = Event::window;
            } else if (type.starts_with("object:state-changed")) {
                kind = Event::destroyed;
            } else if (type.starts_with("object:property-change") && isWindow(role)) {
                kind = Event::title;
            }
            if (pid > 0) {
                desktop->listener_(pid, kind);
            }
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiDesktop::subscribe(Listener listener) {
    listener_ = std::move(listener);
    listenToBus();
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
    if (listener_ && events_ == nullptr) {
        delivery_ = new Delivery{this};
        events_ = atspi_event_listener_new(&AtspiDesktop::onEvent, delivery_, nullptr);
        for (const char* name : eventNames) {
            atspi_event_listener_register(events_, name, nullptr);
        }
    }
}

// A bus joined after the last one was lost names its applications anew,
// and the subscriptions were the last bus's: both are started again.
void AtspiDesktop::followBus() {
    if (thread_->joins() == joins_) {
        return;
    }
    processes_.clear();
    stopListeningToBus();
    joins_ = thread_->joins();
}

void AtspiDesktop::stopListeningToBus() {
    if (events_ == nullptr) {
        return;
    }
    // libatspi asks the registry to drop a subscription, and ends the
    // process when no answer comes (a lost bus, or one that lets its 50
    // milliseconds pass). Only a bus reached now, on the subscription's
    // own join, is asked; otherwise the subscription stays with libatspi,
    // delivering to nobody.
    const bool ask = thread_->connected() && thread_->joins() == joins_;
    if (ask) {
        for (const char* name : eventNames) {
            atspi_event_listener_deregister(events_, name, nullptr);
        }
        delete delivery_;
    } else {
        delivery_->desktop = nullptr;
    }
    delivery_ = nullptr;
    g_object_unref(events_);
    events_ = nullptr;
}

void AtspiDesktop::unsubscribe() {
    listener_ = nullptr;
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
