#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// How the recording screens write measured values, in the user's locale
// (ICU's default): durations as seconds with one decimal ("12.0 sec"), and
// byte counts in decimal file-size units ("532 bytes", "12 kB", "3.4 MB",
// "1.23 GB"), zero spelled out ("Zero bytes").
struct MeasurementText {
    static std::string seconds(double value);
    static std::string byteCount(std::int64_t bytes);
};

} // namespace mirvak
