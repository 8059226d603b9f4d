#pragma once

namespace mirvak {

// The host uptime clock: CLOCK_MONOTONIC in seconds. Every process on the
// machine reads the same value, so media times written by the capture
// worker and read by the application line up.
double hostUptime();

} // namespace mirvak
