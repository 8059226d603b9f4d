#pragma once

#include "Mirvak/catalog/ContinueOnGuiThread.h"

#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// One piece of asynchronous work of a view, keyed by a value (a text, or a
// list of texts): it starts when the view asks with a key it has not run
// yet, and a new key cancels the running work and starts again. The work
// runs elsewhere and returns a future; its result is handed back on the
// GUI thread only while the task still holds the key it started with and
// was not cancelled, so a stale or cancelled result is dropped without any
// change. Cancellation reaches the work through its `std::stop_token`.
//
// Threading: GUI thread only; `context` (the view) bounds the delivery.
template <class T>
class KeyedTask {
public:
    using Key = std::vector<std::string>;
    using Work = std::function<std::future<T>(std::stop_token)>;
    // Gets the ready future; `get()` rethrows the work's error.
    using Apply = std::function<void(std::future<T>&)>;

    explicit KeyedTask(QObject* context) : context_(context), state_(std::make_shared<State>()) {}
    ~KeyedTask() { cancel(); }
    KeyedTask(const KeyedTask&) = delete;
    KeyedTask& operator=(const KeyedTask&) = delete;

    // Starts the work for `key` unless the task already ran with an equal
    // key; answers whether it started.
    bool run(Key key, const Work& work, Apply apply) {
        if (state_->key && *state_->key == key) {
            return false;
        }
        state_->stop.request_stop();
        state_->stop = std::stop_source();
        state_->key = std::move(key);
        const std::uint64_t generation = ++state_->generation;
        state_->running = true;
        ++state_->runs;
        std::stop_token token = state_->stop.get_token();
        std::future<T> future;
        try {
            future = work(token);
        } catch (...) {
            std::promise<T> failed;
            failed.set_exception(std::current_exception());
            future = failed.get_future();
        }
        std::weak_ptr<State> weak = state_;
        continueOnGuiThread(context_, std::move(future),
                            [weak, generation, token, apply = std::move(apply)](std::future<T> ready) mutable {
                                const std::shared_ptr<State> state = weak.lock();
                                if (!state || state->generation != generation || token.stop_requested()) {
                                    return;
                                }
                                state->running = false;
                                apply(ready);
                            });
        return true;
    }

    // Cancels the running work and forgets the key, so the next run starts
    // whatever its key (the view went away, or comes back).
    void cancel() {
        state_->stop.request_stop();
        state_->key.reset();
        state_->running = false;
        ++state_->generation;
    }

    const std::optional<Key>& key() const { return state_->key; }
    bool isRunning() const { return state_->running; }
    // How many times work was started (tests count restarts).
    int runs() const { return state_->runs; }

private:
    struct State {
        std::optional<Key> key;
        std::stop_source stop;
        std::uint64_t generation = 0;
        bool running = false;
        int runs = 0;
    };

    QObject* context_;
    std::shared_ptr<State> state_;
};

} // namespace mirvak
