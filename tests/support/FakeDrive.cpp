/*
 * Runs an in-memory imitation of Drive's resumable upload on a TLS server with its own thread.
 * Each request goes through `handle`, which classifies it, records it, takes at most one queued
 * fault for its kind, and then either answers from the fault or does the real work. An upload
 * moves from an opened session through consecutive chunks to a stored file, whose record then
 * answers both the last chunk and later metadata requests. One mutex guards this state and is held
 * for the whole of `handle`, so requests are served one at a time and tests can inject or inspect
 * meanwhile.
 */
#include "tests/support/FakeDrive.h"

#include "MirvakCore/platform/Sha256.h"
#include "tests/support/TestAuthority.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace mirvak::test {

// An upload in progress. `received` is both the count of bytes taken and the offset at which the
// next chunk must start; `total` is fixed at opening. `file` lacks its size and checksum until the
// session completes and is copied into `files_`.
struct FakeDrive::Session {
    File file;
    std::int64_t total = 0;
    std::int64_t received = 0;
    std::unique_ptr<Sha256> hash = std::make_unique<Sha256>();
    bool complete = false;
};

namespace {

// "bytes <first>-<last>/<total>" or "bytes */<total>".
struct ContentRange {
    bool query = false;
    std::int64_t first = 0;
    std::int64_t last = -1;
    std::int64_t total = 0;
};

// The query form is tried first; its literal `*` cannot match a chunk's digits, so the two never
// mix. A missing or malformed header gives nullopt.
std::optional<ContentRange> parseContentRange(const std::string& text) {
    ContentRange range;
    long long first = 0, last = 0, total = 0;
    if (std::sscanf(text.c_str(), "bytes */%lld", &total) == 1) {
        range.query = true;
        range.total = total;
        return range;
    }
    if (std::sscanf(text.c_str(), "bytes %lld-%lld/%lld", &first, &last, &total) == 3) {
        range.first = first;
        range.last = last;
        range.total = total;
        return range;
    }
    return std::nullopt;
}

void answerJSON(httplib::Response& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

} // namespace

FakeDrive::FakeDrive() {
    // Writing to a client that has hung up would otherwise raise SIGPIPE and end the whole test
    // process. The setting is process-wide and is not restored.
    std::signal(SIGPIPE, SIG_IGN);
    const TestAuthority::ServerIdentity identity =
        TestAuthority::shared().serverIdentity({"www.googleapis.com", "oauth2.googleapis.com", "accounts.google.com"});
    server_ = std::make_unique<httplib::SSLServer>(identity.certificate.c_str(), identity.key.c_str());
    if (!server_->is_valid()) {
        throw std::runtime_error("the fake Drive's certificate cannot be loaded");
    }
    // One request per connection, so that a client's next request has to connect again.
    server_->set_keep_alive_max_count(1);
    // Bodies over 64 MiB are refused by httplib before `handle` sees them, so they appear neither
    // in `requests()` nor in the chunk count.
    server_->set_payload_max_length(64 * 1024 * 1024);
    auto answer = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    server_->Get(".*", answer);
    server_->Post(".*", answer);
    server_->Put(".*", answer);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("the fake Drive cannot bind to 127.0.0.1");
    }
    // The port is bound before the thread starts, so `port_` is final by the time anything can
    // read it. The wait below lets the destructor's `stop` find a running accept loop; otherwise
    // its `join` could wait forever.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the fake Drive does not start");
        }
        std::this_thread::yield();
    }
}

FakeDrive::~FakeDrive() {
    server_->stop();
    thread_.join();
}

std::vector<std::string> FakeDrive::connectEntries() const {
    std::vector<std::string> entries;
    for (const char* host : {"www.googleapis.com", "oauth2.googleapis.com"}) {
        entries.push_back(std::string(host) + ":443:127.0.0.1:" + std::to_string(port_));
    }
    return entries;
}

// Faults of one kind are served in the order they were queued; kinds do not affect each other.
void FakeDrive::inject(Kind kind, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[kind].push_back(std::move(fault));
}

// Replaces the former edit. It runs with `mutex_` held, so it must not call back into this
// object's locking methods, or it deadlocks. The same holds for the log callback.
void FakeDrive::editRecords(std::function<void(nlohmann::json&)> edit) {
    std::lock_guard lock(mutex_);
    edit_ = std::move(edit);
}

// Replaces a file of the same ID, and makes a later attempt to open a session for that ID answer
// 409.
void FakeDrive::storeFile(File file) {
    std::lock_guard lock(mutex_);
    files_[file.id] = std::move(file);
}

void FakeDrive::setLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

std::vector<FakeDrive::Request> FakeDrive::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<FakeDrive::Request> FakeDrive::requests(Kind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> found;
    for (const Request& request : requests_) {
        if (request.kind == kind) {
            found.push_back(request);
        }
    }
    return found;
}

std::optional<FakeDrive::File> FakeDrive::file(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(id);
    return found == files_.end() ? std::nullopt : std::optional<File>(found->second);
}

// Counts bodies as they were sent, including chunks that a fault or a wrong offset kept from being
// stored, so resent bytes count twice.
std::int64_t FakeDrive::chunkBytesReceived() const {
    std::lock_guard lock(mutex_);
    return chunkBytes_;
}

FakeDrive::Kind FakeDrive::kindOf(const httplib::Request& request) const {
    if (request.method == "POST" && request.path == "/token") {
        return Kind::token;
    }
    // Must come before the prefix test below, which would otherwise take "generateIds" for a file
    // ID.
    if (request.method == "GET" && request.path == "/drive/v3/files/generateIds") {
        return Kind::generateIds;
    }
    if (request.method == "GET" && request.path.rfind("/drive/v3/files/", 0) == 0) {
        return Kind::metadata;
    }
    if (request.path == "/upload/drive/v3/files") {
        if (request.method == "POST") {
            return Kind::openSession;
        }
        if (request.method == "PUT") {
            const auto range = parseContentRange(request.get_header_value("Content-Range"));
            // A PUT without a readable range counts as a chunk, so it uses up a chunk fault;
            // `handle` then answers it 404.
            return range && range->query ? Kind::sessionStatus : Kind::chunk;
        }
    }
    return Kind::other;
}

// The caller must hold `mutex_`. Looking up a kind without faults merely creates an empty queue.
std::optional<FakeDrive::Fault> FakeDrive::takeFault(Kind kind) {
    auto& queue = faults_[kind];
    if (queue.empty()) {
        return std::nullopt;
    }
    Fault fault = std::move(queue.front());
    queue.pop_front();
    return fault;
}

nlohmann::json FakeDrive::record(const File& file) const {
    nlohmann::json json{{"id", file.id},
                        {"size", std::to_string(file.size)},
                        {"sha256Checksum", file.sha256Checksum},
                        {"appProperties", file.appProperties}};
    // The edit changes only this answer's copy; the stored file keeps its true values.
    if (edit_) {
        edit_(json);
    }
    return json;
}

void FakeDrive::handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    const Kind kind = kindOf(request);
    Request seen{kind,
                 request.method,
                 request.target,
                 request.get_header_value("Content-Range"),
                 request.get_header_value("Authorization"),
                 static_cast<std::int64_t>(request.body.size())};
    // Recorded before any fault is applied, so tests also see the requests that were made to fail.
    requests_.push_back(seen);
    if (kind == Kind::chunk) {
        chunkBytes_ += seen.bodyBytes;
    }
    if (log_) {
        log_(request.method + " " + request.target + (seen.contentRange.empty() ? "" : " " + seen.contentRange));
    }
    // The fault is used up here even when it has no effect on this request, such as `omitRange` on
    // a chunk that completes the file. When several members are set, a dropped connection wins
    // over a status, and a status over a body; these three return before any session or file
    // changes.
    const std::optional<Fault> fault = takeFault(kind);
    if (fault && fault->dropConnection) {
        // Headers go out, then the body stops: the client sees the
        // connection end before a complete answer, and nothing is kept.
        response.status = 200;
        response.set_chunked_content_provider("application/json",
                                              [](std::size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (fault && fault->status) {
        answerJSON(response, *fault->status, {{"error", {{"code", *fault->status}}}});
        return;
    }
    if (fault && fault->body) {
        response.status = 200;
        response.set_content(*fault->body, "application/json");
        return;
    }

    switch (kind) {
    case Kind::token: {
        const std::string grant = request.get_param_value("grant_type");
        // The number is taken before the grant is checked, so a refused grant also uses one up.
        nlohmann::json body{{"access_token", "access-" + std::to_string(nextToken_++)},
                            {"expires_in", 3599},
                            {"token_type", "Bearer"}};
        if (grant == "authorization_code") {
            body["refresh_token"] = "refresh-token/1";
        } else if (grant != "refresh_token") {
            answerJSON(response, 400, {{"error", "unsupported_grant_type"}});
            return;
        }
        answerJSON(response, 200, body);
        return;
    }
    case Kind::generateIds:
        answerJSON(response, 200,
                   {{"kind", "drive#generatedIds"},
                    {"space", "drive"},
                    {"ids", {"drive-file-" + std::to_string(nextID_++)}}});
        return;
    case Kind::metadata: {
        const std::string id = request.path.substr(std::string("/drive/v3/files/").size());
        const auto found = files_.find(id);
        if (found == files_.end()) {
            answerJSON(response, 404, {{"error", {{"code", 404}}}});
            return;
        }
        answerJSON(response, 200, record(found->second));
        return;
    }
    case Kind::openSession: {
        // Parsing without exceptions turns malformed JSON into a value that is not an object,
        // which the check below answers with 400.
        nlohmann::json metadata = nlohmann::json::parse(request.body, nullptr, false);
        if (!metadata.is_object() || !metadata.contains("id") || !metadata["id"].is_string()) {
            answerJSON(response, 400, {{"error", {{"code", 400}}}});
            return;
        }
        auto session = std::make_shared<Session>();
        session->file.id = metadata["id"].get<std::string>();
        // Only stored files count: an open session does not reserve its ID.
        if (files_.count(session->file.id) != 0) {
            answerJSON(response, 409, {{"error", {{"code", 409}}}});
            return;
        }
        session->file.name = metadata.value("name", "");
        session->file.appProperties = metadata.value("appProperties", nlohmann::json::object());
        // A missing header gives 0. Each chunk must later name this same total.
        session->total = std::atoll(request.get_header_value("X-Upload-Content-Length").c_str());
        const std::string key = "session-" + std::to_string(nextSession_++);
        sessions_[key] = session;
        response.status = 200;
        // The session exists under its own key even when a fault sends the client to another
        // address.
        response.set_header("Location", fault && fault->location
                                            ? *fault->location
                                            : "https://www.googleapis.com/upload/drive/v3/files?uploadType="
                                              "resumable&upload_id=" +
                                                  key);
        return;
    }
    case Kind::sessionStatus:
    case Kind::chunk: {
        const auto found = sessions_.find(request.get_param_value("upload_id"));
        const auto range = parseContentRange(request.get_header_value("Content-Range"));
        if (found == sessions_.end() || !range) {
            answerJSON(response, 404, {{"error", {{"code", 404}}}});
            return;
        }
        Session& session = *found->second;
        // A chunk sent to a finished session is not examined; like a query, it gets the file's
        // record.
        if (!range->query && !session.complete) {
            const std::int64_t length = range->last - range->first + 1;
            // The chunk must start exactly where the session stands, name the declared total, and
            // have a body as long as its range says. A refused chunk leaves the session as it was.
            if (range->first != session.received || range->total != session.total ||
                length != seen.bodyBytes) {
                answerJSON(response, 400, {{"error", {{"code", 400}}}});
                return;
            }
            std::int64_t kept = length;
            if (fault && fault->confirmUpTo) {
                // For "bytes 100-199/300" with `confirmUpTo` 150, min(100, 50) keeps 50 bytes and
                // `received` becomes 150. A limit below the chunk's start keeps none; bytes taken
                // earlier are never given back.
                kept = std::max<std::int64_t>(0, std::min(length, *fault->confirmUpTo - range->first));
            }
            // Only the kept bytes are hashed, because the client sends the rest again and they
            // must enter the checksum once.
            session.hash->update(std::string_view(request.body).substr(0, static_cast<std::size_t>(kept)));
            session.received += kept;
            if (session.received == session.total) {
                session.complete = true;
                session.file.size = session.total;
                session.file.sha256Checksum = session.hash->finalHex();
                // The file becomes visible to `file()` and metadata requests only now, with its
                // size and checksum set.
                files_[session.file.id] = session.file;
            }
        }
        if (session.complete) {
            answerJSON(response, 200, record(files_[session.file.id]));
            return;
        }
        response.status = 308;
        // The end is inclusive: 150 bytes held give "bytes=0-149". With nothing held there is no
        // valid range, so the header is left out.
        if (session.received > 0 && !(fault && fault->omitRange)) {
            response.set_header("Range", "bytes=0-" + std::to_string(session.received - 1));
        }
        return;
    }
    case Kind::other:
        break;
    }
    answerJSON(response, 404, {{"error", {{"code", 404}}}});
}

} // namespace mirvak::test
