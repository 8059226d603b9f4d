#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace mirvak::test {

// A burst of TCP connections to a port of 127.0.0.1, as any local process
// (a port scan, a hostile one) can send them: each is opened, sends
// `bytes` (none by default) and is closed by this side at once, one after
// another, on a thread of its own so that the listener's event loop runs
// meanwhile. Past the listener's backlog a connection waits for the
// listener to take the ones before it; the burst waits with it, and
// destroying the burst ends that wait at once.
class ConnectionBurst {
public:
    ConnectionBurst(unsigned short port, int count, std::string bytes = {})
        : bytes_(std::move(bytes)), thread_([this, port, count] { run(port, count); }) {}
    ~ConnectionBurst() {
        stop_ = true;
        thread_.join();
    }
    ConnectionBurst(const ConnectionBurst&) = delete;
    ConnectionBurst& operator=(const ConnectionBurst&) = delete;

    // Every connection was made and closed.
    bool done() const { return done_; }
    // How many of them were made.
    int connected() const { return connected_; }

private:
    void run(unsigned short port, int count) {
        for (int index = 0; index < count && !stop_; ++index) {
            if (dial(port)) {
                ++connected_;
            }
        }
        done_ = !stop_;
    }
    // One connection, opened and closed; false when it was not made.
    bool dial(unsigned short port) {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            return false;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool made = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (!made && errno == EINPROGRESS) {
            pollfd waiting{descriptor, POLLOUT, 0};
            while (!stop_ && ::poll(&waiting, 1, 100) == 0) {
            }
            int error = 0;
            socklen_t length = sizeof error;
            made = !stop_ && ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (made && !bytes_.empty()) {
            (void)::send(descriptor, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
        }
        ::close(descriptor);
        return made;
    }

    const std::string bytes_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> connected_{0};
    std::thread thread_;
};

} // namespace mirvak::test
