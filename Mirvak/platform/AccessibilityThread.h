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
typedef struct DBusConnection DBusConnection;

namespace mirvak {

// The one thread of the process that talks to the accessibility bus, over
// a connection of its own: every read of another application's tree, every
// event of the bus and every timer of the readers built on it run here, a
// GLib main loop over a main context of its own, which serves the
// connection. libatspi is not started: its objects are known by bus name
// for the life of the process (it is meant to be started once), and a bus
// joined after another gives its clients the names the last one gave.
// What is read of a bus is the readers' own, and met afresh on the next.
//
// `post`, `after`, `every` and `cancel` may be called from any thread; tasks run in
// the order posted. A task must not block on another task of this thread.
// The thread starts with `shared()` and ends when the last reference goes
// (also when that reference is dropped by one of its own tasks).
//
// Connecting is the thread's own first step, and nobody waits for it:
// `shared()` answers at once and tasks posted meanwhile run once it is
// done. The bus is looked for (where libatspi would look) and tried within
// a bound first (AccessibilityBusStatus); where nothing answers, the tasks
// run unconnected (`connected()` false: every read finds nothing). While it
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
    // Whether the accessibility bus is reached. On this thread only.
    bool connected() const { return connecting_->connected; }
    // How many times the bus was joined. What was asked for on a bus left
    // since (event subscriptions) is asked for again, and what was learnt
    // of it forgotten, once it grows. On this thread only.
    std::uint64_t joins() const { return connecting_->joins; }
    // The connection to the bus; none while the bus is not reached. On
    // this thread only.
    static DBusConnection* joinedBus();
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
        // A connection is being made on the thread (its search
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
