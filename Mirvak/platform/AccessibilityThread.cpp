#include "Mirvak/platform/AccessibilityThread.h"

#include "Mirvak/platform/AccessibilityBusStatus.h"
#include "Mirvak/platform/X11Display.h"

#include <atspi/atspi.h>
#include <glib.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <utility>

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

} // namespace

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
        run(context, loop);
    });
    threadID_ = thread_.get_id();
}

void AccessibilityThread::connect(GMainContext* context, Connecting& connecting) {
    {
        // libatspi's state is the process's: a thread let go while it
        // connects finishes before the next thread begins.
        std::lock_guard lock(connectingMutex);
        const std::optional<std::string> address = AccessibilityBusStatus::address(connectionBound);
        if (address && AccessibilityBusStatus::answers(*address, connectionBound)) {
            // The bus connection is attached to the default context by
            // atspi_init and moved to this thread's context right after.
            // Without AT_SPI_BUS_ADDRESS it reads the bus's address from
            // the X display's root window, on a connection of its own.
            const int status = [] {
                const auto opening = X11Display::opening();
                return atspi_init();
            }();
            if ((status == 0 || status == 1) && atspi_get_a11y_bus() != nullptr) {
                atspi_set_main_context(context);
                atspi_set_timeout(50, -1);
                connecting.connected = true;
            }
        }
    }
    std::lock_guard lock(connecting.mutex);
    connecting.done = true;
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
    bool connectingDone = false;
    {
        std::lock_guard lock(connecting_->mutex);
        connectingDone = connecting_->done;
    }
    // A thread still connecting is not waited for: it quits by itself once
    // done, without running what is left of its tasks.
    if (thread_.get_id() == std::this_thread::get_id() || !connectingDone) {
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
