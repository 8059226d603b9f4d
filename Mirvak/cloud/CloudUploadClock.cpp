#include "Mirvak/cloud/CloudUploadClock.h"

#include "MirvakCore/platform/UptimeClock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mirvak {

namespace {

class SystemClock final : public CloudUploadClock {
public:
    Date now() const override { return Date::now(); }
    double monotonicSeconds() const override { return hostUptime(); }

    bool sleep(double seconds, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // Nothing but a stop or the deadline ends the wait: a spurious
        // wake-up goes back to waiting.
        wake.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; });
        return !stop.stop_requested();
    }
};

} // namespace

std::shared_ptr<CloudUploadClock> CloudUploadClock::system() {
    return std::make_shared<SystemClock>();
}

} // namespace mirvak
