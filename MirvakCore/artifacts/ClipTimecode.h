#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The clock text of a time in a recording, as clips, copied links and the
// recorder widget show it.
struct ClipTimecode {
    // The whole seconds below the value (0 for a negative or non-finite
    // value): "m:ss" below an hour ("0:05", "59:59"), "h:mm:ss" from an hour
    // on ("1:00:00", "168:00:00"). The first field has no leading zero.
    // Unlike `timelineClockText` there is no upper limit. Never fails.
    static std::string format(double seconds);

    // Seconds from what a user typed: "75", "1:05", "1:5", "90:00",
    // "1:02:03", "1:05.5", blanks (spaces and tabs) around allowed. One to
    // three fields of ASCII digits separated by ":", a decimal point only in
    // the last; fields after the first below 60, fields before the last
    // whole. None for anything else (a sign, an empty field, a space inside).
    static std::optional<double> parse(std::string_view text);
};

} // namespace mirvak
