#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace mirvak {

namespace detail {
// Runs `wait` on a thread of a pool kept for waiting on futures, so that
// waits never take the threads that do the work.
void runWaiter(std::function<void()> wait);
// An object of the calling (GUI) thread that lives as long as the process:
// continuations are posted to it, so a waiter never posts to an object
// that is being destroyed, not even while the application shuts down.
QObject* guiThreadRelay();
// Posts `call` to the relay as one queued call, unless the application has
// begun to close: its event loop is then being taken down, and a wake-up
// sent to it meanwhile can reach a main context already freed. Such a call
// is dropped; nobody is left to receive its result.
void postToGuiThread(QObject* relay, std::function<void()> call);
// Returns once every wait started so far has ended.
void waitForWaiters();
} // namespace detail

// Waits for `future` off the GUI thread, then calls `then` with the ready
// future on the GUI thread, as one queued call, provided `context` still
// exists (it is held weakly: a model destroyed meanwhile is left alone and
// `then` never runs). `then` reads the result with `future.get()`, which
// rethrows the service's error. Call from the GUI thread.
template <class T, class Then>
void continueOnGuiThread(QObject* context, std::future<T> future, Then then) {
    QPointer<QObject> guard(context);
    QObject* relay = detail::guiThreadRelay();
    auto shared = std::make_shared<std::future<T>>(std::move(future));
    auto continuation = std::make_shared<Then>(std::move(then));
    detail::runWaiter([relay, guard, shared, continuation]() mutable {
        shared->wait();
        detail::postToGuiThread(relay, [guard, shared, continuation]() {
            if (guard.isNull()) {
                return;
            }
            (*continuation)(std::move(*shared));
        });
    });
}

} // namespace mirvak
