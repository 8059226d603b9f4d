#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

class ChildProcess;
class ProcessingControl;

// The client of the local model server that a local summary job starts for
// itself: it waits until the server is ready and turns one summary prompt
// plus a JSON Schema into one schema-constrained completion.
//
// Every request is one libcurl transfer over the server's Unix socket
// (`http://localhost<path>`, plain HTTP only, no proxy, no redirects, at
// most 1 MiB of reply) carrying the authorization line read from the
// `header` file, so the bearer key appears in no argument list and no log.
// The job thread drives the transfer itself and between two steps of it
// (0.05 s at most) runs the control's watch: the pause gate, the server
// still running, the time budget on the host uptime (paused time does not
// count). A stop ends the transfer at the next check, closing its
// connection.
//
// Failures are `CatalogError::invalid` with fixed texts (see each
// operation); `ProcessingInterrupted` when the job is stopped; JSON and
// file errors pass unchanged. A transfer that libcurl fails (an HTTP status
// of 400 or more included) reads as the command-line tool would report it:
// "curl exited 22: curl: (22) The requested URL returned error: 500".
//
// The caller creates the private folder with `key` and `header`, starts
// and ends the server; this client starts, stops and deletes nothing. One
// request at a time; it blocks the calling thread.
class LocalSummaryServer {
public:
    static constexpr std::int64_t responseLimit = 1048576;

    LocalSummaryServer(std::shared_ptr<ProcessingControl> control, std::shared_ptr<ChildProcess> process,
                       std::filesystem::path socket, std::filesystem::path header, std::filesystem::path temporary,
                       double requestTimeout);

    // Polls GET /health every 0.05 s until it answers {"status": "ok"}.
    // "Local summary server did not become ready within the startup
    // timeout" for a timeout not above 0 or once the time is used up
    // between attempts; "Local summary server exited before becoming
    // ready; inspect server.log" once the server process has stopped;
    // "Local summary request timed out" when a health request used the
    // time up. Other failed or unreadable answers only lead to the next
    // attempt.
    void waitUntilReady(double timeout);

    // POST /apply-template with the prompt as one user message, then POST
    // /completion with the rendered prompt, the schema, temperature 0,
    // seed 1, 2048 predicted tokens, no prompt cache and no streaming; the
    // two share one budget of `requestTimeout` seconds. Returns the bytes
    // of the reply's JSON object (`parseCompletion`). "Local summary server
    // returned an invalid prompt template" when the first reply has no
    // non-empty "prompt".
    std::string complete(const std::string& prompt, std::string_view schema);

    // One exchange: GET without a body, POST (application/json) with one.
    // Lowers `remaining` by the time it took. "Local summary server
    // returned an unexpected HTTP status" for any status but 200; "Local
    // summary response exceeds the size limit" for a reply over 1 MiB.
    std::string request(const std::string& path, const std::optional<std::string>& body, double& remaining);

    // The JSON object inside a /completion reply whose stop type is "eos"
    // or "word", not truncated, with content that is not blank; else "Local
    // summary server returned an incomplete or invalid response".
    static std::string parseCompletion(std::string_view reply);

private:
    bool serverRunning() const;
    std::string authorization() const;

    std::shared_ptr<ProcessingControl> control_;
    std::shared_ptr<ChildProcess> process_;
    std::filesystem::path socket_;
    std::filesystem::path header_;
    std::filesystem::path temporary_;
    double requestTimeout_;
};

} // namespace mirvak
