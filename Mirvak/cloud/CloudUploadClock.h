#pragma once

#include "MirvakCore/platform/Date.h"

#include <memory>
#include <stop_token>

namespace mirvak {

// Where the upload queue reads the time and waits. The wall clock stamps
// jobs (`createdAt`) and schedules retries (`retryAt`); the monotonic clock
// paces the runner's waits between due retries and the writes of progress
// checkpoints, so a change of the wall clock neither stalls nor floods
// them. Tests hand in a clock they move by hand.
//
// Every member may be called from any thread at once.
class CloudUploadClock {
public:
    virtual ~CloudUploadClock() = default;

    virtual Date now() const = 0;
    // Seconds on a monotonic clock with an arbitrary origin.
    virtual double monotonicSeconds() const = 0;
    // Waits `seconds` on the monotonic clock. Returns false as soon as
    // `stop` is requested (also when it already was), true once the time
    // has passed.
    virtual bool sleep(double seconds, std::stop_token stop) = 0;

    // The system's clocks: `Date::now()` and CLOCK_MONOTONIC.
    static std::shared_ptr<CloudUploadClock> system();
};

} // namespace mirvak
