/*
 * Joins the clock's whole seconds and nanoseconds into one count of seconds.
 */
#include "MirvakCore/platform/UptimeClock.h"

#include <ctime>

namespace mirvak {

double hostUptime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace mirvak
