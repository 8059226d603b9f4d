#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// A size in bytes as a file manager writes it: decimal units (1 KB is 1000
// bytes), the largest unit that keeps the number at least 1, kilobytes
// whole, megabytes with up to one decimal and larger units with up to two
// ("532 bytes", "12 KB", "3.4 MB", "1.23 GB"); a value that rounds up to
// 1000 of its unit moves to the next one ("1 MB", never "1,000 KB"). Zero
// is spelled out as "Zero KB"; the exact byte count is never appended.
// Numbers follow the user's locale (ICU's default). Never fails.
struct ByteCountText {
    static std::string file(std::int64_t bytes);
};

} // namespace mirvak
