#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvak::test {

// A scripted HTTP/1.1 server on a Unix socket, one request per connection
// (the reply says "Connection: close"), standing in for the local model
// server. Every request is recorded; `handler` answers with a status and a
// body, and may block (it gets a test of whether the client hung up).
class UnixHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::string> headers; // "Name: value" lines as sent
        std::string body;
    };
    struct Response {
        int status = 200;
        std::string body;
    };
    using ClientGone = std::function<bool()>;
    using Handler = std::function<Response(const Request&, const ClientGone&)>;

    UnixHttpServer(std::filesystem::path socket, Handler handler);
    ~UnixHttpServer();
    UnixHttpServer(const UnixHttpServer&) = delete;
    UnixHttpServer& operator=(const UnixHttpServer&) = delete;

    std::vector<Request> requests() const;

private:
    void serve(int connection);

    std::filesystem::path socket_;
    Handler handler_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

} // namespace mirvak::test
