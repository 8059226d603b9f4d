#include "tests/support/FakeServer.h"

#include "tests/support/TestAuthority.h"

#include <csignal>
#include <stdexcept>

namespace mirvak::test {

std::string RecordedRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    // A missing header and one with an empty value look the same to the caller.
    return found == headers.end() ? std::string() : found->second;
}

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    // Notified after the lock is released, so that a woken waiter does not at once block on the
    // mutex.
    changed_.notify_all();
}

bool Gate::wait(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    // The predicate makes a wait after `open` return true immediately and ignores spurious
    // wakeups; false means the bound passed first.
    return changed_.wait_for(lock, bound, [&] { return open_; });
}

bool Gate::isOpen() {
    std::lock_guard lock(mutex_);
    return open_;
}

FakeServer::FakeServer(Handler handler) : server_(std::make_unique<httplib::Server>()) {
    start(std::move(handler));
}

// At least one host is needed: `url` tells HTTPS from HTTP by whether `httpsHosts_` is empty.
FakeServer::FakeServer(Handler handler, Https https) : httpsHosts_(std::move(https.hosts)) {
    const auto identity = TestAuthority::shared().serverIdentity(httpsHosts_);
    auto server = std::make_unique<httplib::SSLServer>(identity.certificate.c_str(), identity.key.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("the fake HTTPS server cannot load its certificate");
    }
    server_ = std::move(server);
    start(std::move(handler));
}

void FakeServer::start(Handler handler) {
    // A client that hangs up makes the server's next write fail; that must
    // be an error code, not a signal that ends the test program.
    std::signal(SIGPIPE, SIG_IGN);
    server_->set_keep_alive_max_count(1);
    // The handler is called without `mutex_` held, so it may block or call `requests()`. httplib
    // serves connections from a thread pool, so calls can overlap and state the handler shares
    // needs its own locking.
    auto answer = [this, handler](const httplib::Request& request, httplib::Response& response) {
        record(request);
        handler(request, response);
    };
    server_->Get(".*", answer);
    server_->Post(".*", answer);
    server_->Put(".*", answer);
    server_->Delete(".*", answer);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the fake server cannot bind to 127.0.0.1");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket accepts connections already; but `stop` only takes effect
    // once the accept loop runs, so wait for that before anyone can stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the fake server does not start");
        }
        std::this_thread::yield();
    }
}

FakeServer::~FakeServer() {
    server_->stop();
    thread_.join();
}

Url FakeServer::url(const std::string& path) const {
    const char* scheme = httpsHosts_.empty() ? "http" : "https";
    return *Url::parse(std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path);
}

std::string FakeServer::connectEntry(const std::string& host) const {
    return host + ":443:127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> FakeServer::connectTo() const {
    std::vector<std::string> entries;
    for (const std::string& host : httpsHosts_) {
        entries.push_back(connectEntry(host));
    }
    return entries;
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeServer::record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.target = request.target;
    for (const auto& [name, value] : request.headers) {
        recorded.headers.emplace(name, value);
    }
    recorded.body = request.body;
    // The copy is made before locking, so the lock covers only the append.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(recorded));
}

// Adds one newline per line, so the blank line that ends an event must be passed as an empty
// string: {"data: a", ""} gives "data: a\n\n".
std::string eventLines(const std::vector<std::string>& lines) {
    std::string body;
    for (const auto& line : lines) {
        body += line + "\n";
    }
    return body;
}

// A payload must not contain a newline, since its later lines would lack the "data: " prefix.
// {"x"} with `done` gives "data: x\n\ndata: [DONE]\n\n".
std::string dataEvents(const std::vector<std::string>& payloads, bool done) {
    std::string body;
    for (const auto& payload : payloads) {
        body += "data: " + payload + "\n\n";
    }
    if (done) {
        body += "data: [DONE]\n\n";
    }
    return body;
}

// The whole body is set at once, not event by event, and the same answer serves any number of
// requests.
FakeServer::Handler streamAnswer(std::string body) {
    return [body = std::move(body)](const httplib::Request&, httplib::Response& response) {
        response.status = 200;
        response.set_content(body, "text/event-stream");
    };
}

// The body is sent as given, without a check that it is JSON, so malformed answers can be served
// too.
FakeServer::Handler jsonAnswer(std::string body, int status) {
    return [body = std::move(body), status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
    };
}

} // namespace mirvak::test
