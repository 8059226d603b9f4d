#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// What a calendar service answered: the body's bytes and the HTTP status,
// whatever the status is.
struct CalendarHTTPResponse {
    std::string data;
    std::int64_t status = 0;

    bool operator==(const CalendarHTTPResponse&) const = default;
};

} // namespace mirvak
