#pragma once

#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// How the MCP server's six read-only tools present themselves: the list
// `tools/list` answers (name, title, description, input schema and
// behaviour hints of each, in a fixed order) and the set of names
// `tools/call` accepts. Both are built once per process, the first time
// they are asked for (from any thread), and never change.
namespace MCPToolCatalogue {

// search_meetings, list_meetings, get_transcript, get_summary,
// get_action_items, get_participants, as a JSON array of tool objects.
const nlohmann::json& tools();

// Exactly the six names.
const std::set<std::string, std::less<>>& toolNames();

} // namespace MCPToolCatalogue

} // namespace mirvak
