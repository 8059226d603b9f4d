/*
 * Builds the registration texts around the helper's path: the JSON leaves escaping to the encoder,
 * while both command lines pass the path through `shellQuoted`, so the shell reads it as one word.
 */
#include "MirvakCore/surfaces/MCPClientConfiguration.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak::MCPClientConfiguration {
namespace {

// Bytes of non-ASCII characters match nothing here, so paths holding them get quoted.
bool isSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+:@").find(c) != std::string_view::npos;
}

} // namespace

std::filesystem::path helperURL(const std::filesystem::path& applicationFolder) {
    return applicationFolder / std::string(helperRelativePath);
}

std::string serversJSON(std::string_view helperPath) {
    nlohmann::json server = nlohmann::json::object();
    server["command"] = std::string(helperPath);
    // Set explicitly, since a default JSON value would be written as null.
    server["args"] = nlohmann::json::array();
    nlohmann::json document = nlohmann::json::object();
    document["mcpServers"][std::string(serverName)] = std::move(server);
    try {
        return json::pretty(document, json::SlashStyle::unescaped);
    } catch (const std::exception&) {
        return {};
    }
}

std::string shellQuoted(std::string_view path) {
    // An empty path is quoted as '', or the argument would vanish from the command.
    bool safe = !path.empty();
    for (const char c : path) {
        safe = safe && isSafe(c);
    }
    if (safe) {
        return std::string(path);
    }
    std::string result = "'";
    for (const char c : path) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

std::string claudeCodeCommand(std::string_view helperPath) {
    // The name is spelled out here and in `codexCommand`, so changing `serverName` alone would
    // leave the commands behind.
    return "claude mcp add --scope user mirvak -- " + shellQuoted(helperPath);
}

std::string codexCommand(std::string_view helperPath) {
    return "codex mcp add mirvak -- " + shellQuoted(helperPath);
}

} // namespace mirvak::MCPClientConfiguration
