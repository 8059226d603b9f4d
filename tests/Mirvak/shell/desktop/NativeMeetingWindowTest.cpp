// A desktop meeting application's window seen by the real application
// through the accessibility bus: Mirvak in monitor mode and a Zoom-like
// window (tests/helpers/fake-meeting-window) on the same session bus, with
// the desktop's accessibility switch on. The lobby is journalled as a
// candidate, the joined call becomes the meeting the sidebar shows, and
// the scans' status and facts reach the detection journal.
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/FakeMeetingWindow.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/stat.h>

namespace mirvak {
namespace {

using test::processEventsUntil;

class NativeMeetingWindowTest : public test::DesktopApplicationFixture {
protected:
    // The accessibility launcher the private bus starts keeps its switch in
    // the settings of the home it inherits and its bus's socket in the
    // runtime folder: folders of this test, so that turning it on reaches
    // no other test and no other test's launcher takes the socket.
    static void SetUpTestSuite() {
        char folder[] = "/tmp/mirvak-a11y-home.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        launcherHome = folder;
        const std::string runtime = launcherHome + "/run";
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
        ::setenv("HOME", folder, 1);
        ::setenv("XDG_CONFIG_HOME", (launcherHome + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (launcherHome + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(launcherHome, ignored);
    }

    void SetUp() override {
        seedDetection("monitor");
        gdbus({"--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"});
        ASSERT_NE(gdbus({"--method", "org.a11y.Bus.GetAddress"}).find("unix:"), std::string::npos);
        // The application and the meeting window find the accessibility
        // bus through the session bus: the launcher's address on the
        // display's root window (this one's, or another test's) would make
        // Qt 6.4 connect without ever registering its windows.
        runTool("xprop", {"-root", "-remove", "AT_SPI_BUS"});
    }

    std::string gdbus(std::vector<std::string> method) const {
        ChildProcess::Options options;
        options.executable = "gdbus";
        options.arguments = {"call", "--address", bus.address(), "--dest", "org.a11y.Bus", "--object-path",
                             "/org/a11y/bus"};
        options.arguments.insert(options.arguments.end(), method.begin(), method.end());
        options.standardError = ChildProcess::Stream::null;
        return ChildProcess::run(options).standardOutput;
    }

    std::vector<nlohmann::json> journalled(const std::string& kind) const {
        std::vector<nlohmann::json> lines;
        for (const nlohmann::json& line : detectionJournal()) {
            if (line.value("kind", "") == kind) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    bool observed(const std::string& signal) const {
        for (const nlohmann::json& line : journalled("observation")) {
            if (line["evidence"].value("provider", "") == "zoom" && line["evidence"].value("signal", "") == signal) {
                return true;
            }
        }
        return false;
    }
    bool statusWas(const std::string& status) const {
        for (const nlohmann::json& line : journalled("native_status")) {
            if (line.value("detail", "") == status) {
                return true;
            }
        }
        return false;
    }

    static inline std::string launcherHome;
};

TEST_F(NativeMeetingWindowTest, AJoinedZoomWindowIsTheMeetingTheSidebarShows) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    auto application = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);

    test::FakeMeetingWindow zoom(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(zoom.ready());
    ASSERT_TRUE(processEventsUntil([&] { return statusWas("Observing 1 application for meeting windows"); }));
    ASSERT_TRUE(processEventsUntil([&] { return observed("candidate"); }));
    screenshot("native-meeting-lobby.png");

    ASSERT_TRUE(zoom.send("joined"));
    ASSERT_TRUE(processEventsUntil([&] { return observed("joined"); }));
    // Where the user meets it: the detected meeting in the main window.
    EXPECT_TRUE(located("label", "Zoom Meeting", 30));
    EXPECT_TRUE(located("label", "Native in-call leave and media/participant controls", 30));
    screenshot("native-meeting-joined.png");

    bool scanned = false;
    for (const nlohmann::json& line : journalled("native_scan")) {
        scanned = scanned || line.value("detail", "").starts_with("accessibility=true; apps=1; windows=1;");
    }
    EXPECT_TRUE(scanned);

    zoom.kill();
    EXPECT_TRUE(processEventsUntil([&] { return observed("left"); }));
    endWith(*application, SIGTERM);
}

} // namespace
} // namespace mirvak
