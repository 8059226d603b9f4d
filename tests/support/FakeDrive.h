#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace mirvak::test {

// What Google Drive offers a resumable upload, over HTTPS on 127.0.0.1 with
// the certificate of `TestAuthority` (clients connect here in place of
// www.googleapis.com and oauth2.googleapis.com):
// - GET /drive/v3/files/generateIds: one new ID per call ("drive-file-<n>");
// - POST /upload/drive/v3/files?uploadType=resumable: a session for the
//   metadata's `id` (409 when a file of that ID exists), its address in
//   `Location`;
// - PUT to a session: "bytes */<total>" asks its state (308 with `Range`
//   once anything is held, 200 with the file once complete); a chunk
//   "bytes <first>-<last>/<total>" starting where the session stands is
//   taken in whole and answered 308 with `Range`, or 200 with the file;
// - GET /drive/v3/files/<id>: the stored file (id, size, sha256Checksum,
//   appProperties);
// - POST /token: the authorization-code and refresh grants (any code and
//   refresh token are accepted; access tokens "access-<n>").
// Bodies are hashed as they arrive and never kept, so a package of any
// size takes constant memory.
//
// Faults are queued per kind of request and each serves one request.
class FakeDrive {
public:
    enum class Kind {
        generateIds,
        openSession,
        sessionStatus,
        chunk,
        metadata,
        token,
        other,
    };

    struct Fault {
        std::optional<int> status;               // answer this instead (no work done)
        std::optional<std::int64_t> confirmUpTo; // a chunk: keep only the bytes below this offset
        bool omitRange = false;                  // a 308 without `Range`
        bool dropConnection = false;             // a chunk: the connection ends before the answer
        std::optional<std::string> location;     // opening: this `Location` instead
        std::optional<std::string> body;         // answer 200 with these bytes instead (no work done)

        static Fault answering(int status) {
            Fault fault;
            fault.status = status;
            return fault;
        }
        static Fault confirmingUpTo(std::int64_t offset) {
            Fault fault;
            fault.confirmUpTo = offset;
            return fault;
        }
        static Fault withoutRange() {
            Fault fault;
            fault.omitRange = true;
            return fault;
        }
        static Fault dropping() {
            Fault fault;
            fault.dropConnection = true;
            return fault;
        }
        static Fault answeringBody(std::string body) {
            Fault fault;
            fault.body = std::move(body);
            return fault;
        }
        static Fault locatedAt(std::string location) {
            Fault fault;
            fault.location = std::move(location);
            return fault;
        }
    };

    struct Request {
        Kind kind = Kind::other;
        std::string method;
        std::string target; // path and query
        std::string contentRange;
        std::string authorization;
        std::int64_t bodyBytes = 0;
    };

    struct File {
        std::string id;
        std::string name;
        std::int64_t size = 0;
        std::string sha256Checksum;
        nlohmann::json appProperties = nlohmann::json::object();
    };

    FakeDrive();
    ~FakeDrive();
    FakeDrive(const FakeDrive&) = delete;
    FakeDrive& operator=(const FakeDrive&) = delete;

    int port() const { return port_; }
    // `connectTo` entries for Google's hosts on port 443.
    std::vector<std::string> connectEntries() const;

    void inject(Kind kind, Fault fault);
    // Changes every file record before it is answered (verification
    // tests: a wrong checksum, a size off by one, missing members).
    void editRecords(std::function<void(nlohmann::json&)> edit);
    // A file Drive holds already.
    void storeFile(File file);

    std::vector<Request> requests() const;
    std::vector<Request> requests(Kind kind) const;
    std::optional<File> file(const std::string& id) const;
    // Body bytes of every chunk request received so far.
    std::int64_t chunkBytesReceived() const;
    // When set, every request is written to it as one line.
    void setLog(std::function<void(const std::string&)> log);

private:
    struct Session;

    void handle(const httplib::Request& request, httplib::Response& response);
    Kind kindOf(const httplib::Request& request) const;
    std::optional<Fault> takeFault(Kind kind);
    nlohmann::json record(const File& file) const;

    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::map<Kind, std::deque<Fault>> faults_;
    std::function<void(nlohmann::json&)> edit_;
    std::function<void(const std::string&)> log_;
    std::map<std::string, File> files_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
    std::vector<Request> requests_;
    std::int64_t chunkBytes_ = 0;
    int nextID_ = 1;
    int nextSession_ = 1;
    int nextToken_ = 1;
};

} // namespace mirvak::test
