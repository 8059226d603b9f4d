#pragma once

#include <string>

namespace mirvak {

// FFmpeg's own messages, sent through the system log (category "FFmpeg")
// instead of straight to standard error. The encoders print statistics at
// the library's default level, a block of lines per segment or clip, so
// only warnings and errors are kept; a level the process chose itself is
// left alone. Messages are gathered per thread until their line ends, so
// the lines of two encoders never interleave inside one line.
struct FFmpegLog {
    // Installs the routing once per process; later calls do nothing.
    static void routeToSystemLog();
    // One line as the system log receives it: the component prefix
    // ("[libx264 @ 0x…] ") kept, the trailing line break dropped.
    static std::string cleanedLine(std::string line);
};

} // namespace mirvak
