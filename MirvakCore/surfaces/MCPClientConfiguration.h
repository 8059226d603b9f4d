#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mirvak {

// Where the MCP tool lies beside the application and the texts a user
// pastes into an AI client to register it. Constants and pure functions.
namespace MCPClientConfiguration {

// The name clients register the server under.
inline constexpr std::string_view serverName = "mirvak";
// The tool's place relative to the folder of the application's executable.
inline constexpr std::string_view helperRelativePath = "mirvak-mcp";

// `applicationFolder` (the folder of the running executable) with
// `helperRelativePath` appended.
std::filesystem::path helperURL(const std::filesystem::path& applicationFolder);

// {"mcpServers": {"mirvak": {"args": [], "command": <path>}}}, pretty,
// keys sorted, slashes as they stand; empty when it cannot be encoded.
std::string serversJSON(std::string_view helperPath);

// "claude mcp add --scope user mirvak -- " and the shell-quoted path.
std::string claudeCodeCommand(std::string_view helperPath);
// "codex mcp add mirvak -- " and the shell-quoted path.
std::string codexCommand(std::string_view helperPath);

// The path unchanged when it is not empty and made only of ASCII letters,
// digits and "/._-+:@"; otherwise in single quotes, each single quote
// written as '\''.
std::string shellQuoted(std::string_view path);

} // namespace MCPClientConfiguration

} // namespace mirvak
