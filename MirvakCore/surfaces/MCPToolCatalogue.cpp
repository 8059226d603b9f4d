/*
 * The tool list is assembled as JSON from small schema builders, then kept in a function-local
 * static and handed out by reference. Argument schemas used by several tools come from one
 * `Shared` value, which lives only while the list is built, so their wording is the same in each
 * tool. The set of names is written out separately from the list, so adding, removing or renaming
 * a tool means changing both.
 */
#include "MirvakCore/surfaces/MCPToolCatalogue.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace mirvak::MCPToolCatalogue {
namespace {

using Json = nlohmann::json;

Json property(const char* type, const char* description) {
    return Json{{"type", type}, {"description", description}};
}

// A missing bound leaves its key out of the schema instead of writing null, so an argument can
// have a lower limit alone, as from_seconds does with 0 and {}.
Json bounded(const char* type, const char* description, std::optional<int> minimum, std::optional<int> maximum) {
    Json result = property(type, description);
    if (minimum) {
        result["minimum"] = *minimum;
    }
    if (maximum) {
        result["maximum"] = *maximum;
    }
    return result;
}

Json enumerated(const char* description, std::initializer_list<const char*> values) {
    Json result = property("string", description);
    // Starting from an explicit array keeps "enum" an array even for an empty list of values; a
    // default Json would be null.
    result["enum"] = Json::array();
    for (const char* value : values) {
        result["enum"].push_back(value);
    }
    return result;
}

// Argument schemas and behaviour hints that more than one tool needs. They are copied into each
// tool, so a change here reaches every tool that uses the field.
struct Shared {
    Json meetingID = property("string",
                              "Meeting id from list_meetings or search_meetings, or a mirvak://meeting/<id> link.");
    Json from = property("string", "Earliest meeting start: YYYY-MM-DD (local day) or an ISO 8601 date-time.");
    Json to = property("string", "Latest meeting start: YYYY-MM-DD includes that whole local day, or an ISO 8601 "
                                 "date-time (exclusive).");
    Json collection = property("string", "Only meetings in this Mirvak collection (folder), by name or id.");
    Json hints = Json{{"readOnlyHint", true}, {"destructiveHint", false}, {"idempotentHint", true}, {"openWorldHint", false}};
};

// Wraps the argument schemas in an object schema and adds the names and hints. `properties` is
// taken by value so that its schemas can be moved out; a key given twice would keep the last
// schema.
Json tool(const Shared& shared, const char* name, const char* title, const char* description,
          std::vector<std::pair<const char*, Json>> properties, std::initializer_list<const char*> required) {
    // An explicit object, so that a tool without arguments would still get {} and not null. The
    // default Json object sorts its keys, so the order in which arguments are listed below does
    // not show in the output.
    Json schemaProperties = Json::object();
    for (auto& [key, value] : properties) {
        schemaProperties[key] = std::move(value);
    }
    Json schema{{"type", "object"}, {"properties", std::move(schemaProperties)}, {"additionalProperties", false}};
    // With nothing required the key is left out altogether, as for list_meetings, which passes {}.
    if (required.size() > 0) {
        schema["required"] = Json::array();
        for (const char* key : required) {
            schema["required"].push_back(key);
        }
    }
    // The hints are copied first, because the title added next differs for each tool and `shared`
    // must stay as it is for the following ones.
    Json annotations = shared.hints;
    annotations["title"] = title;
    return Json{{"name", name},
                {"title", title},
                {"description", description},
                {"inputSchema", std::move(schema)},
                {"annotations", std::move(annotations)}};
}

// The order of the push_back calls is the order in which clients see the tools. Default values
// such as "default 20" stand only in the description text, not as schema keys, so that text has to
// be kept in step with what the tools apply.
Json build() {
    const Shared shared;
    Json result = Json::array();
    result.push_back(tool(
        shared, "search_meetings", "Search meetings",
        "Search recorded meetings by keywords in titles and transcripts, and by meaning when Mirvak has built its "
        "semantic index. Returns matching passages with meeting ids, times and mirvak:// links.",
        {{"query", property("string", "Words to find. Quote a phrase to keep it together.")},
         {"mode", enumerated("auto (default): keyword matches, then meaning matches if indexed. keyword: exact words "
                             "only. semantic: meaning only.",
                             {"auto", "keyword", "semantic"})},
         {"from", shared.from},
         {"to", shared.to},
         {"collection", shared.collection},
         {"limit", bounded("integer", "Maximum results (default 20).", 1, 100)}},
        {"query"}));
    result.push_back(tool(
        shared, "list_meetings", "List meetings",
        "List recorded meetings, newest first, optionally filtered by date range, participant, collection (folder) or "
        "title words.",
        {{"from", shared.from},
         {"to", shared.to},
         {"collection", shared.collection},
         {"participant", property("string", "Name or email of a calendar invitee, organizer or attributed speaker.")},
         {"title", property("string", "Words that must appear in the meeting title.")},
         {"limit", bounded("integer", "Maximum meetings (default 50).", 1, 500)}},
        {}));
    result.push_back(tool(
        shared, "get_transcript", "Get transcript",
        "Read a meeting's current transcript as timestamped lines with speakers. Long transcripts are paged: pass "
        "nextFromSeconds as from_seconds to continue.",
        {{"meeting_id", shared.meetingID},
         {"from_seconds", bounded("number", "Start of the range, in seconds from the meeting start.", 0, {})},
         {"to_seconds", bounded("number", "End of the range, in seconds from the meeting start.", 0, {})},
         {"max_characters", bounded("integer", "Size of one page (default 60000).", 1000, 400000)}},
        {"meeting_id"}));
    result.push_back(tool(shared, "get_summary", "Get summary",
                          "Read a meeting's generated summary: overview, topics, decisions, action items and open "
                          "questions, each with quoted evidence and times.",
                          {{"meeting_id", shared.meetingID}}, {"meeting_id"}));
    // meeting_id is optional here, unlike in the other tools that take it, because the items can
    // also be gathered across meetings.
    result.push_back(tool(
        shared, "get_action_items", "Get action items",
        "List follow-ups from one meeting, or across meetings in a date range or collection. Includes owner, due date, "
        "status and a link to where it was said.",
        {{"meeting_id", shared.meetingID},
         {"from", shared.from},
         {"to", shared.to},
         {"collection", shared.collection},
         {"status", enumerated("Which items to return (default open).", {"open", "done", "all"})},
         {"limit", bounded("integer", "Maximum items (default 100).", 1, 1000)}},
        {}));
    result.push_back(tool(shared, "get_participants", "Get participants",
                          "List a meeting's calendar organizer and invitees and the attributed speakers with their "
                          "talk time. A long list of invitees is cut: inviteesLeftOut counts the rest.",
                          {{"meeting_id", shared.meetingID},
                           {"limit", bounded("integer", "Maximum invitees (default 100).", 1, 1000)}},
                          {"meeting_id"}));
    return result;
}

} // namespace

const nlohmann::json& tools() {
    // Initialisation of a local static runs once even when threads race to it, so later calls need
    // no lock to read the list.
    static const Json catalogue = build();
    return catalogue;
}

const std::set<std::string, std::less<>>& toolNames() {
    // The transparent comparator std::less<> lets callers look up a string_view without first
    // building a std::string.
    static const std::set<std::string, std::less<>> names{"list_meetings", "search_meetings", "get_transcript",
                                                          "get_summary", "get_action_items",
                                                          "get_participants"};
    return names;
}

} // namespace mirvak::MCPToolCatalogue
