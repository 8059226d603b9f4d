#pragma once

#include "MirvakCore/platform/Url.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace mirvak::test {

// One request as the fake server received it.
struct RecordedRequest {
    std::string method;
    std::string path;
    // The request target as sent: the path with its query, undecoded.
    std::string target;
    std::multimap<std::string, std::string, httplib::detail::ci> headers;
    std::string body;

    std::string header(const std::string& name) const;
};

// A one-shot event with a bounded wait: a server handler waits for the
// test to reach a point (or the test for the handler). The bound only keeps
// a broken case from hanging; it is never a claim about speed.
class Gate {
public:
    void open();
    // Whether the gate opened within the bound.
    bool wait(std::chrono::seconds bound = std::chrono::seconds(20));
    bool isOpen();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A scripted HTTP server on 127.0.0.1 at a port the system picks. Every
// request (any method, any path) is recorded and then answered by the
// handler. One request per connection, so that a stopped
// server never waits for an idle connection to time out.
//
// In its HTTPS mode the server stands in for real host names: it shows a
// certificate for them that `TestAuthority::shared()` signed, and a client
// reaches it through `connectTo()` entries while trusting the authority's
// certificate.
class FakeServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // The host names an HTTPS server answers for.
    struct Https {
        std::vector<std::string> hosts;
    };

    explicit FakeServer(Handler handler);
    FakeServer(Handler handler, Https https);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // "http://127.0.0.1:<port>" (https in the HTTPS mode) followed by `path`.
    Url url(const std::string& path = "") const;
    int port() const { return port_; }
    // "HOST:443:127.0.0.1:<port>": requests for `host` on port 443 come here.
    std::string connectEntry(const std::string& host) const;
    // `connectEntry` of each host of the HTTPS mode.
    std::vector<std::string> connectTo() const;
    std::vector<RecordedRequest> requests() const;

private:
    void start(Handler handler);
    void record(const httplib::Request& request);

    std::vector<std::string> httpsHosts_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

// A body of server-sent events: each text is one line, followed by LF.
std::string eventLines(const std::vector<std::string>& lines);
// "data: <json>" lines, one blank line after each, then "data: [DONE]".
std::string dataEvents(const std::vector<std::string>& payloads, bool done = true);

// Answers with `body` as text/event-stream, status 200.
FakeServer::Handler streamAnswer(std::string body);
// Answers with `body` as application/json and the given status.
FakeServer::Handler jsonAnswer(std::string body, int status = 200);

} // namespace mirvak::test
