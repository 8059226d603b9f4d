#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <string>

namespace mirvak::test {

// The state letter of /proc/<pid>/stat ("S" sleeping, "T" stopped ...);
// '?' when the process is gone or the line cannot be read.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name in parentheses may hold spaces and ')': the state
    // follows the last one.
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

} // namespace mirvak::test
