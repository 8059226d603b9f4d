#pragma once

#include <optional>
#include <string>

namespace mirvak::test {

// Runs with the machine's time zone set to `zone`, then puts the previous
// value back; libc and ICU both read TZ afresh.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

} // namespace mirvak::test
