/*
 * Serves scripted HTTP replies from one background thread, one connection after another. The
 * constructor binds the socket and starts the thread, which waits on the listener and on a stop
 * pipe together and hands an accepted connection to `serve`. That reads one request, records it
 * under the mutex, runs the handler and writes its reply. The destructor writes to the pipe and
 * joins the thread, so a handler has to return before the server can go away.
 */
#include "tests/Mirvak/assistant/UnixHttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace mirvak::test {

namespace {

// Sends in a loop because one send may take only part of the bytes. An error ends it silently, as
// a client that hung up is a normal case here; MSG_NOSIGNAL makes that an error return instead of
// a signal that would kill the test process.
void writeAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

UnixHttpServer::UnixHttpServer(std::filesystem::path socket, Handler handler)
    : socket_(std::move(socket)), handler_(std::move(handler)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_.string();
    // The path needs room for its terminating null, hence >= : a path as long as sun_path itself
    // is already too long.
    if (listener_ < 0 || path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("cannot make the Unix socket");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot listen on the Unix socket");
    }
    // Started last, when the listener and the pipe exist. The mutex and the record are declared
    // after thread_, but they too are constructed before this body runs.
    thread_ = std::thread([this] {
        for (;;) {
            pollfd entries[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Checked before the listener, so a waiting connection isn't taken up once a stop was
            // asked for.
            if (entries[1].revents != 0) {
                return;
            }
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                serve(connection);
                ::close(connection);
            }
        }
    });
}

UnixHttpServer::~UnixHttpServer() {
    // The value of the byte is of no importance; it only makes the pipe readable and so wakes the
    // poll.
    const char stop = 's';
    (void)::write(stopPipe_[1], &stop, 1);
    // Joined before the descriptors are closed, as the thread still polls them until it returns.
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
}

std::vector<UnixHttpServer::Request> UnixHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void UnixHttpServer::serve(int connection) {
    std::string received;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    // Reads until the blank line that ends the head. A client that hangs up earlier leaves no
    // record and gets no reply.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    Request request;
    std::istringstream head(received.substr(0, headEnd));
    std::string line;
    std::getline(head, line);
    std::istringstream first(line);
    first >> request.method >> request.path;
    std::size_t length = 0;
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        request.headers.push_back(line);
        if (line.rfind("Content-Length:", 0) == 0) {
            // For "Content-Length: 12" the rest is " 12", and stoul skips the space. Without this
            // header the length stays 0 and no body is waited for.
            length = std::stoul(line.substr(15));
        }
    }
    // The last read may have brought part of the body along; the loop below fetches only what is
    // still lacking.
    request.body = received.substr(headEnd + 4);
    while (request.body.size() < length) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return;
        }
        request.body.append(buffer, static_cast<std::size_t>(count));
    }
    {
        // Recorded before the handler runs, so the request is already listed while the handler
        // blocks. The lock ends with this block, which keeps requests() usable in the meantime.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const ClientGone clientGone = [connection] {
        pollfd entry{connection, POLLIN, 0};
        // Waits up to 10 ms, which keeps a handler's loop over this test from spinning. Silence
        // means the client is still there.
        if (::poll(&entry, 1, 10) <= 0) {
            return false;
        }
        char probe;
        // Readable with zero bytes is the end of the stream. MSG_PEEK leaves real data in place,
        // so such data doesn't count as a hang-up and isn't lost.
        return ::recv(connection, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    };
    const Response response = handler_(request, clientGone);
    writeAll(connection, "HTTP/1.1 " + std::to_string(response.status) + " Scripted\r\nContent-Type: application/json\r\n"
                                                                         "Content-Length: " +
                             std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n" +
                             response.body);
}

} // namespace mirvak::test
