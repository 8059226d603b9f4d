#pragma once

#include "MirvakCore/search/MeetingCollection.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The texts and decisions of the Integrations settings pane that need no
// widget, so that tests can check them without a display.
namespace integrations_settings {

inline constexpr std::string_view accessDescription =
    "Claude, Cursor, Codex and other Model Context Protocol (MCP) apps can search your meetings and read transcripts, "
    "summaries, action items and participants. Access is read-only: they can’t record, change or delete anything, and "
    "media files are never shared. Meetings that are recording or paused stay hidden.";
inline constexpr std::string_view helperMissing =
    "This copy of Mirvak doesn’t include the MCP helper. Install a current build.";
inline constexpr std::string_view movedFooter = "If you move Mirvak, copy the configuration again.";
inline constexpr std::string_view noCollections =
    "No collections yet. Meetings in a collection you exclude here are invisible to AI tools.";
inline constexpr std::string_view saveFailurePrefix = "Couldn’t save MCP settings: ";
inline constexpr std::string_view newerVersion = "The MCP settings were saved by a newer version of Mirvak.";

// One AI client the pane shows a configuration for.
struct ClientRow {
    std::string title;
    std::string snippet;
    std::string instruction;

    bool operator==(const ClientRow&) const = default;
};

// Claude Code, Claude Desktop, Cursor and Codex, in that order, each with
// its snippet for the helper at `helperPath`.
std::vector<ClientRow> clientRows(std::string_view helperPath);

// Whether an executable file is at `path`.
bool helperAvailable(const std::filesystem::path& path);

// Sorted by name as a file browser sorts (case-insensitive, digits by
// value, the user's locale); equal names keep the given order.
std::vector<MeetingCollection> sortedCollections(std::vector<MeetingCollection> collections);

// `excluded` with every `id` removed and, when `hidden`, `id` appended
// once. Other ids (also those of collections since deleted) stay.
std::vector<std::string> withExclusion(std::vector<std::string> excluded, const std::string& id, bool hidden);

} // namespace integrations_settings

} // namespace mirvak
