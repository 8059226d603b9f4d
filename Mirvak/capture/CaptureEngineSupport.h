#pragma once

#include <exception>
#include <filesystem>
#include <string>

namespace mirvak {

class SerialExecutor;
class SystemLog;

// Small pieces the capture engine's parts share.

// The text a user sees for an error: the description of our own errors,
// what() of any other.
std::string describe(const std::exception& error);

// The shortest decimal text that reads back as the same double, always
// with a fractional part: 0.0, 12.5, 0.06666666666666667.
std::string shortestDecimal(double value);

// Names the thread of a serial queue after its label ("Mirvak.writer"; the
// system keeps the first 15 bytes), for debuggers, `top -H` and profiles.
void nameQueue(SerialExecutor& queue, const char* label);

// The user's temporary folder: $TMPDIR when it names an existing folder,
// else /tmp, as the C library's temporary-file functions choose. Never
// throws; whether the folder is usable shows only when something is made
// in it.
std::filesystem::path temporaryFolder();

// The capture worker's system log ("Capture").
SystemLog& captureLog();

} // namespace mirvak
