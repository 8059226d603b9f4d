#include "MirvakCore/surfaces/MCPServer.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/search/SemanticPassageChunker.h"
#include "MirvakCore/surfaces/MCPSettings.h"
#include "MirvakCore/surfaces/MCPToolCatalogue.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace mirvak {
namespace {

using Json = nlohmann::json;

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
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool isRequestObject(const Json& message) {
    if (!message.is_object()) {
        return false;
    }
    const auto version = message.find("jsonrpc");
    const auto method = message.find("method");
    return version != message.end() && version->is_string() && version->get_ref<const std::string&>() == "2.0" &&
           method != message.end() && method->is_string();
}

} // namespace

MCPServer::MCPServer(std::filesystem::path archiveRoot, std::string serverVersion,
                     std::optional<std::filesystem::path> semanticIndexDirectory,
                     SemanticSearchEngine::EmbedderFactory makeEmbedder)
    : archiveRoot_(std::move(archiveRoot)), reader_(archiveRoot_),
      semanticStore_(semanticIndexDirectory ? *semanticIndexDirectory
                                            : SemanticIndexStore::defaultDirectory(archiveRoot_)),
      semantic_(std::make_unique<SemanticSearchEngine>(semanticStore_, SemanticPassageChunker(25, 60, 20.0), true,
                                                       std::move(makeEmbedder))),
      serverVersion_(std::move(serverVersion)) {}

MCPServer::~MCPServer() = default;

std::string MCPServer::encodeJSON(const Json& value, bool pretty) {
    return pretty ? json::pretty(value, json::SlashStyle::unescaped) : json::compact(value, json::SlashStyle::unescaped);
}

Json MCPServer::errorResponse(const Json& id, std::int64_t code, const std::string& message) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", Json{{"code", code}, {"message", message}}}};
}

Json MCPServer::toolError(const std::string& message) {
    return Json{{"content", Json::array({Json{{"type", "text"}, {"text", message}}})}, {"isError", true}};
}

std::optional<std::string> MCPServer::handle(std::string_view line) {
    const std::string trimmed = text::trimmed(line);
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
        message = Json();
    }
    if (!message.is_object() && !message.is_array()) {
        response = errorResponse(nullptr, -32700, "Parse error");
    } else if (isRequestObject(message)) {
        const auto idMember = message.find("id");
        if (idMember == message.end() || idMember->is_null()) {
            return std::nullopt; // a notification: not run, not answered
        }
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
            encodable = false;
        } catch (const std::exception& error) {
            response = errorResponse(id, -32603, error.what());
        }
    } else if (message.is_object() && message.contains("id") && !message.contains("method")) {
        return std::nullopt; // a reply of the client's
    } else {
        if (message.is_object() && message.contains("id")) {
            id = message["id"];
        }
        response = errorResponse(id, -32600, "Invalid request");
    }
    try {
        if (encodable) {
            return encodeJSON(response, false);
        }
    } catch (const std::exception&) {
    }
    {
        // The id came from parsed JSON, so it can always be written: the
        // client learns which request failed instead of waiting for it.
        std::string idText = "null";
        try {
            idText = encodeJSON(id, false);
        } catch (const std::exception&) {
        }
        return R"({"jsonrpc":"2.0","id":)" + idText +
               R"(,"error":{"code":-32603,"message":"Response encoding failed"}})";
    }
}

Json MCPServer::initialize(const Json& params) const {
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

Json MCPServer::dispatch(const std::string& method, const Json& params) {
    if (method == "initialize") {
        return initialize(params);
    }
    if (method == "ping" || method == "logging/setLevel") {
        return Json::object();
    }
    if (method == "tools/list") {
        return Json{{"tools", MCPToolCatalogue::tools()}};
    }
    if (method == "tools/call") {
        const auto name = params.find("name");
        const bool named = name != params.end() && name->is_string();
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
        const auto uri = params.find("uri");
        return readResource(uri != params.end() && uri->is_string() ? uri->get<std::string>() : std::string());
    }
    if (method == "prompts/list") {
        return Json{{"prompts", Json::array()}};
    }
    throw MCPProtocolError(-32601, "Method not found: " + method);
}

Json MCPServer::callTool(const std::string& name, const Json& arguments) {
    const MCPSettings settings = MCPSettings::load(archiveRoot_);
    if (!settings.enabled) {
        return toolError(std::string(accessOffMessage));
    }
    Json result;
    try {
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
    std::string pending;
    bool afterCarriageReturn = false;
    char buffer[64 * 1024];
    auto answer = [&](std::string_view line) {
        if (const auto response = handle(line)) {
            std::string bytes = *response;
            bytes += '\n';
            return writeAll(output, bytes);
        }
        return true;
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
            if (!pending.empty() && !answer(pending)) {
                return;
            }
            return;
        }
        for (ssize_t index = 0; index < length; ++index) {
            const char c = buffer[index];
            if (c == '\n' && afterCarriageReturn) {
                afterCarriageReturn = false; // the LF of a CR LF
                continue;
            }
            afterCarriageReturn = c == '\r';
            if (c == '\n' || c == '\r') {
                const std::string line = std::move(pending);
                pending.clear();
                if (!answer(line)) {
                    return; // the client closed our output
                }
            } else {
                pending += c;
            }
        }
    }
}

} // namespace mirvak
