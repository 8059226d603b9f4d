#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace mirvak::test {

// Creates a named pipe (FIFO) at `path`, where a reader expects a regular
// file; throws when it cannot be made.
void makeNamedPipe(const std::filesystem::path& path);

// Runs `body` on a thread of its own and returns whether it finished within
// `bound`. A body still running by then is taken to be stuck on the named
// pipe at `pipe`: its writing end is opened and closed until the body
// returns, which ends any open or read of the pipe, so that a reader that
// wrongly blocks on it fails the test instead of hanging the suite. The
// bound is generous and never a claim about speed. What `body` throws is
// passed on once it has returned.
bool returnsWithoutWaitingOnPipe(const std::filesystem::path& pipe, const std::function<void()>& body,
                                 std::chrono::milliseconds bound = std::chrono::seconds(20));

} // namespace mirvak::test
