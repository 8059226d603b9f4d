/*
 * Swaps TZ for the object's lifetime and calls tzset() after each change, so that libc takes up
 * the new zone.
 */
#include "tests/support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace mirvak::test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* current = std::getenv("TZ")) {
        previous_ = current;
    }
    ::setenv("TZ", zone, 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // An empty previous_ means TZ was not set at all, which differs from an empty value.
    if (previous_) {
        ::setenv("TZ", previous_->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

} // namespace mirvak::test
