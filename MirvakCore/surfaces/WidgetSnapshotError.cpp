/*
 * Builds the English message of the size error, with both byte counts grouped by commas, and keeps
 * the rejected count for the caller.
 */
#include "MirvakCore/surfaces/WidgetSnapshotError.h"

#include <string>

#include <fmt/format.h>

namespace mirvak {

namespace {

// Digits grouped by commas, as the message is English: 32,768.
std::string grouped(std::int64_t number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    // Works from the right, so an insertion never shifts a position still to come: 1234567 gets
    // commas at 4 and then at 1, while 100 starts at 0 and gets none.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return number < 0 ? "-" + digits : digits;
}

} // namespace

WidgetSnapshotError::WidgetSnapshotError(std::int64_t byteCount, std::int64_t maximumBytes)
    : Error(fmt::format("The widget status is {} bytes; at most {} can be shared.", grouped(byteCount),
                        grouped(maximumBytes))),
      byteCount_(byteCount) {}

} // namespace mirvak
