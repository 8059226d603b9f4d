#include "Mirvak/platform/AccessibilityThread.h"

#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/X11Display.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <glib.h>
#include <sys/time.h>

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

// What is kept of libatspi's start, which is the process's as libatspi's
// own state is; under connectingMutex.
struct Joined {
    // The connection libatspi was started on, kept (referenced) to tell
    // once it is lost.
    DBusConnection* bus = nullptr;
};
Joined joined;
// That connection while it is reached; read on the thread.
std::atomic<DBusConnection*> reached{nullptr};
// When libatspi was last started afresh after a lost connection, in
// microseconds of the wall clock libatspi stamps its applications with;
// applications it knew before are older. Zero until then.
std::atomic<std::int64_t> restartedAt{0};

std::int64_t microseconds(const timeval& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000 + time.tv_usec;
}

// Makes an application libatspi knew on a bus left since talk to `bus`,
// as one it has just found: libatspi's own teardown of an application
// drops its objects, its root and a connection of its own to it.
void renewApplication(AtspiApplication* application, DBusConnection* bus) {
    g_object_run_dispose(G_OBJECT(application));
    application->bus = dbus_connection_ref(bus);
    application->hash = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_object_unref);
    application->cache = ATSPI_CACHE_UNDEFINED;
    for (gchar** text : {&application->toolkit_name, &application->toolkit_version, &application->atspi_version}) {
        g_free(*text);
        *text = nullptr;
    }
    gettimeofday(&application->time_added, nullptr);
}

// Ends libatspi's start on a lost connection, so that its next start
// opens a connection of its own again (until then its calls fail at once
// on the lost one). libatspi keeps the applications it knew by bus name
// past its end, torn down, its desktop's own (the registry's) too, under
// which it would look for the next bus's desktop in vain: those of its
// desktop are handed back, to be renewed once the next bus is joined.
// Under connectingMutex, on the thread.
std::vector<AtspiApplication*> leave() {
    std::vector<AtspiApplication*> known;
    // The desktop libatspi holds; on a lost connection a desktop it does
    // not hold yet is not found, without a wait. (Not started, it would
    // start for it.)
    AtspiAccessible* desktop = atspi_is_initialized() ? atspi_get_desktop(0) : nullptr;
    if (desktop != nullptr) {
        if (AtspiApplication* registry = ATSPI_OBJECT(desktop)->app) {
            known.push_back(static_cast<AtspiApplication*>(g_object_ref(registry)));
        }
        if (desktop->children != nullptr) {
            for (guint index = 0; index < desktop->children->len; ++index) {
                auto* child = static_cast<AtspiAccessible*>(g_ptr_array_index(desktop->children, index));
                if (child != nullptr && ATSPI_OBJECT(child)->app != nullptr) {
                    known.push_back(static_cast<AtspiApplication*>(g_object_ref(ATSPI_OBJECT(child)->app)));
                }
            }
        }
        g_object_unref(desktop);
    }
    atspi_exit();
    dbus_connection_unref(joined.bus);
    joined.bus = nullptr;
    reached = nullptr;
    timeval now{};
    gettimeofday(&now, nullptr);
    restartedAt = microseconds(now);
    return known;
}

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
        // libatspi's state is the process's: a thread let go while it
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
    std::vector<AtspiApplication*> known;
    if (joined.bus != nullptr && !dbus_connection_get_is_connected(joined.bus)) {
        known = leave();
    }
    // The bus connection is attached to the default context by
    // atspi_init and moved to this thread's context right after. Without
    // AT_SPI_BUS_ADDRESS it reads the bus's address from the X display's
    // root window, on a connection of its own, opened under the program's
    // one lock for X connections.
    const int status = [] {
        const auto opening = X11Display::opening();
        return atspi_init();
    }();
    DBusConnection* bus = status == 0 || status == 1 ? atspi_get_a11y_bus() : nullptr;
    if (bus != nullptr) {
        atspi_set_main_context(context);
        // Started again on the thread that started it before, libatspi
        // takes the context for one it has already and leaves its new
        // connection where atspi_init put it.
        atspi_dbus_connection_setup_with_g_main(bus, context);
        atspi_set_timeout(50, -1);
        if (joined.bus != bus) {
            if (joined.bus != nullptr) {
                dbus_connection_unref(joined.bus);
            }
            joined.bus = dbus_connection_ref(bus);
        }
        reached = bus;
        for (AtspiApplication* application : known) {
            renewApplication(application, bus);
        }
        connecting.connected = true;
        connecting.bus = Bus::connected;
        ++connecting.joins;
    } else {
        if (status == 2) {
            // A start that found no bus leaves libatspi marked as started,
            // and its next calls would end the process for want of a bus;
            // undone, so that a later attempt starts afresh.
            atspi_exit();
        }
        connecting.bus = Bus::silent;
    }
    for (AtspiApplication* application : known) {
        g_object_unref(application);
    }
}

DBusConnection* AccessibilityThread::joinedBus() { return reached; }

bool AccessibilityThread::renew(AtspiAccessible* accessible) {
    AtspiApplication* application = accessible != nullptr ? ATSPI_OBJECT(accessible)->app : nullptr;
    DBusConnection* bus = reached;
    if (application == nullptr || bus == nullptr || microseconds(application->time_added) >= restartedAt) {
        return false;
    }
    renewApplication(application, bus);
    return true;
}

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
        // The connection's end is read in this context, where libatspi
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
    // runs on a thread of its own, and only the start of libatspi, once the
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
