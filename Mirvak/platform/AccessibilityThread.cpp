#include "Mirvak/platform/AccessibilityThread.h"

#include "Mirvak/platform/AccessibilityBusStatus.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <glib.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

struct Task {
    std::function<void()> work;
};

gboolean runTask(gpointer data) {
    static_cast<Task*>(data)->work();
    return G_SOURCE_REMOVE;
}

gboolean repeatTask(gpointer data) {
    static_cast<Task*>(data)->work();
    return G_SOURCE_CONTINUE;
}

void deleteTask(gpointer data) { delete static_cast<Task*>(data); }

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void unrefLoop(gpointer loop) { g_main_loop_unref(static_cast<GMainLoop*>(loop)); }

std::mutex sharedMutex;
std::weak_ptr<AccessibilityThread> sharedThread;
std::mutex connectingMutex;

// Nobody waits for the connection: generous for a launcher that starts
// the bus on its first call, on a busy machine.
constexpr std::chrono::seconds connectionBound{10};
// How often a bus not reached is looked for again, and a bus joined is
// checked.
constexpr std::chrono::seconds retryInterval{5};

// The connection joined, the process's one to the accessibility bus
// (referenced); under connectingMutex. Kept past its loss until the next
// join, when it is closed.
DBusConnection* joined = nullptr;
// That connection while it is reached; read on the thread.
std::atomic<DBusConnection*> reached{nullptr};

AccessibilityThread::Bus busAfter(AccessibilityBusStatus::Reach reach) {
    return reach == AccessibilityBusStatus::Reach::absent ? AccessibilityThread::Bus::absent
                                                          : AccessibilityThread::Bus::silent;
}

} // namespace

struct AccessibilityThread::Retry {
    // The context the timer runs in; alive while it runs.
    GMainContext* context;
    std::shared_ptr<Connecting> connecting;
};

std::shared_ptr<AccessibilityThread> AccessibilityThread::shared() {
    std::lock_guard lock(sharedMutex);
    std::shared_ptr<AccessibilityThread> thread = sharedThread.lock();
    if (!thread) {
        thread.reset(new AccessibilityThread());
        sharedThread = thread;
    }
    return thread;
}

AccessibilityThread::AccessibilityThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    // The thread keeps its own references: it may outlive this object
    // when the last reference is dropped by one of its tasks, or while it
    // connects.
    thread_ = std::thread([context = g_main_context_ref(context_), loop = g_main_loop_ref(loop_),
                           connecting = connecting_]() {
        g_main_context_push_thread_default(context);
        connect(context, *connecting);
        retryLater(context, connecting);
        run(context, loop);
    });
    threadID_ = thread_.get_id();
}

void AccessibilityThread::connect(GMainContext* context, Connecting& connecting) {
    {
        // The connection is the process's: a thread let go while it
        // connects finishes before the next thread begins.
        std::lock_guard lock(connectingMutex);
        const AccessibilityBusStatus::Reach reach = AccessibilityBusStatus::reach(connectionBound);
        if (reach == AccessibilityBusStatus::Reach::answers) {
            initialise(context, connecting);
        } else {
            connecting.bus = busAfter(reach);
        }
    }
    std::lock_guard lock(connecting.mutex);
    connecting.attempting = false;
}

// On the thread, under connectingMutex, once the bus has answered.
void AccessibilityThread::initialise(GMainContext* context, Connecting& connecting) {
    if (joined != nullptr) {
        // Lost: nothing read through it is kept, as nothing of it is kept by
        // libatspi (whose start would keep what it knew of a bus for the
        // life of the process).
        dbus_connection_close(joined);
        dbus_connection_unref(joined);
        joined = nullptr;
    }
    // The address where libatspi would look for it (the X display's
    // property read on a connection of the program's own).
    const std::optional<std::string> address = AccessibilityBusStatus::address(connectionBound);
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = address ? dbus_connection_open_private(address->c_str(), &error) : nullptr;
    if (bus != nullptr && !dbus_bus_register(bus, &error)) {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&error);
    if (bus == nullptr) {
        connecting.bus = Bus::silent;
        return;
    }
    // A bus that goes away leaves the process running, the connection
    // closed, which the periodic check notices.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    atspi_dbus_connection_setup_with_g_main(bus, context);
    joined = bus;
    reached = bus;
    connecting.connected = true;
    connecting.bus = Bus::connected;
    ++connecting.joins;
}

DBusConnection* AccessibilityThread::joinedBus() { return reached; }

void AccessibilityThread::retryLater(GMainContext* context, std::shared_ptr<Connecting> connecting) {
    GSource* source = g_timeout_source_new(static_cast<guint>(
        std::chrono::duration_cast<std::chrono::milliseconds>(retryInterval).count()));
    g_source_set_callback(
        source, &AccessibilityThread::retry, new Retry{context, std::move(connecting)},
        [](gpointer data) { delete static_cast<Retry*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}

int AccessibilityThread::retry(void* data) {
    const auto* retry = static_cast<Retry*>(data);
    if (retry->connecting->connected) {
        // The connection's end is read in this context, which
        // serves it.
        DBusConnection* bus = reached;
        if (bus != nullptr && dbus_connection_get_is_connected(bus)) {
            return G_SOURCE_CONTINUE;
        }
        // Lost: reads find nothing until a bus is joined again.
        reached = nullptr;
        retry->connecting->connected = false;
        retry->connecting->bus = Bus::silent;
    }
    if (retry->connecting->looking.exchange(true)) {
        return G_SOURCE_CONTINUE;
    }
    // The look has bounds, but the thread's tasks would wait for them: it
    // runs on a thread of its own, and only the connection, once the
    // bus has answered, runs here.
    std::thread([context = g_main_context_ref(retry->context), connecting = retry->connecting] {
        const AccessibilityBusStatus::Reach reach = AccessibilityBusStatus::reach(connectionBound);
        if (reach != AccessibilityBusStatus::Reach::answers) {
            connecting->bus = busAfter(reach);
            connecting->looking = false;
        } else {
            GSource* start = g_idle_source_new();
            g_source_set_callback(start, runTask, new Task{[context, connecting] {
                                      {
                                          std::lock_guard lock(connecting->mutex);
                                          connecting->attempting = true;
                                      }
                                      {
                                          std::lock_guard lock(connectingMutex);
                                          if (!connecting->connected) {
                                              initialise(context, *connecting);
                                          }
                                      }
                                      std::lock_guard lock(connecting->mutex);
                                      connecting->attempting = false;
                                      connecting->looking = false;
                                  }},
                                  deleteTask);
            g_source_attach(start, context);
            g_source_unref(start);
        }
        g_main_context_unref(context);
    }).detach();
    return G_SOURCE_CONTINUE;
}

void AccessibilityThread::run(GMainContext* context, GMainLoop* loop) {
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
}

AccessibilityThread::~AccessibilityThread() {
    // The thread may not have entered its loop yet (it may be connecting),
    // and entering a loop marks it running again: a quit asked for before
    // would be lost and the join below would wait for ever. So the quit
    // also waits in the context, run as soon as the loop turns.
    GSource* quit = g_idle_source_new();
    g_source_set_priority(quit, G_PRIORITY_HIGH);
    g_source_set_callback(quit, quitLoop, g_main_loop_ref(loop_), unrefLoop);
    g_source_attach(quit, context_);
    g_source_unref(quit);
    g_main_loop_quit(loop_);
    bool attempting = false;
    {
        std::lock_guard lock(connecting_->mutex);
        attempting = connecting_->attempting;
    }
    // A thread still connecting is not waited for: it quits by itself once
    // done, without running what is left of its tasks.
    if (thread_.get_id() == std::this_thread::get_id() || attempting) {
        thread_.detach();
    } else if (thread_.joinable()) {
        thread_.join();
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void AccessibilityThread::post(std::function<void()> task) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runTask, new Task{std::move(task)}, deleteTask);
    g_source_attach(source, context_);
    g_source_unref(source);
}

std::uint32_t AccessibilityThread::after(std::chrono::milliseconds delay, std::function<void()> task) {
    GSource* source = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(0, delay.count())));
    g_source_set_callback(source, runTask, new Task{std::move(task)}, deleteTask);
    const guint id = g_source_attach(source, context_);
    g_source_unref(source);
    return id;
}

std::uint32_t AccessibilityThread::every(std::chrono::milliseconds interval, std::function<void()> task) {
    GSource* source = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(1, interval.count())));
    g_source_set_callback(source, repeatTask, new Task{std::move(task)}, deleteTask);
    const guint id = g_source_attach(source, context_);
    g_source_unref(source);
    return id;
}

void AccessibilityThread::cancel(std::uint32_t timer) {
    if (timer == 0) {
        return;
    }
    if (GSource* source = g_main_context_find_source_by_id(context_, timer)) {
        g_source_destroy(source);
    }
}

bool AccessibilityThread::isCurrent() const { return std::this_thread::get_id() == threadID_; }

void AccessibilityThread::flush() {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post([&done] { done.set_value(); });
    finished.wait();
}

} // namespace mirvak
