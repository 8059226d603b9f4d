#pragma once

#include <exception>
#include <string>

namespace mirvak {

class SystemLog;

// Small pieces the capture engine's parts share.

// The text a user sees for an error: the description of our own errors,
// what() of any other.
std::string describe(const std::exception& error);

// The shortest decimal text that reads back as the same double, always
// with a fractional part: 0.0, 12.5, 0.06666666666666667.
std::string shortestDecimal(double value);

// The capture worker's system log ("Capture").
SystemLog& captureLog();

} // namespace mirvak
