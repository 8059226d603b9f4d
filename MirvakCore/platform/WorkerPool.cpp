#include "MirvakCore/platform/WorkerPool.h"

namespace mirvak {

WorkerPool::WorkerPool(int threads) {
    for (int index = 0; index < threads; ++index) {
        threads_.emplace_back([this] { run(); });
    }
}

WorkerPool::~WorkerPool() { shutDown(); }

void WorkerPool::submit(std::function<void(std::stop_token)> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stop_.stop_requested()) {
            queue_.push_back(std::move(task));
            wake_.notify_one();
            return;
        }
    }
    task(stop_.get_token());
}

void WorkerPool::shutDown() {
    {
        std::lock_guard lock(mutex_);
        stop_.request_stop();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void WorkerPool::run() {
    for (;;) {
        std::function<void(std::stop_token)> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stop_.stop_requested(); });
            if (queue_.empty()) {
                return; // stopping, and nothing left to answer
            }
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task(stop_.get_token());
    }
}

} // namespace mirvak
