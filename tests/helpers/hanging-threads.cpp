// Hangs as a test that will never end by itself: a worker thread and the
// main thread each wait for good in a function named after where it
// stands, and a forked child waits in one of its own. Prints "ready" once
// all three wait. The launcher's test reads these names in the stacks it
// prints at a test's bound. Never installed.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

std::mutex mutex;
std::condition_variable never;
// Never set; the compiler cannot know, so the waits can end for all it sees.
std::atomic<bool> released{false};

// Each kept out of line, with work after the wait (no tail call) that differs
// from the others' (no folding of identical functions), so that each stays a
// frame of its own in the stack.
[[gnu::noinline]] void waitForever() {
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return released.load(); });
}

[[gnu::noinline]] void waitForeverInTheWorkerThread() {
    waitForever();
    std::puts("the worker thread");
}

[[gnu::noinline]] void waitForeverInTheMainThread() {
    waitForever();
    std::puts("the main thread");
}

[[gnu::noinline]] void waitForeverInTheChild() {
    for (;;) {
        ::pause();
    }
}

} // namespace

int main() {
    const pid_t child = ::fork();
    if (child == 0) {
        waitForeverInTheChild();
    }
    std::thread worker([] { waitForeverInTheWorkerThread(); });
    std::puts("ready");
    std::fflush(stdout);
    waitForeverInTheMainThread();
    worker.join();
    ::waitpid(child, nullptr, 0);
    return 0;
}
