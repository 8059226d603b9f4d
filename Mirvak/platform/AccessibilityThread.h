#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _AtspiAccessible AtspiAccessible;
typedef struct DBusConnection DBusConnection;

namespace mirvak {

// The one thread of the process that talks to the accessibility bus.
// libatspi is not thread-safe and keeps process-wide state, so every read
// of another application's tree, every event it delivers and every timer
// of the readers built on it run here: a GLib main loop over a main context
// of its own, which libatspi is told to use (`atspi_set_main_context`).
// Its messaging timeout is 50 milliseconds per call.
//
// `post`, `after`, `every` and `cancel` may be called from any thread; tasks run in
// the order posted. A task must not block on another task of this thread.
// The thread starts with `shared()` and ends when the last reference goes
// (also when that reference is dropped by one of its own tasks).
//
// Connecting is the thread's own first step, and nobody waits for it:
// `shared()` answers at once and tasks posted meanwhile run once it is
// done. The bus is looked for and tried within a bound first
// (AccessibilityBusStatus), since libatspi's own search waits without one;
// where nothing answers, libatspi is not started and the tasks run
// unconnected (`connected()` false: every read finds nothing). While it
// is not reached the bus is looked for again every few seconds, off the
// thread, and joined once it answers: a bus (or its launcher) that starts
// answering late is not missed for the life of the process. The same
// check, once connected, watches the connection: a bus that goes away
// (its daemon ended, the session's accessibility services restarted)
// leaves the thread unconnected, and the bus is looked for again, the
// one found then joined afresh. Letting go of
// the last reference never waits for a connection under way either: a
// thread still connecting is left to end by itself once done.
class AccessibilityThread : public std::enable_shared_from_this<AccessibilityThread> {
public:
    // The process's thread, started on first use.
    static std::shared_ptr<AccessibilityThread> shared();
    ~AccessibilityThread();
    AccessibilityThread(const AccessibilityThread&) = delete;
    AccessibilityThread& operator=(const AccessibilityThread&) = delete;

    void post(std::function<void()> task);
    // Runs `task` once after `delay`; the answer names it for `cancel`.
    std::uint32_t after(std::chrono::milliseconds delay, std::function<void()> task);
    // Runs `task` every `interval` until cancelled; the first run comes one
    // interval from now.
    std::uint32_t every(std::chrono::milliseconds interval, std::function<void()> task);
    // A timer that has not run yet never runs, and a repeating one runs no
    // more; 0 and a one-shot timer that ran are ignored.
    void cancel(std::uint32_t timer);
    bool isCurrent() const;
    // Waits until every task posted before has run. Never from this thread.
    void flush();
    // Whether libatspi reached the accessibility bus. On this thread only.
    bool connected() const { return connecting_->connected; }
    // How many times the bus was joined. What libatspi was asked for on a
    // bus left since (its event subscriptions) is asked for again once it
    // grows. On this thread only.
    std::uint64_t joins() const { return connecting_->joins; }
    // The connection libatspi reads through; none while the bus is not
    // reached. On this thread only. (libatspi's own `atspi_get_a11y_bus`
    // opens a new connection where the last one was lost, waiting for the
    // bus's launcher without a bound.)
    static DBusConnection* joinedBus();
    // An application libatspi knew on a bus left since stays known to it
    // by its bus name, which the bus joined afterwards may have given to
    // another application: found again under that name, it is made to talk
    // to the bus joined now, and what was read of it before is dropped.
    // True when that happened: `accessible` and every other object of that
    // application are then gone, to be fetched again. On this thread only.
    static bool renew(AtspiAccessible* accessible);
    // What the last look for the bus found; from any thread.
    enum class Bus {
        // The first look is under way.
        looking,
        connected,
        // Nothing names a bus.
        absent,
        // A bus is named but did not answer in time.
        silent,
    };
    Bus bus() const { return connecting_->bus; }
    // The thread's main context, for sources of its own (file descriptors,
    // D-Bus subscriptions). On this thread, it is also the thread-default
    // context.
    GMainContext* context() const { return context_; }

private:
    // What the thread tells of its connecting; shared, since a thread let
    // go while connecting outlives this object.
    struct Connecting {
        std::mutex mutex;
        // A connection is being made on the thread (libatspi's own search
        // and registration, which have no bound of ours).
        bool attempting = true;
        std::atomic<bool> connected{false};
        std::atomic<std::uint64_t> joins{0};
        // A look for the bus runs off the thread.
        std::atomic<bool> looking{false};
        std::atomic<Bus> bus{Bus::looking};
    };
    struct Retry;

    AccessibilityThread();
    static void connect(GMainContext* context, Connecting& connecting);
    static void initialise(GMainContext* context, Connecting& connecting);
    static void retryLater(GMainContext* context, std::shared_ptr<Connecting> connecting);
    static int retry(void* data);
    static void run(GMainContext* context, GMainLoop* loop);

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::shared_ptr<Connecting> connecting_ = std::make_shared<Connecting>();
    std::thread thread_;
    std::thread::id threadID_;
};

} // namespace mirvak
