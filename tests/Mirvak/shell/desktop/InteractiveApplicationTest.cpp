// The application as a user starts it, on the test X server with its
// window manager, on a private session bus and with an empty home folder.
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/app/FakeAccessibilityLauncher.h"
#include "tests/support/app/StatusNotifierWatcher.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/PrivateBus.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

using test::PrivateBus;

namespace fs = std::filesystem;

class InteractiveApplicationTest : public test::DesktopApplicationFixture {};

TEST_F(InteractiveApplicationTest, StartsOnAnEmptyHomeWithOneWindowAndHandsASecondCopyOver) {
    ASSERT_FALSE(bus.address().empty());
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + (home.path() / "Videos/Mirvak").string()));
    const std::vector<std::string> windows = waitForWindow("Meetings");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(fs::exists(home.path() / "Videos/Mirvak/.mirvak-library.json"));
    screenshot("desktop-main-window.png");

    auto second = startApplication();
    EXPECT_EQ(second->wait().code, 0) << "the second copy did not hand over:\n" << restOfLog(*second);
    EXPECT_EQ(windowsNamed("Meetings"), windows);

    endWith(*application, SIGTERM);
}

// Detection starts with the application and stops before it quits: the
// day's journal file holds a "startup" line and, after it, a "shutdown" one.
TEST_F(InteractiveApplicationTest, DetectionJournalsItsStartupAndShutdown) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    auto application = startApplication();
    ASSERT_FALSE(waitForWindow("Meetings").empty());
    endWith(*application, SIGTERM);

    const fs::path journal = home.path() / ".local/share/Mirvak/Detection/Journal";
    std::vector<std::string> kinds;
    for (const auto& day : fs::directory_iterator(journal)) {
        std::ifstream lines(day.path());
        for (std::string line; std::getline(lines, line);) {
            kinds.push_back(json::parse(line).at("kind").get<std::string>());
        }
    }
    const auto startup = std::find(kinds.begin(), kinds.end(), "startup");
    ASSERT_NE(startup, kinds.end());
    EXPECT_NE(std::find(startup, kinds.end(), "shutdown"), kinds.end());
}

// The desktop's accessibility bus launcher takes the call for the bus's
// address and never answers it: the application starts, and quits within a
// second of SIGTERM all the same. Its chat capture used to wait for the
// accessibility thread, which waited for that answer without a limit, and
// its quit joined that chat capture.
TEST_F(InteractiveApplicationTest, QuitsAtOnceWhileTheAccessibilityBusLauncherNeverAnswers) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    test::FakeAccessibilityLauncher::Options held;
    held.held = true;
    test::FakeAccessibilityLauncher launcher(bus, held);
    ASSERT_TRUE(launcher.registered());
    // The bus is then only to be found through the launcher: no address
    // on the display's root window (left by a launcher started earlier).
    runTool("xprop", {"-root", "-remove", "AT_SPI_BUS"});

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Library opened at " + (home.path() / "Videos/Mirvak").string()));
    ASSERT_FALSE(waitForWindow("Meetings").empty());
    EXPECT_TRUE(endsAfterTerm(*application, std::chrono::seconds(1)));
}

TEST_F(InteractiveApplicationTest, ARunningWorkerOfAnotherCopyHoldsTheLibraryBack) {
    // A process the list shows as ".../Mirvak --capture-worker x".
    test::TemporaryFolder tools;
    fs::create_symlink(fs::path(MIRVAK_BINARY_DIR) / "tests/idle-process", tools.path() / "Mirvak");
    ChildProcess::Options options;
    options.executable = tools.path() / "Mirvak";
    options.arguments = {"--capture-worker", "x"};
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess worker(options);

    auto application = startApplication();
    ASSERT_TRUE(logShows(*application, "Another copy of Mirvak is running."));
    ASSERT_EQ(waitForWindow("Mirvak").size(), 1u);
    screenshot("desktop-library-needs-attention.png");
    EXPECT_FALSE(fs::exists(home.path() / "Videos/Mirvak"));

    // Once the other copy's worker has ended, "Try Again" opens the library
    // in the same window.
    worker.closeStandardInput();
    worker.wait();
    if (anotherRecorderRuns(application->pid())) {
        endWith(*application, SIGINT);
        GTEST_SKIP() << "another copy of Mirvak runs for this user outside the test";
    }
    ASSERT_TRUE(click("push button", "Try Again"));
    ASSERT_TRUE(logShows(*application, "Library opened at " + (home.path() / "Videos/Mirvak").string()));
    EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
    EXPECT_TRUE(fs::exists(home.path() / "Videos/Mirvak/.mirvak-library.json"));
    endWith(*application, SIGINT);
}

TEST_F(InteractiveApplicationTest, TheTrayIconRegistersWithTheDesktopsHostTitledMirvak) {
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "tray-host");
    test::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(connection));

    auto application = startApplication();
    ASSERT_TRUE(processEventsUntil([&] { return !watcher.senders().isEmpty(); }));
    EXPECT_EQ(test::StatusNotifierWatcher::toolTipTitle(connection, watcher.senders().first()), "Mirvak");
    // With the icon shown, the launch still presents the main window once
    // the library is ready.
    if (!anotherRecorderRuns()) {
        EXPECT_EQ(waitForWindow("Meetings").size(), 1u);
    }
    endWith(*application, SIGHUP);
    QDBusConnection::disconnectFromBus("tray-host");
}

// Columns: name, DISPLAY ("" removes it), expected exit status.
struct ProbeCase {
    const char* name;
    std::string display;
    int status;
};

class ScreenPermissionProbeTest : public testing::TestWithParam<ProbeCase> {};

TEST_P(ScreenPermissionProbeTest, ExitStatus) {
    ChildProcess::Options options;
    options.executable = MIRVAK_EXECUTABLE;
    options.arguments = {"--check-screen-permission"};
    auto environment = ChildProcess::currentEnvironment();
    if (GetParam().display.empty()) {
        environment.erase("DISPLAY");
    } else if (GetParam().display != "inherited") {
        environment["DISPLAY"] = GetParam().display;
    }
    options.environment = environment;
    EXPECT_EQ(ChildProcess::run(options).status.code, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Displays, ScreenPermissionProbeTest,
                         testing::Values(ProbeCase{"testServer", "inherited", 0},
                                         ProbeCase{"noDisplayAsUnderPureWayland", "", 1},
                                         ProbeCase{"displayThatDoesNotAnswer", ":4711", 1}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
