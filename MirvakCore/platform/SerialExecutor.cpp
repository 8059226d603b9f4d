#include "MirvakCore/platform/SerialExecutor.h"

namespace mirvak {

SerialExecutor::SerialExecutor()
    : thread_([this](std::stop_token threadStop) { run(std::move(threadStop)); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancelAll();
    thread_.request_stop();
    thread_.join();
}

void SerialExecutor::enqueue(Job job) {
    {
        std::unique_lock lock(mutex_);
        if (!stopping_) {
            queue_.push_back(std::move(job));
            lock.unlock();
            wake_.notify_one();
            return;
        }
    }
    // Submitted by a task that runs while the executor shuts down.
    job.cancel();
}

void SerialExecutor::cancelAll() {
    std::deque<Job> cancelled;
    {
        std::lock_guard lock(mutex_);
        current_.request_stop();
        current_ = std::stop_source();
        cancelled.swap(queue_);
    }
    // Outside the lock: a continuation attached to a future may submit again.
    for (auto& job : cancelled) {
        job.cancel();
    }
}

bool SerialExecutor::isCurrent() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialExecutor::run(std::stop_token threadStop) {
    for (;;) {
        Job job;
        std::stop_token token;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, threadStop, [this] { return !queue_.empty(); });
            if (threadStop.stop_requested()) {
                return; // shutting down: the destructor cancels what is left
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            token = current_.get_token();
        }
        job.run(std::move(token));
    }
}

} // namespace mirvak
