#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The times a user types into the review's jump-to-time entry and reads
// beside the player: "75", "12.5", "1:15", "90:00", "1:02:03",
// "0:00:59.25". Only ASCII digits count; a fraction is allowed in the last
// field only; minutes and seconds after the first field stay below 60.
namespace ReviewTimestamp {

// Seconds, or nothing when the text is not one of the forms above (signs,
// exponents, inner spaces, empty fields and non-ASCII digits included).
// White space at either end is ignored.
std::optional<double> parse(std::string_view text);
// "m:ss" below an hour, "h:mm:ss" from an hour on, of the whole seconds
// (rounded down). Non-finite and negative times give "0:00"; times beyond
// 99999:59:59 show as that.
std::string format(double seconds);

} // namespace ReviewTimestamp

} // namespace mirvak
