#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// The helper supervisor run mode: `Mirvak --processing-helper-supervisor
// <helper> [arguments...]`. Starts exactly one helper (the path taken as
// it stands, never searched on PATH) with standard input from the null
// device and the supervisor's own standard output and standard error, and
// steers it from lines on the supervisor's standard input:
//   "pause"    suspend the helper (SIGSTOP)
//   "resume"   continue it (SIGCONT)
//   "stop", any other line (compared exactly, case included; a final
//   carriage return is dropped), and the end of input: stop the helper
//   and read no further.
// A SIGTERM to the supervisor stops the helper too instead of ending the
// supervisor. Stopping continues the helper, sends SIGTERM and, 1 second
// later, SIGKILL when it still runs; after the first stop, pause and resume
// are ignored. So a helper never outlives a worker that exits or closes the
// pipe.
//
// The result is the helper's exit code, or 128 + the signal number when a
// signal ended it (a bare signal number could not be told from an exit
// code), or 1 with "Cannot start processing helper: <description>" on
// standard error when it cannot be started.
struct ProcessingHelperSupervisor {
    static constexpr double killDelay = 1.0;

    // Call while the process has one thread: SIGTERM is blocked in every
    // thread started afterwards and taken by a thread of its own.
    static int run(const std::filesystem::path& executable, const std::vector<std::string>& arguments);
};

} // namespace mirvak
