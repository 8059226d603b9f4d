// mirvak-mcp driven end to end by the MCP client SDK, the way an AI client
// starts it: a temporary HOME whose ~/Videos/Mirvak is the library, and the
// SDK's own stripped environment.
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/mcp-tool/McpLibrary.h"
#include "tests/mcp-tool/McpProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

using Json = nlohmann::json;
using test::McpLibrary;
using test::TemporaryFolder;

// Every file below the folder with its bytes, so that two listings differ
// when anything was written, added or removed.
std::map<std::string, std::string> treeDigest(const std::filesystem::path& folder) {
    std::map<std::string, std::string> digest;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Names are kept relative to the folder, so the digest depends only on what lies below it.
        const std::string name = entry.path().lexically_relative(folder).string();
        // A folder gets a fixed word instead of a hash, so an empty folder that appears or
        // vanishes changes the digest too. The word cannot equal a file's value, which is a hex
        // hash.
        digest[name] = entry.is_regular_file() ? sha256Hex(test::readFile(entry.path())) : "folder";
    }
    return digest;
}

// The consent of the default library, where the application's settings pane
// saves it: the application-support folder below HOME.
void saveDefaultLibraryConsent(const std::filesystem::path& home, bool enabled, const std::vector<std::string>& excluded) {
    // libraryRoot has to name the library that is served: settings saved for another root load as
    // access off, and every tool call would then be refused.
    test::writeFile(home / ".local/share/Mirvak/mcp-settings.json",
                    Json{{"schemaVersion", 1},
                         {"enabled", enabled},
                         {"excludedCollectionIDs", excluded},
                         {"libraryRoot", (home / "Videos/Mirvak").string()}}
                        .dump(2));
}

// Runs the Node driver on a script written up front and hands its output back one JSON line at a
// time. The results carry no label that is checked here, so callers must call next() in the order
// of the script's steps.
class SdkSession {
public:
    SdkSession(const std::filesystem::path& home, const Json& script) {
        const std::filesystem::path scriptFile = home / "script.json";
        // The script has to exist before the child starts. It lies in HOME and outside
        // Videos/Mirvak, so it does not show up in the digest of the library.
        test::writeFile(scriptFile, script.dump());
        ChildProcess::Options options;
        options.executable = "node";
        options.arguments = {std::string(MIRVAK_MCP_CLIENT_DIR) + "/driver.mjs", test::mcpTool().string(),
                             scriptFile.string()};
        options.environment = test::clientEnvironment(home);
        // Standard input is a pipe because resume() writes to it and finish() closes it.
        options.standardInput = ChildProcess::Stream::pipe;
        child_ = std::make_unique<ChildProcess>(std::move(options));
    }
    Json next() {
        const std::optional<std::string> line = child_->readLine();
        // No line means the driver's output has ended. ADD_FAILURE records that without returning,
        // which a fatal assertion could not do in a function with a result, and the caller gets
        // JSON null.
        if (!line) {
            ADD_FAILURE() << "the driver ended early";
            return nullptr;
        }
        return Json::parse(*line);
    }
    // Answers a pause step. Call it only after next() has returned the paused line, when the test
    // has finished what it wanted to change meanwhile.
    void resume() { child_->writeToStandardInput("go\n"); }
    // Input is closed before waiting, so a driver that still reads from the pipe sees its end
    // instead of holding up wait().
    ExitStatus finish() {
        child_->closeStandardInput();
        return child_->wait();
    }

private:
    std::unique_ptr<ChildProcess> child_;
};

// Unwraps a successful tool result. A successful one has no isError key at all, so its mere
// presence fails the test. A missing structuredContent gives JSON null, while a result that is no
// object makes value() throw and ends the test.
Json structured(const Json& result) {
    EXPECT_FALSE(result.contains("isError")) << result.dump();
    return result.value("structuredContent", Json());
}

TEST(McpClient, AnAIClientReadsTheLibraryThroughTheSdk) {
    ASSERT_TRUE(std::filesystem::exists(std::string(MIRVAK_MCP_CLIENT_DIR) + "/node_modules/@modelcontextprotocol/sdk"))
        << "scripts/setup installs the MCP client SDK";
    TemporaryFolder home;
    McpLibrary library(home.path() / "Videos/Mirvak");

    CalendarEvent event;
    event.title = "Quarterly planning";
    event.attendees = {CalendarAttendee{"Me", "me@example.com", true}, CalendarAttendee{"Rui", "rui@example.com", false}};
    const auto planning = library.add({.id = "PLAN-1", .title = "Planning", .startedAt = "2026-10-21T09:00:00Z", .calendarEvent = event});
    std::vector<TranscriptUtterance> lines;
    // Lines start every 20 seconds, so the one line with the phrase, index 7, starts at 7 * 20 =
    // 140 seconds, the time expected in the search link. The 40 filler letters make the others
    // long enough for a limit of 1000 characters to cut the transcript into pages.
    for (int index = 0; index < 40; ++index) {
        lines.push_back(McpLibrary::line("u" + std::to_string(100 + index), index * 20.0, index * 20.0 + 15,
                                         index == 7 ? "We settle the quarterly budget today"
                                                    : "Line " + std::to_string(index) + " " + std::string(40, 'z'),
                                         "Ana"));
    }
    McpLibrary::transcript(planning, "PLAN-1", "app", "r1", lines);
    McpLibrary::saveSummary(planning, McpLibrary::summary("sum1", "PLAN-1", "Budget settled."));
    McpLibrary::saveActionItems(planning, "PLAN-1", {McpLibrary::item("i1", "Send the budget", "Ana")});
    // This meeting gets no saved action items, so whatever is reported for it must be extracted
    // from its transcript. It starts on Tuesday 20 October 2026, which makes "by Friday" the 23rd.
    const auto followUp = library.add({.id = "FOLLOW-1", .title = "Follow-up", .startedAt = "2026-10-20T09:00:00Z"});
    McpLibrary::transcript(followUp, "FOLLOW-1", "mic", "r2",
                           {McpLibrary::line("v1", 4, 8, "I will send the slides by Friday.")});
    // This is the newest meeting, so it would head the list if recordings in progress were not
    // left out.
    library.add({.id = "LIVE-1", .title = "Still recording", .startedAt = "2026-10-22T09:00:00Z", .state = SessionState::recording});
    // The hidden meeting contains the very phrase that is searched for later, so a search that
    // ignored the exclusion would return two results instead of one.
    const auto hidden = library.add({.id = "HR-1", .title = "Salaries", .startedAt = "2026-10-19T09:00:00Z"});
    McpLibrary::transcript(hidden, "HR-1", "app", "r3", {McpLibrary::line("h1", 1, 2, "the quarterly budget of HR")});
    // Consent excludes collections and not single meetings, so HR-1 is hidden through its
    // membership in the collection with the id HR.
    library.collections({{"HR", "Human resources", {"HR-1"}}});
    // Taken after the last fixture is written and before the tool starts, so any later difference
    // comes from the session.
    const auto before = treeDigest(library.root());

    // Each step yields one line, in this order, and the expectations below consume them one by
    // one; a step added here needs its next() at the same place. The same list_meetings call
    // stands before and after the pause to show the change of consent. The script is fixed before
    // the run, so from_seconds 320 is written out rather than taken from the first page.
    const Json script = Json::parse(R"([
        {"op":"listTools"},
        {"op":"callTool","name":"list_meetings"},
        {"op":"pause"},
        {"op":"callTool","name":"list_meetings"},
        {"op":"callTool","name":"search_meetings","arguments":{"query":"\"quarterly budget\""}},
        {"op":"callTool","name":"get_transcript","arguments":{"meeting_id":"PLAN-1","max_characters":1000}},
        {"op":"callTool","name":"get_transcript","arguments":{"meeting_id":"PLAN-1","max_characters":1000,
                                                             "from_seconds":320}},
        {"op":"callTool","name":"get_summary","arguments":{"meeting_id":"mirvak://meeting/PLAN-1"}},
        {"op":"callTool","name":"get_action_items","arguments":{"status":"all"}},
        {"op":"callTool","name":"get_participants","arguments":{"meeting_id":"PLAN-1"}},
        {"op":"callTool","name":"get_transcript","arguments":{"meeting_id":"LIVE-1"}},
        {"op":"callTool","name":"get_summary","arguments":{"meeting_id":"HR-1"}},
        {"op":"listResources"},
        {"op":"readResource","uri":"mirvak://meeting/PLAN-1?t=140"},
        {"op":"readResource","uri":"mirvak://meeting/HR-1"},
        {"op":"readResource","uri":"mirvak://search?q=budget"}
    ])");
    SdkSession session(home.path(), script);

    // The driver reports the handshake first, before the first step of the script.
    const Json handshake = session.next();
    EXPECT_EQ(handshake["protocolVersion"], "2025-11-25");
    EXPECT_EQ(handshake["serverVersion"]["name"], "mirvak");
    // The tools are listed although access is still off; only calling one is refused.
    const Json tools = session.next()["tools"];
    EXPECT_EQ(tools.size(), 6u);
    const Json refused = session.next();
    EXPECT_EQ(refused["isError"], true);
    EXPECT_EQ(refused["content"][0]["text"],
              "Mirvak's MCP access is turned off. Turn it on in Mirvak ▸ Settings ▸ Integrations, then try again.");

    // The user turns access on while the client's session goes on.
    EXPECT_EQ(session.next(), (Json{{"paused", true}}));
    // Written while the driver is paused. If it were resumed first, the second list_meetings could
    // run before the file exists and be refused like the first. The running tool has to notice the
    // new file, since it is not restarted.
    saveDefaultLibraryConsent(home.path(), true, {"HR"});
    session.resume();

    const Json listed = structured(session.next());
    EXPECT_EQ(listed["total"], 2) << "neither the recording nor the excluded meeting";
    EXPECT_EQ(listed["meetings"][0]["meetingId"], "PLAN-1");
    EXPECT_EQ(listed["meetings"][0]["calendarTitle"], "Quarterly planning");
    EXPECT_EQ(listed["meetings"][1]["meetingId"], "FOLLOW-1");

    const Json found = structured(session.next());
    ASSERT_EQ(found["results"].size(), 1u) << found.dump();
    EXPECT_EQ(found["results"][0]["link"], "mirvak://meeting/PLAN-1?t=140");
    EXPECT_EQ(found["meaningSearch"], "not indexed");

    const Json firstPage = structured(session.next());
    EXPECT_EQ(firstPage["truncated"], true);
    EXPECT_EQ(firstPage["nextFromSeconds"], 320.0) << "16 lines of about 60 characters fit in 1000";
    const Json secondPage = structured(session.next());
    // The second page begins with the line at 320 seconds, shown as 5 minutes and 20 seconds.
    EXPECT_EQ(secondPage["transcript"].get<std::string>().substr(0, 7), "[5:20] ");

    const Json summary = structured(session.next());
    EXPECT_EQ(summary["summary"]["overview"]["text"], "Budget settled.");
    // No meeting is named in this call, so it gathers items across the library: the one saved for
    // PLAN-1, then the one found in the transcript of FOLLOW-1.
    const Json items = structured(session.next());
    ASSERT_EQ(items["returned"], 2);
    EXPECT_EQ(items["items"][0]["source"], "saved");
    EXPECT_EQ(items["items"][1]["source"], "extracted (not yet reviewed in Mirvak)");
    // Only the first ten characters, the day, are compared, so the time of day stays open.
    EXPECT_EQ(items["items"][1]["dueDate"].get<std::string>().substr(0, 10), "2026-10-23");
    EXPECT_TRUE(items.contains("note"));
    const Json participants = structured(session.next());
    EXPECT_EQ(participants["invitees"].size(), 2u);
    EXPECT_EQ(participants["speakers"][0]["name"], "Ana");

    // The recording and the excluded meeting get the same words, so the answer does not tell a
    // client that a meeting exists but is withheld.
    for (const char* id : {"LIVE-1", "HR-1"}) {
        const Json missing = session.next();
        EXPECT_EQ(missing["content"][0]["text"], std::string("No meeting with id ") + id +
                                                     ". Use list_meetings or search_meetings to find meeting ids.");
    }
    const Json resources = session.next()["resources"];
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0]["uri"], "mirvak://meeting/PLAN-1");
    const Json read = session.next();
    EXPECT_EQ(read["contents"][0]["uri"], "mirvak://meeting/PLAN-1?t=140");
    // rfind with position 0 can only match at the very start, so this checks how the text begins.
    EXPECT_EQ(read["contents"][0]["text"].get<std::string>().rfind("# Planning\n\n", 0), 0u);
    // A resource that cannot be read comes back as an error object with a code, unlike a refused
    // tool call, which is a result with isError set.
    EXPECT_EQ(session.next()["error"]["code"], -32002) << "excluded";
    EXPECT_EQ(session.next()["error"]["code"], -32002) << "a search link";

    // The tool's session is ended before the digest is taken again, so that writes made during
    // shutdown would count as well.
    EXPECT_TRUE(session.finish().succeeded());
    EXPECT_EQ(treeDigest(library.root()), before) << "the library is only read";
}

} // namespace
} // namespace mirvak
