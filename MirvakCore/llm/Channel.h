#pragma once

#include "MirvakCore/platform/Error.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace mirvak {

// An unbounded, ordered queue from one producer to one consumer: the
// stand-in for an asynchronous sequence. The producer sends values and ends
// the sequence normally (`finish`) or with an error (`fail`); the consumer
// takes values with `receive`, which blocks. When the consumer goes away
// (`close`), the stop token of `receiverGone()` fires so that the producer
// can cancel the work that feeds it, and further sends are dropped.
//
// Thread safety: every member may be called from any thread. The buffer is
// unbounded on purpose, so a slow consumer never holds up a transfer.
template <class T>
class Channel {
public:
    // False once the consumer is gone (the value is dropped).
    bool send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_ || ended_) {
                return false;
            }
            values_.push_back(std::move(value));
        }
        changed_.notify_all();
        return true;
    }

    void finish() { end(nullptr); }
    void fail(std::exception_ptr error) { end(std::move(error)); }

    // The next value; nothing when the sequence has ended normally; throws
    // the error it ended with (once; later calls give nothing). When `stop` fires while waiting, the channel
    // is closed (cancelling the producer) and `CancellationError` is thrown.
    std::optional<T> receive(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        const bool ready = changed_.wait(lock, stop, [&] { return !values_.empty() || ended_ || closed_; });
        if (!ready || closed_) {
            lock.unlock();
            close();
            throw CancellationError();
        }
        if (!values_.empty()) {
            T value = std::move(values_.front());
            values_.pop_front();
            return value;
        }
        if (error_) {
            // The error is delivered once; like any ended sequence, the
            // channel then gives nothing more. Handing the error over
            // (rather than sharing it) leaves its lifetime to the consumer.
            const std::exception_ptr error = std::exchange(error_, nullptr);
            lock.unlock();
            std::rethrow_exception(error);
        }
        return std::nullopt;
    }

    // The consumer is gone: drop what is buffered and tell the producer.
    void close() {
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                return;
            }
            closed_ = true;
            values_.clear();
        }
        changed_.notify_all();
        receiverGone_.request_stop();
    }

    std::stop_token receiverGone() const { return receiverGone_.get_token(); }

private:
    void end(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (ended_) {
                return;
            }
            ended_ = true;
            error_ = std::move(error);
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> values_;
    bool ended_ = false;
    bool closed_ = false;
    std::exception_ptr error_;
    std::stop_source receiverGone_;
};

// The consumer's handle of a channel. Move-only; destroying it (or calling
// `cancel`) closes the channel, which cancels the producer.
template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            cancel();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { cancel(); }

    // See `Channel::receive`.
    std::optional<T> next(std::stop_token stop = {}) {
        if (!channel_) {
            return std::nullopt;
        }
        return channel_->receive(std::move(stop));
    }

    void cancel() {
        if (channel_) {
            channel_->close();
        }
    }

private:
    std::shared_ptr<Channel<T>> channel_;
};

} // namespace mirvak
