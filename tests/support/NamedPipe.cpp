#include "tests/support/NamedPipe.h"

#include <cerrno>
#include <future>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak::test {

void makeNamedPipe(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path.string());
    }
}

bool returnsWithoutWaitingOnPipe(const std::filesystem::path& pipe, const std::function<void()>& body,
                                 std::chrono::milliseconds bound) {
    std::future<void> running = std::async(std::launch::async, body);
    const bool returned = running.wait_for(bound) == std::future_status::ready;
    while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // Opening the writing end succeeds only while a reader holds the
        // pipe open (or waits in its open); closing it then gives that
        // reader end of file.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    running.get();
    return returned;
}

} // namespace mirvak::test
