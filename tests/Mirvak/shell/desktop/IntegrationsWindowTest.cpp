// AI tools' access switched in the real settings window and read back
// through the MCP client SDK: the settings pane writes the consent file,
// the tool the SDK starts (mirvak-mcp beside the application) follows each
// change, and "Copy" puts the registration command on the X clipboard.
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class IntegrationsWindowTest : public test::DesktopApplicationFixture {
protected:
    fs::path library() const { return home.path() / "Videos/Mirvak"; }

    // Two finished meetings; "Hidden team" holds the second.
    std::vector<std::string> fillLibrary() const {
        const Archive archive(library());
        std::vector<std::string> ids;
        const char* titles[] = {"Quarterly budget review", "Salary talks"};
        for (int index = 0; index < 2; ++index) {
            Meeting meeting(titles[index], 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
            meeting.startedAt = Date{1'765'000'000.0 - index * 86'400.0};
            meeting.state = SessionState::finalized;
            archive.create(meeting);
            ids.push_back(meeting.id());
        }
        ArchiveCollections collections;
        collections.collections = {{"C-HIDDEN", "Hidden team", {ids[1]}}};
        collections.save(library());
        return ids;
    }

    // Waits until the consent file says what `holds` wants. The library is
    // the application's default one, whose file lies in its data folder.
    bool consentBecomes(const std::function<bool(const Json&)>& holds) const {
        const fs::path file = home.path() / ".local/share/Mirvak/mcp-settings.json";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const Json stored = Json::parse(test::readFile(file), nullptr, false);
            if (stored.is_object() && holds(stored)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // One list_meetings call through the SDK, started as an AI client
    // starts the tool: the result, or the error's text.
    Json listMeetings() const {
        const fs::path script = home.path() / "script.json";
        test::writeFile(script, R"([{"op":"callTool","name":"list_meetings"}])");
        ChildProcess::Options options;
        options.executable = "node";
        options.arguments = {std::string(MIRVAK_SOURCE_DIR) + "/tests/mcp-client/driver.mjs",
                             (fs::path(MIRVAK_EXECUTABLE).parent_path() / "mirvak-mcp").string(), script.string()};
        const char* user = std::getenv("USER");
        const std::string name = user ? user : "tester";
        options.environment = std::map<std::string, std::string>{{"HOME", home.path().string()},
                                                                 {"LOGNAME", name},
                                                                 {"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                                 {"SHELL", "/bin/sh"},
                                                                 {"TERM", "dumb"},
                                                                 {"USER", name}};
        const auto result = ChildProcess::run(options);
        const std::vector<std::string> replies = lines(result.standardOutput);
        if (replies.size() != 2) {
            ADD_FAILURE() << "the SDK driver said: " << result.standardOutput;
            return nullptr;
        }
        return Json::parse(replies[1]);
    }

    static std::vector<std::string> listedIDs(const Json& result) {
        std::vector<std::string> ids;
        for (const Json& meeting : result["structuredContent"]["meetings"]) {
            ids.push_back(meeting["meetingId"]);
        }
        return ids;
    }
};

TEST_F(IntegrationsWindowTest, AccessSwitchedInSettingsIsWhatAnAIToolSees) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    {
        auto first = startApplication();
        ASSERT_TRUE(logShows(*first, "Library opened at " + library().string()));
        endWith(*first, SIGTERM);
    }
    const std::vector<std::string> ids = fillLibrary();

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + library().string()));
    const std::vector<std::string> main = waitForWindow("Meetings");
    ASSERT_EQ(main.size(), 1u);
    runTool("xdotool", {"windowactivate", "--sync", main[0]});
    runTool("xdotool", {"key", "ctrl+comma"});
    const std::vector<std::string> settings = waitForWindow("Settings");
    ASSERT_EQ(settings.size(), 1u);
    const std::string settingsWindow = settings[0];
    ASSERT_TRUE(click("page tab", "Integrations"));
    ASSERT_TRUE(located("check box", "Hidden team", 30));

    // Before anything is switched on, the tool refuses.
    const Json refused = listMeetings();
    EXPECT_EQ(refused["isError"], true);

    ASSERT_TRUE(click("check box", "Allow AI tools to read meetings"));
    ASSERT_TRUE(consentBecomes([](const Json& stored) { return stored["enabled"] == true; }));
    screenshot("desktop-integrations-on.png");
    std::vector<std::string> both = ids;
    std::vector<std::string> listed = listedIDs(listMeetings());
    std::sort(both.begin(), both.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, both);

    // The collections are the pane's last section: scrolled to, as a person does.
    runTool("xdotool", {"mousemove", "--sync", "--window", settingsWindow, "360", "400"});
    runTool("xdotool", {"click", "--repeat", "20", "--delay", "20", "5"});
    ASSERT_TRUE(click("check box", "Hidden team"));
    ASSERT_TRUE(consentBecomes([&](const Json& stored) {
        return stored["excludedCollectionIDs"] == Json::array({"C-HIDDEN"});
    }));
    EXPECT_EQ(listedIDs(listMeetings()), std::vector<std::string>{ids[0]});
    screenshot("desktop-integrations-hidden.png");

    runTool("xdotool", {"mousemove", "--sync", "--window", settingsWindow, "360", "400"});
    runTool("xdotool", {"click", "--repeat", "20", "--delay", "20", "4"});
    ASSERT_TRUE(click("check box", "Allow AI tools to read meetings"));
    ASSERT_TRUE(consentBecomes([](const Json& stored) { return stored["enabled"] == false; }));
    screenshot("desktop-integrations-off.png");
    const Json off = listMeetings();
    EXPECT_EQ(off["isError"], true);
    EXPECT_EQ(off["content"][0]["text"],
              "Mirvak's MCP access is turned off. Turn it on in Mirvak ▸ Settings ▸ Integrations, then try again.");

    ASSERT_TRUE(click("push button", "Copy Claude Code configuration"));
    ASSERT_TRUE(located("push button", "Copy Claude Code configuration", 5));
    bool copied = false;
    const std::string clipboard = runTool("xclip", {"-o", "-selection", "clipboard"}, &copied);
    EXPECT_TRUE(copied);
    EXPECT_EQ(clipboard, "claude mcp add --scope user mirvak -- " +
                             (fs::path(MIRVAK_EXECUTABLE).parent_path() / "mirvak-mcp").string());
    screenshot("desktop-integrations-copied.png");
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
