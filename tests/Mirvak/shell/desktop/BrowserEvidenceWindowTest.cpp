// Browser evidence reaching the real application: the bridge installed for
// chromium by `Mirvak --install-browser-bridge`, headless chromium with the
// test extension sending a joined Meet packet for its tab through the
// native-messaging host it starts, and the application, in monitor mode,
// consuming the inbox record, journalling it and showing the browser's
// status in Settings › Detection. A record stored while the application
// is away is consumed when it starts again.
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/BrowserExtensionDriver.h"
#include "tests/support/FileContents.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;

class BrowserEvidenceWindowTest : public test::DesktopApplicationFixture {
protected:
    void SetUp() override {
        seedDetection("monitor", {{"detection.extraBrowserExtensionIDs", {test::extensionID()}}});

        ChildProcess::Options installer;
        installer.executable = MIRVAK_EXECUTABLE;
        installer.arguments = {"--install-browser-bridge", "chromium"};
        installer.environment = environment();
        const auto installed = ChildProcess::run(installer);
        ASSERT_EQ(installed.status.code, 0) << installed.standardError;
    }

    void TearDown() override {
        if (chromium) {
            chromium->terminate();
            chromium->wait();
        }
        if (HasFailure()) {
            std::cerr << "chromium's log:\n"
                      << test::readFile(home.path() / "chromium.log");
        }
    }

    fs::path bridge() const { return home.path() / ".local/share/Mirvak/Detection/Bridge"; }

    std::size_t waitingEvents() const {
        std::error_code error;
        std::size_t count = 0;
        for (fs::directory_iterator entry(bridge() / "events", error), end; !error && entry != end;
             entry.increment(error)) {
            ++count;
        }
        return count;
    }

    std::size_t journalled(const std::string& kind, const std::string& detail = {}) const {
        std::size_t count = 0;
        for (const nlohmann::json& line : detectionJournal()) {
            if (line.value("kind", "") == kind && (detail.empty() || line.value("detail", "") == detail)) {
                ++count;
            }
        }
        return count;
    }

    test::CommandServer server;
    std::unique_ptr<ChildProcess> chromium;
};

TEST_F(BrowserEvidenceWindowTest, AJoinedMeetTabReachesTheDetectorAndAWaitingRecordIsTakenAtStart) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    auto application = startApplication();
    const std::vector<std::string> main = waitForWindow("Meetings");
    ASSERT_EQ(main.size(), 1u);
    chromium = test::startChromium(server, home.path() / ".config" / "chromium", home.path() / "chromium.log",
                                   environment());

    const nlohmann::json stored = server.exchange(test::packet());
    ASSERT_EQ(stored["reply"], (nlohmann::json{{"ok", true}, {"appRunning", true}}));
    EXPECT_TRUE(processEventsUntil([&] { return waitingEvents() == 0; }));
    const std::string connected = "Connected \u00B7 recent meeting evidence";
    ASSERT_TRUE(processEventsUntil([&] { return journalled("browser_status", connected) >= 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return journalled("observation") >= 1; }));
    for (const nlohmann::json& line : detectionJournal()) {
        if (line.value("kind", "") == "observation") {
            EXPECT_EQ(line["evidence"]["provider"], "meet");
            EXPECT_EQ(line["evidence"]["signal"], "joined");
        }
    }

    // Where the user sees it: the browser's status in the Detection tab.
    runTool("xdotool", {"windowactivate", "--sync", main.front(), "key", "--clearmodifiers", "ctrl+comma"});
    ASSERT_EQ(waitForWindow("Settings").size(), 1u);
    ASSERT_TRUE(click("page tab", "Detection"));
    EXPECT_TRUE(located("label", connected, 30));
    screenshot("browser-evidence-detection-tab.png");

    endWith(*application, SIGTERM);

    // Stored while nobody consumes the inbox: it waits there.
    const std::size_t observed = journalled("observation");
    const nlohmann::json waiting = server.exchange(test::packet());
    ASSERT_EQ(waiting["reply"], (nlohmann::json{{"ok", true}, {"appRunning", false}}));
    EXPECT_EQ(waitingEvents(), 1u);

    auto again = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    EXPECT_TRUE(processEventsUntil([&] { return waitingEvents() == 0; }));
    EXPECT_TRUE(processEventsUntil([&] { return journalled("observation") > observed; }));
    endWith(*again, SIGTERM);
}

} // namespace
} // namespace mirvak
