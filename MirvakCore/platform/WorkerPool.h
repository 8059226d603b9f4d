#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace mirvak {

// A fixed number of worker threads taking tasks from one queue, for slow
// work (decoding) that must not hold up a serial executor's other requests.
// Tasks run in submission order as threads come free, so they may overlap.
//
// Each task receives the pool's stop token. `shutDown()` (and the
// destructor) requests stop, lets the threads run every task still queued
// with that token, so that each task can answer its own caller, and joins
// them; a task submitted afterwards runs at once on the submitting thread,
// with the stopped token.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void(std::stop_token)> task);
    void shutDown();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(std::stop_token)>> queue_;
    std::stop_source stop_;
    std::vector<std::thread> threads_;
};

} // namespace mirvak
