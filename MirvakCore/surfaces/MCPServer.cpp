/*
 * Serves requests that arrive one per line as JSON and answers each with one line of compact JSON.
 * The read loop cuts the input into lines and passes them to `handle`, which parses, sorts
 * requests from notifications and replies, and calls `dispatch` for the result. Tool calls go on
 * to `callTool`, which loads the settings, lists the meetings they allow and runs one tool over
 * that list. Failures travel as exceptions: a tool's own become a result flagged `isError`, the
 * rest become error responses in `handle`. Number ids are cut from the request text and spliced
 * into the answer, bypassing the JSON writer.
 */
#include "MirvakCore/surfaces/MCPServer.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/search/SemanticPassageChunker.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "MirvakCore/surfaces/MCPToolCatalogue.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace mirvak {
namespace {

using Json = nlohmann::json;

// Sent with the `initialize` result. The tool names in it have to match those `callTool` compares
// against.
constexpr const char* instructions =
    "Mirvak is a Linux meeting recorder. These tools read the user's local meeting archive (read-only): "
    "list_meetings or search_meetings to find meetings, then get_summary, get_action_items, get_participants or "
    "get_transcript with a meeting_id. Times are seconds from the meeting start; `link` values are mirvak:// URLs "
    "that open the meeting at that moment. Transcripts and summaries are machine-generated; quote them as such.";

// Writes all of `bytes`, retrying interrupted and short writes. False when
// the reader has gone (or the descriptor failed otherwise).
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // After a short write the view starts at the first unsent byte, so the next round
        // continues there.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// True for notifications too, as the id is not looked at. `handle` relies on this check before it
// reads "method" as a string.
bool isRequestObject(const Json& message) {
    if (!message.is_object()) {
        return false;
    }
    const auto version = message.find("jsonrpc");
    const auto method = message.find("method");
    return version != message.end() && version->is_string() && version->get_ref<const std::string&>() == "2.0" &&
           method != message.end() && method->is_string();
}

// The end of the JSON value that starts at `position` in `text`, which is
// known to parse: strings are skipped with their escapes, containers by
// depth, anything else up to the next delimiter.
std::size_t valueEnd(std::string_view text, std::size_t position) {
    int depth = 0;
    bool inString = false;
    for (std::size_t index = position; index < text.size(); ++index) {
        const char c = text[index];
        if (inString) {
            // The character after a backslash is stepped over, so in `"a\"b"` the inner quote does
            // not end the string.
            if (c == '\\') {
                ++index;
            } else if (c == '"') {
                inString = false;
                // At depth 0 the string was the value itself. Deeper down it is a key or member of
                // the container being skipped, and brackets inside it were never counted.
                if (depth == 0) {
                    return index + 1;
                }
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            // A closing bracket at depth 0 belongs to the container around the value, so it is
            // left out: for `7}` from position 0 the result is 1. A container's own closing
            // bracket, below, is included.
            if (depth == 0) {
                return index;
            }
            if (--depth == 0) {
                return index + 1;
            }
            break;
        case ',':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            if (depth == 0) {
                return index;
            }
            break;
        default:
            break;
        }
    }
    return text.size();
}

// Returns `text.size()` when nothing but space is left, so callers test the position before they
// read there.
std::size_t skipSpace(std::string_view text, std::size_t position) {
    while (position < text.size() &&
           (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r')) {
        ++position;
    }
    return position;
}

// The text of the top-level member "id" of the JSON object `text`, which is
// known to parse, exactly as written (the last one when it repeats, as the
// parser keeps): a number is answered as the client wrote it, also one no
// 64-bit integer holds.
std::optional<std::string_view> writtenID(std::string_view text) {
    // Views into `text`, so the result lives no longer than the caller's string; `handle` copies
    // it.
    std::optional<std::string_view> found;
    std::size_t position = skipSpace(text, 0);
    if (position >= text.size() || text[position] != '{') {
        return std::nullopt;
    }
    ++position;
    for (;;) {
        position = skipSpace(text, position);
        // No key follows, as in `{}`: the answer is whatever was found so far.
        if (position >= text.size() || text[position] != '"') {
            return found;
        }
        const std::size_t keyEnd = valueEnd(text, position);
        bool isID = false;
        try {
            isID = json::parse(text.substr(position, keyEnd - position)) == "id";
        } catch (const std::exception&) {
            return std::nullopt;
        }
        position = skipSpace(text, keyEnd);
        if (position >= text.size() || text[position] != ':') {
            return std::nullopt;
        }
        position = skipSpace(text, position + 1);
        const std::size_t end = valueEnd(text, position);
        if (isID) {
            // The scan goes on after a hit so that a later "id" replaces this one. In
            // `{"id":1,"id":2.0}` the result is `2.0`. An "id" nested inside "params" is never
            // seen, because `valueEnd` skips that value whole.
            found = text.substr(position, end - position);
        }
        position = skipSpace(text, end);
        if (position >= text.size() || text[position] != ',') {
            return found;
        }
        ++position;
    }
}

// The line of `response`, the number id `numberText` put back as the
// client wrote it; when the response cannot be written (or `encodable` is
// false), the fixed encoding failure with the request's id.
std::string responseLine(Json& response, const Json& id, const std::optional<std::string>& numberText,
                         bool encodable) {
    try {
        // Ids that are not numbers, such as strings and null, are written by the encoder along
        // with the rest.
        if (encodable && !numberText) {
            return MCPServer::encodeJSON(response, false);
        }
        if (encodable) {
            // Keys are sorted, so the id goes right before "jsonrpc": first
            // in a result, after the error object in an error.
            response.erase("id");
            // Encoded without its id, which also leaves the caller's `response` without one. An
            // answer built later from the same request has to set it again, as `handle` does.
            std::string bytes = MCPServer::encodeJSON(response, false);
            const std::string member = R"("id":)" + *numberText + ",";
            constexpr std::string_view first = R"({"jsonrpc":"2.0",)";
            constexpr std::string_view last = R"("jsonrpc":"2.0"})";
            // A result: `{"jsonrpc":"2.0","result":{}}` with id 7 becomes
            // `{"id":7,"jsonrpc":"2.0","result":{}}`. The member is inserted after the opening
            // brace and brings its own comma.
            if (bytes.starts_with(first)) {
                bytes.insert(1, member);
                return bytes;
            }
            // An error: "error" sorts before "jsonrpc", so the id is inserted between them, where
            // the comma after the error object already stands. If neither shape matches, control
            // falls through to the fixed failure below.
            if (bytes.ends_with(last)) {
                bytes.insert(bytes.size() - last.size(), member);
                return bytes;
            }
        }
    } catch (const std::exception&) {
    }
    // The id came from parsed JSON, so it can always be written: the
    // client learns which request failed instead of waiting for it.
    std::string idText = "null";
    // Should even the id fail to encode, "null" stays, and the line is still valid JSON.
    try {
        idText = numberText ? *numberText : MCPServer::encodeJSON(id, false);
    } catch (const std::exception&) {
    }
    return R"({"jsonrpc":"2.0","id":)" + idText + R"(,"error":{"code":-32603,"message":"Response encoding failed"}})";
}

} // namespace

// `archiveRoot` is moved from at once, so the later initialisers read the member `archiveRoot_`.
// Members are initialised in the order the class declares them, which means `archiveRoot_` has to
// be declared before those that use it, and `semanticStore_` before `semantic_`.
MCPServer::MCPServer(std::filesystem::path archiveRoot, std::string serverVersion,
                     std::optional<std::filesystem::path> semanticIndexDirectory,
                     SemanticSearchEngine::EmbedderFactory makeEmbedder)
    : archiveRoot_(std::move(archiveRoot)), reader_(archiveRoot_),
      catalogFilter_(Archive::supportRoot(archiveRoot_) / "catalog.sqlite"),
      semanticStore_(semanticIndexDirectory ? *semanticIndexDirectory
                                            : SemanticIndexStore::defaultDirectory(archiveRoot_)),
      semantic_(std::make_unique<SemanticSearchEngine>(semanticStore_, SemanticPassageChunker(25, 60, 20.0), true,
                                                       std::move(makeEmbedder))),
      serverVersion_(std::move(serverVersion)) {}

MCPServer::~MCPServer() = default;

// The compact form is what goes out as a line; the pretty form is used for the text item of a tool
// result, where its line breaks are escaped inside a JSON string. Throws `json::EncodingError` for
// a value that cannot be written.
std::string MCPServer::encodeJSON(const Json& value, bool pretty) {
    return pretty ? json::pretty(value, json::SlashStyle::unescaped) : json::compact(value, json::SlashStyle::unescaped);
}

// `id` is null when the request's id could not be determined.
Json MCPServer::errorResponse(const Json& id, std::int64_t code, const std::string& message) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", Json{{"code", code}, {"message", message}}}};
}

// This is a result and not a JSON-RPC error: it passes through `dispatch` like a success, and the
// flag `isError` marks the failure.
Json MCPServer::toolError(const std::string& message) {
    return Json{{"content", Json::array({Json{{"type", "text"}, {"text", message}}})}, {"isError", true}};
}

std::optional<std::string> MCPServer::handle(std::string_view line) {
    const std::string trimmed = text::trimmed(line);
    // Blank lines are passed over without an answer.
    if (trimmed.empty()) {
        return std::nullopt;
    }
    Json message;
    Json id = nullptr;
    Json response;
    bool encodable = true;
    try {
        message = json::parse(trimmed);
    } catch (const std::exception&) {
        // Null is neither an object nor an array, so a failed parse ends in the same branch as a
        // bare value like `42`. An array parses but is no request object, so a batch is answered
        // with "Invalid request" and a null id.
        message = Json();
    }
    if (!message.is_object() && !message.is_array()) {
        response = errorResponse(nullptr, -32700, "Parse error");
    } else if (isRequestObject(message)) {
        const auto idMember = message.find("id");
        if (idMember == message.end() || idMember->is_null()) {
            return std::nullopt; // a notification: not run, not answered
        }
        // Set before `dispatch` runs, so that every failure below is answered under the request's
        // own id.
        id = *idMember;
        const auto paramsMember = message.find("params");
        const Json params = paramsMember != message.end() && paramsMember->is_object() ? *paramsMember
                                                                                       : Json::object();
        try {
            response = Json{{"jsonrpc", "2.0"},
                            {"id", id},
                            {"result", dispatch(message["method"].get<std::string>(), params)}};
        } catch (const MCPProtocolError& error) {
            response = errorResponse(id, error.code(), error.description());
        } catch (const json::EncodingError&) {
            // `response` is still null here; the flag makes `responseLine` write its fixed failure
            // from the id alone.
            encodable = false;
        } catch (const std::exception& error) {
            response = errorResponse(id, -32603, error.what());
        }
    } else if (message.is_object() && message.contains("id") && !message.contains("method")) {
        return std::nullopt; // a reply of the client's
    } else {
        if (message.is_object() && message.contains("id")) {
            // Reached for instance by `{"id":5,"method":3}`: the method is no string, but the id
            // is there and the error carries it.
            id = message["id"];
        }
        response = errorResponse(id, -32600, "Invalid request");
    }
    // A number id goes back as written: the parser keeps an integer beyond
    // 64 bits only as a nearby double, and JSON-RPC asks for the same value.
    std::optional<std::string> numberText;
    // `writtenID` reads the same trimmed text that was parsed, so an id sent as `1.0` goes back as
    // `1.0`.
    if (id.is_number()) {
        if (const auto written = writtenID(trimmed)) {
            numberText = std::string(*written);
        }
    }
    std::string bytes = responseLine(response, id, numberText, encodable);
    // Measured on the encoded bytes, which include the id and, for a tool call, both forms of its
    // result.
    if (bytes.size() > maximumAnswerBytes) {
        // Too large to send: a tool says so as it reports any other failure
        // of its own, every other method as a failed request.
        const bool toolCall = isRequestObject(message) && message["method"] == "tools/call" && response.contains("result");
        std::string problem = answerTooLargeMessage(bytes.size());
        if (toolCall) {
            // Only a known tool has a result; its name was checked.
            problem += askForLessAdvice(message["params"]["name"].get_ref<const std::string&>());
        }
        // Swapping with an empty string gives the large buffer back before the short answer is
        // built; `clear()` may keep it.
        std::string().swap(bytes);
        response = toolCall ? Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", toolError(problem)}}
                            : errorResponse(id, -32603, problem);
        bytes = responseLine(response, id, numberText, true);
    }
    return bytes;
}

std::string MCPServer::answerTooLargeMessage(std::size_t bytes) {
    return "The answer is too large to send (" + std::to_string(bytes) + " bytes; at most " +
           std::to_string(maximumAnswerBytes) + ").";
}

// The text starts with a space because it is appended to a finished sentence. Tools without a
// matching argument to narrow, such as get_summary, get no advice.
std::string MCPServer::askForLessAdvice(std::string_view tool) {
    if (tool == "search_meetings" || tool == "list_meetings") {
        return " Ask for less, for example with a smaller `limit` or a narrower `from` and `to`.";
    }
    if (tool == "get_transcript") {
        return " Ask for less, for example with a smaller `max_characters` or a narrower `from_seconds` and "
               "`to_seconds`.";
    }
    if (tool == "get_action_items") {
        return " Ask for less, for example with a smaller `limit`, a narrower `from` and `to`, or one `meeting_id`.";
    }
    if (tool == "get_participants") {
        return " Ask for less, for example with a smaller `limit`.";
    }
    return {};
}

Json MCPServer::initialize(const Json& params) const {
    // The first supported version is the answer when the client names none, or one that is not in
    // the list; an unknown version is not an error here.
    std::string version(supportedProtocolVersions.front());
    if (const auto requested = params.find("protocolVersion"); requested != params.end() && requested->is_string()) {
        for (const std::string_view supported : supportedProtocolVersions) {
            if (requested->get_ref<const std::string&>() == supported) {
                version = supported;
            }
        }
    }
    return Json{
        {"protocolVersion", version},
        {"capabilities", Json{{"tools", Json{{"listChanged", false}}},
                              {"resources", Json{{"listChanged", false}, {"subscribe", false}}}}},
        {"serverInfo", Json{{"name", "mirvak"}, {"title", "Mirvak"}, {"version", serverVersion_}}},
        {"instructions", instructions},
    };
}

// Returns the bare result, which `handle` wraps with the id. An unknown method or tool leaves as
// `MCPProtocolError`, whose code and text become the error response.
Json MCPServer::dispatch(const std::string& method, const Json& params) {
    if (method == "initialize") {
        return initialize(params);
    }
    // Accepted with an empty result; the log level asked for is not stored.
    if (method == "ping" || method == "logging/setLevel") {
        return Json::object();
    }
    if (method == "tools/list") {
        return Json{{"tools", MCPToolCatalogue::tools()}};
    }
    if (method == "tools/call") {
        const auto name = params.find("name");
        const bool named = name != params.end() && name->is_string();
        // This check has to come before `callTool`, whose last branch takes any remaining name to
        // be get_participants. `handle` also counts on it when it reads the name again for an
        // answer that is too large.
        if (!named || MCPToolCatalogue::toolNames().count(name->get_ref<const std::string&>()) == 0) {
            throw MCPProtocolError(-32602, "Unknown tool: " + (named ? name->get<std::string>() : std::string()));
        }
        const auto arguments = params.find("arguments");
        return callTool(name->get<std::string>(),
                        arguments != params.end() && arguments->is_object() ? *arguments : Json::object());
    }
    if (method == "resources/list") {
        return listResources();
    }
    if (method == "resources/templates/list") {
        return Json{{"resourceTemplates",
                     Json::array({Json{{"uriTemplate", "mirvak://meeting/{meeting_id}"},
                                       {"name", "meeting"},
                                       {"title", "Mirvak meeting"},
                                       {"description", "A recorded meeting: details, participants, summary, action "
                                                       "items and transcript."},
                                       {"mimeType", "text/markdown"}}})}};
    }
    if (method == "resources/read") {
        // A missing or non-string "uri" is passed on as an empty string, leaving the answer to
        // `readResource`.
        const auto uri = params.find("uri");
        return readResource(uri != params.end() && uri->is_string() ? uri->get<std::string>() : std::string());
    }
    if (method == "prompts/list") {
        return Json{{"prompts", Json::array()}};
    }
    throw MCPProtocolError(-32601, "Method not found: " + method);
}

Json MCPServer::callTool(const std::string& name, const Json& arguments) {
    // Loaded again for each call, so a changed setting applies from the next call without a
    // restart.
    const MCPSettings settings = MCPSettings::load(archiveRoot_);
    if (!settings.enabled) {
        return toolError(std::string(accessOffMessage));
    }
    Json result;
    try {
        if (name == "search_meetings") {
            catalogFilter_.prefetch(); // read while the library is listed
        }
        // The settings are applied while this list is made, and every tool below is handed the
        // list, so what they exclude has to be kept out here.
        const std::vector<MCPMeetingEntry> entries = reader_.entries(settings);
        if (name == "list_meetings") {
            result = listMeetings(entries, arguments);
        } else if (name == "search_meetings") {
            result = searchMeetings(entries, arguments);
        } else if (name == "get_transcript") {
            result = getTranscript(entries, arguments);
        } else if (name == "get_summary") {
            result = getSummary(entries, arguments);
        } else if (name == "get_action_items") {
            result = getActionItems(entries, arguments);
        } else {
            result = getParticipants(entries, arguments);
        }
    } catch (const MCPToolError& error) {
        return toolError(error.description());
    } catch (const std::exception& error) {
        // Turned into a tool result, so other failures while running a tool do not reach `handle`
        // as exceptions. The encoding below stands outside the `try` on purpose of its own error
        // path.
        return toolError(std::string("Mirvak could not read the archive: ") + error.what());
    }
    // The text item is the same object indented; a result that cannot be
    // written throws `json::EncodingError`, which fails the response as a
    // whole (answered with the request's id).
    std::string text = encodeJSON(result, true);
    return Json{{"content", Json::array({Json{{"type", "text"}, {"text", std::move(text)}}})},
                {"structuredContent", std::move(result)}};
}

void MCPServer::runStdio(int input, int output, int error) {
    // Holds the unfinished line between reads, since a read may end in the middle of one or bring
    // several.
    std::string pending;
    bool afterCarriageReturn = false;
    char buffer[64 * 1024];
    // False only when the output could not be written. A line that needs no answer counts as
    // handled.
    auto answer = [&](std::string_view line) {
        if (const auto response = handle(line)) {
            std::string bytes = *response;
            bytes += '\n';
            return writeAll(output, bytes);
        }
        return true;
    };
    // A line longer than the limit is not kept: it is answered as a parse
    // error once it ends, and the next line is served as usual.
    bool overlong = false;
    auto answerOverlong = [&] {
        // The id is null because the line was dropped unparsed.
        return writeAll(output, encodeJSON(errorResponse(nullptr, -32700, "Parse error"), false) + "\n");
    };
    for (;;) {
        const ssize_t length = ::read(input, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::string message =
                std::string("mirvak-mcp: standard input failed: ") + std::strerror(errno) + "\n";
            writeAll(error, message);
            return;
        }
        if (length == 0) {
            // Input that ends without a line break still gets its last line answered, or the parse
            // error if that line was too long.
            if (overlong) {
                answerOverlong();
            } else if (!pending.empty()) {
                answer(pending);
            }
            return;
        }
        for (ssize_t index = 0; index < length; ++index) {
            const char c = buffer[index];
            // The flag outlives the buffer, so a CR at the end of one read and the LF at the start
            // of the next still end a single line. A CR alone ends a line as well.
            if (c == '\n' && afterCarriageReturn) {
                afterCarriageReturn = false; // the LF of a CR LF
                continue;
            }
            afterCarriageReturn = c == '\r';
            if (c == '\n' || c == '\r') {
                const std::string line = std::move(pending);
                // A moved-from string has no specified content, so it is cleared before the next
                // line is collected.
                pending.clear();
                const bool answered = overlong ? answerOverlong() : answer(line);
                overlong = false;
                if (!answered) {
                    return; // the client closed our output
                }
            } else if (overlong) {
                // The rest of a line too long to keep is dropped.
            } else if (pending.size() >= maximumLineBytes) {
                // A line of exactly `maximumLineBytes` is still served; the first byte beyond it
                // switches to dropping, and the memory held so far is released.
                overlong = true;
                std::string().swap(pending);
            } else {
                pending += c;
            }
        }
    }
}

} // namespace mirvak
