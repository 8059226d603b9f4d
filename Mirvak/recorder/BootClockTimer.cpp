/*
 * Runs a callback once through a kernel timer descriptor. start() arms the timer, a socket
 * notifier waits on it in the event loop, and fired() queues the object's deletion and runs the
 * callback. The object owns the descriptor, and the notifier is its child.
 */
#include "Mirvak/recorder/BootClockTimer.h"

#include "MirvakCore/platform/Error.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace mirvak {

BootClockTimer* BootClockTimer::start(std::chrono::milliseconds delay, QObject* parent, std::function<void()> then) {
    FileDescriptor timer(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK));
    if (timer.get() < 0) {
        throw PosixError(errno, "CLOCK_BOOTTIME", "timerfd_create");
    }
    const auto count = std::max<std::int64_t>(delay.count(), 1); // zero would disarm
    // it_interval stays zero, so the timer expires once. 1500 ms becomes 1 s and 500,000,000 ns,
    // since tv_nsec must stay below a full second.
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(count / 1000);
    when.it_value.tv_nsec = static_cast<long>((count % 1000) * 1'000'000);
    if (::timerfd_settime(timer.get(), 0, &when, nullptr) != 0) {
        throw PosixError(errno, "CLOCK_BOOTTIME", "timerfd_settime");
    }
    return new BootClockTimer(std::move(timer), parent, std::move(then));
}

BootClockTimer::BootClockTimer(FileDescriptor timer, QObject* parent, std::function<void()> then)
    : QObject(parent), timer_(std::move(timer)),
      notifier_(new QSocketNotifier(timer_.get(), QSocketNotifier::Read, this)), then_(std::move(then)) {
    connect(notifier_, &QSocketNotifier::activated, this, &BootClockTimer::fired);
}

void BootClockTimer::fired() {
    notifier_->setEnabled(false);
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t read = ::read(timer_.get(), &expirations, sizeof expirations);
    // With the callback in a local and the deletion only queued, `then` may delete this timer
    // without destroying the function that is running.
    auto then = std::move(then_);
    deleteLater();
    if (then) {
        then();
    }
}

} // namespace mirvak
