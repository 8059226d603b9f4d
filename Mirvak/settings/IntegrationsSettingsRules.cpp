/*
 * Stateless helpers that build the client rows, test for the helper and order or edit the lists
 * they are given.
 */
#include "Mirvak/settings/IntegrationsSettingsRules.h"

#include "MirvakCore/platform/Text.h"
#include "MirvakCore/surfaces/MCPClientConfiguration.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak::integrations_settings {

std::vector<ClientRow> clientRows(std::string_view helperPath) {
    // Two of the clients take the same JSON, so it is built once; the other two get a command
    // line.
    const std::string servers = MCPClientConfiguration::serversJSON(helperPath);
    return {
        {"Claude Code", MCPClientConfiguration::claudeCodeCommand(helperPath), "Run in Terminal."},
        {"Claude Desktop", servers, "Add to ~/.config/Claude/claude_desktop_config.json, then restart Claude."},
        {"Cursor", servers, "Add to ~/.cursor/mcp.json."},
        {"Codex (ChatGPT)", MCPClientConfiguration::codexCommand(helperPath),
         "ChatGPT’s own connectors need a remote server; Mirvak keeps your meetings on this computer and doesn’t "
         "offer one."},
    };
}

bool helperAvailable(const std::filesystem::path& path) {
    struct stat status {};
    // `stat` follows links, so a link to an executable counts. A directory can pass `X_OK` too,
    // hence the test for a regular file.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<MeetingCollection> sortedCollections(std::vector<MeetingCollection> collections) {
    std::stable_sort(collections.begin(), collections.end(), [](const MeetingCollection& a, const MeetingCollection& b) {
        return text::localizedStandardCompare(a.name, b.name) < 0;
    });
    return collections;
}

std::vector<std::string> withExclusion(std::vector<std::string> excluded, const std::string& id, bool hidden) {
    // Erasing first serves both cases: from {a, b, a}, hiding a gives {b, a} and showing it gives
    // {b}.
    std::erase(excluded, id);
    if (hidden) {
        excluded.push_back(id);
    }
    return excluded;
}

} // namespace mirvak::integrations_settings
