#pragma once

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/search/SemanticIndexStore.h"
#include "MirvakCore/search/SemanticSearchEngine.h"
#include "MirvakCore/surfaces/MCPArchiveReader.h"
#include "MirvakCore/surfaces/MCPCatalogFilter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvak {

// A fault of the JSON-RPC exchange: answered as an error response with
// exactly this code and message.
class MCPProtocolError : public Error {
public:
    MCPProtocolError(std::int64_t code, std::string message) : Error(std::move(message)), code_(code) {}
    std::int64_t code() const noexcept { return code_; }

private:
    std::int64_t code_;
};

// A failure inside a tool (bad arguments, a meeting not found): answered as
// a tool error result carrying this message for the AI client.
class MCPToolError : public Error {
public:
    using Error::Error;
};

// Serves one library, read-only, to AI clients through the Model Context
// Protocol: JSON-RPC 2.0, one message per line, six tools and one Markdown
// resource per meeting. It never writes to the library: it reads manifests,
// collections, transcripts, summaries, action items and the meaning-search
// index the application wrote, and extracts unsaved action items in memory.
// The keyword search also reads the catalog's full-text index (opened
// read-only) to pass over meetings that cannot match; the answer is the one
// a scan of every meeting gives.
//
// Consent is read afresh from `mcp-settings.json` on every tool call,
// `resources/list` and `resources/read`, so switching access in the
// application takes effect with the next request. Every other method is
// answered whatever the access state, with or without `initialize`, and
// requests without an id are dropped unanswered.
//
// Threading: requests are handled strictly one after another (`runStdio`
// reads the next line only after the previous response is written); the
// object is not safe for concurrent use. Meaning search runs on its
// engine's own executor and the tool call waits for it.
class MCPServer {
public:
    static constexpr std::array<std::string_view, 4> supportedProtocolVersions{"2025-11-25", "2025-06-18",
                                                                               "2025-03-26", "2024-11-05"};
    static constexpr std::string_view accessOffMessage =
        "Mirvak's MCP access is turned off. Turn it on in Mirvak ▸ Settings ▸ Integrations, then try again.";

    // The index folder is `semanticIndexDirectory` when given, else the
    // library's own (`SemanticIndexStore::defaultDirectory`). The engine is
    // read-only and makes its embedder with `makeEmbedder` on first need.
    MCPServer(std::filesystem::path archiveRoot, std::string serverVersion,
              std::optional<std::filesystem::path> semanticIndexDirectory,
              SemanticSearchEngine::EmbedderFactory makeEmbedder);
    ~MCPServer();
    MCPServer(const MCPServer&) = delete;
    MCPServer& operator=(const MCPServer&) = delete;

    // Reads lines from `input` (ending at LF, CR or CR LF; the last may end
    // at end of input) and writes each response and one LF to `output` in
    // one write loop (retried on EINTR and short writes). Returns at end of
    // input, when `output` is closed, or after a read failure, which it
    // reports on `error` as "mirvak-mcp: standard input failed: " and the
    // description. A line longer than `maximumLineBytes` is not kept in
    // memory: it is answered with the parse error (id null) once it ends,
    // and the next line is served.
    void runStdio(int input = 0, int output = 1, int error = 2);

    // The longest input line kept (16 MiB): far beyond any request a client
    // sends, small enough that a hostile line cannot exhaust memory.
    static constexpr std::size_t maximumLineBytes = 16 * 1024 * 1024;

    // The longest response line sent (16 MiB, as for input): far beyond
    // any answer of a real library (a transcript page holds at most 400,000
    // characters), small enough that a client is never handed an answer it
    // cannot hold. A longer answer of a tool is replaced by a tool error
    // result, of any other method by the error -32603, both carrying
    // `answerTooLargeMessage`, which a client reads as it reads any other
    // failure; a cut answer would break the shape each result promises.
    // Only a request whose own id is that long gets a longer line.
    static constexpr std::size_t maximumAnswerBytes = 16 * 1024 * 1024;
    // "The answer is too large to send (<bytes> bytes; at most <limit>)."
    // A tool's message goes on with `askForLessAdvice`.
    static std::string answerTooLargeMessage(std::size_t bytes);
    // How to ask one tool for a smaller answer, naming only arguments the
    // tool takes (" Ask for less, for example with a smaller `limit`…");
    // empty for a tool whose answer nothing narrows (get_summary).
    static std::string askForLessAdvice(std::string_view tool);

    // The response line to one input line, without its line feed, or none
    // (a blank line, a notification, a client's reply). A number id is
    // answered exactly as the request wrote it. The line is at most
    // `maximumAnswerBytes` long (see there).
    std::optional<std::string> handle(std::string_view line);

    // The method table: the result object of one request, or throws
    // `MCPProtocolError` (or any other error, answered as -32603).
    nlohmann::json dispatch(const std::string& method, const nlohmann::json& params);

    // The access gate and the tool handlers: always a tool result or a tool
    // error result.
    nlohmann::json callTool(const std::string& name, const nlohmann::json& arguments);

    // Sorted keys, "/" as it stands; indented when `pretty`. Throws
    // `json::EncodingError` for a value that cannot be written.
    static std::string encodeJSON(const nlohmann::json& value, bool pretty);
    static nlohmann::json errorResponse(const nlohmann::json& id, std::int64_t code, const std::string& message);
    static nlohmann::json toolError(const std::string& message);

    MCPArchiveReader& reader() { return reader_; }
    const std::filesystem::path& archiveRoot() const { return archiveRoot_; }

    // --- Tool arguments and meeting records ---------------------------------

    static std::optional<std::string> stringArgument(std::string_view key, const nlohmann::json& arguments);
    // A finite number of at least `minimum`; anything else is refused with
    // "`<key>` must be a non-negative number." (a minimum of 0) or
    // "`<key>` must be a number of at least <minimum>.".
    static std::optional<double> numberArgument(std::string_view key, const nlohmann::json& arguments,
                                                double minimum = 0);
    static bool hasValue(std::string_view key, const nlohmann::json& arguments);
    // A local day (yyyy-MM-dd, in the machine's current zone; as an end, the
    // start of the next day) or an ISO 8601 date-time with or without a
    // fraction of a second.
    static std::optional<Date> dateArgument(std::string_view key, const nlohmann::json& arguments, bool isEnd);
    static std::vector<MCPMeetingEntry> scopedEntries(const std::vector<MCPMeetingEntry>& entries,
                                                      const nlohmann::json& arguments);
    static const MCPMeetingEntry& resolveMeeting(const std::vector<MCPMeetingEntry>& entries,
                                                 const nlohmann::json& arguments);
    static nlohmann::json meetingObject(const MCPMeetingEntry& entry);
    std::vector<std::string> participantNames(const MCPMeetingEntry& entry);

    // The meeting's link without offset, or at `offset`; none when its id
    // is not one a link can carry.
    static std::optional<std::string> meetingLink(const std::string& meetingID,
                                                  std::optional<double> offset = std::nullopt);

private:
    nlohmann::json initialize(const nlohmann::json& params) const;
    nlohmann::json listResources();
    nlohmann::json readResource(const std::string& uri);
    std::string meetingMarkdown(const MCPMeetingEntry& entry);

    nlohmann::json listMeetings(const std::vector<MCPMeetingEntry>& entries, const nlohmann::json& arguments);
    nlohmann::json searchMeetings(const std::vector<MCPMeetingEntry>& entries, const nlohmann::json& arguments);
    std::string meaningSearch(const std::string& query, const std::vector<MCPMeetingEntry>& entries,
                              std::int64_t remaining, nlohmann::json& results);
    nlohmann::json getTranscript(const std::vector<MCPMeetingEntry>& entries, const nlohmann::json& arguments);
    nlohmann::json getSummary(const std::vector<MCPMeetingEntry>& entries, const nlohmann::json& arguments);
    nlohmann::json getActionItems(const std::vector<MCPMeetingEntry>& entries, const nlohmann::json& arguments);
    nlohmann::json getParticipants(const std::vector<MCPMeetingEntry>& entries, const nlohmann::json& arguments);

    std::filesystem::path archiveRoot_;
    MCPArchiveReader reader_;
    // Narrows the keyword search to the meetings the catalog cannot rule out.
    MCPCatalogFilter catalogFilter_;
    SemanticIndexStore semanticStore_;
    std::unique_ptr<SemanticSearchEngine> semantic_;
    std::string serverVersion_;
};

} // namespace mirvak
