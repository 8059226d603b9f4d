#pragma once

#include "tests/support/TemporaryFolder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace mirvak::test {

// A D-Bus address where no bus ever answers, as with a bus daemon that
// hangs: a Unix socket whose listener takes connections into its backlog
// and never reads them, so that a client connects at once and then waits
// for its authentication. Ending the fixture closes the socket, which
// drops the clients still waiting.
class SilentBus {
public:
    SilentBus() {
        const std::string path = (folder_.path() / "bus").string();
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(socket_, 64) == 0) {
            address_ = "unix:path=" + path;
        }
    }
    ~SilentBus() {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    // Empty when the socket could not be made.
    const std::string& address() const { return address_; }
    // Whether a client has connected (and waits in the backlog).
    bool called() const {
        pollfd waiting{socket_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
    }

private:
    TemporaryFolder folder_;
    int socket_ = -1;
    std::string address_;
};

} // namespace mirvak::test
