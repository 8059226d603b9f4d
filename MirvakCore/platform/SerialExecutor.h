#pragma once

#include "MirvakCore/platform/Error.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace mirvak {

// One worker thread running submitted tasks one at a time, in submission
// order. It stands in for an actor: state owned by a service is touched only
// from its executor, so it needs no locks of its own.
//
// A task is a callable taking no argument or a `std::stop_token`; its result
// (or exception) arrives through the returned future. `cancelAll()` requests
// stop on the token of the running task and fails every task still waiting
// with `CancellationError` without running it; tasks submitted afterwards
// run normally with a fresh token. Destruction does the same and then joins
// the worker thread.
//
// Do not wait on a future of this executor from one of its own tasks (that
// task would wait for itself), and do not destroy the executor from one of
// its tasks.
class SerialExecutor {
public:
    SerialExecutor();
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class F>
    auto submit(F&& task) {
        using Result = typename ResultOf<std::decay_t<F>>::type;
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        Job job;
        // Held by pointer so that move-only callables fit in std::function.
        auto callable = std::make_shared<std::decay_t<F>>(std::forward<F>(task));
        job.run = [promise, callable](std::stop_token token) {
            try {
                if constexpr (std::is_void_v<Result>) {
                    invoke(*callable, std::move(token));
                    promise->set_value();
                } else {
                    promise->set_value(invoke(*callable, std::move(token)));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        };
        job.cancel = [promise] {
            promise->set_exception(std::make_exception_ptr(CancellationError()));
        };
        enqueue(std::move(job));
        return future;
    }

    // Requests stop on the running task and cancels every waiting one.
    void cancelAll();

    // Whether the calling thread is this executor's worker thread.
    bool isCurrent() const;

private:
    struct Job {
        std::function<void(std::stop_token)> run;
        std::function<void()> cancel;
    };

    template <class F>
    struct ResultOf {
        using type = std::conditional_t<std::is_invocable_v<F&, std::stop_token>,
                                        std::invoke_result<F&, std::stop_token>,
                                        std::invoke_result<F&>>::type;
    };

    template <class F>
    static decltype(auto) invoke(F& task, std::stop_token token) {
        if constexpr (std::is_invocable_v<F&, std::stop_token>) {
            return task(std::move(token));
        } else {
            return task();
        }
    }

    void enqueue(Job job);
    void run(std::stop_token threadStop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> queue_;
    std::stop_source current_;
    bool stopping_ = false;
    std::jthread thread_;
};

} // namespace mirvak
