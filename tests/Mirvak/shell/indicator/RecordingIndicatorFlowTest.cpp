// The recording status as a user meets it during a real recording: the
// floating panel beside the recorded window (found by its title with
// xdotool, never taking the focus, dragged with the mouse, fading after
// its notice), and the tray icon over D-Bus (its tool tip and its pulse).
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/recording/indicator/RecordingIndicatorPanel.h"
#include "Mirvak/recording/indicator/RecordingIndicatorView.h"
#include "Mirvak/recording/indicator/RecordingTrayIcon.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/Mirvak/shell/indicator/IconSignals.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/StatusNotifierWatcher.h"
#include "tests/support/XdotoolSearch.h"
#include "tests/support/qt/ManualNoticeTimers.h"
#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>

#include <sstream>

namespace mirvak::test {

PrivateBus& indicatorBus();

namespace {

namespace fs = std::filesystem;

std::string xdotoolOutput(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "xdotool";
    options.arguments = std::move(arguments);
    return ChildProcess::run(options).standardOutput;
}

// The shown windows whose title is exactly `name`.
std::vector<std::string> shownWindowsNamed(const std::string& name) {
    return searchWindows({"--onlyvisible", "--name", "^" + name + "$"});
}

// The window's frame as the X server has it (xdotool's shell form).
QRect geometryOf(const std::string& window) {
    std::map<std::string, int> values;
    std::istringstream lines(xdotoolOutput({"getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = std::atoi(line.substr(equals + 1).c_str());
        }
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// Serves the event loop for a while: the icon's pulse needs real time.
void serveFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    serveUntil([&] { return std::chrono::steady_clock::now() >= until; });
}

// What `read` answers once it gives the same for half a second, the event
// loop served meanwhile: right after a window maps, or is dropped after a
// drag, the window manager may still be moving the focus or the frame, and
// a reading then would see a passing state.
template <typename Read>
auto settled(Read read) {
    auto last = read();
    int same = 0;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (same < 5 && std::chrono::steady_clock::now() < bound) {
        serveFor(std::chrono::milliseconds(100));
        auto now = read();
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

std::string settledActiveWindow() {
    return settled([] { return xdotoolOutput({"getactivewindow"}); });
}

TEST(RecordingIndicatorFlow, ThePanelFollowsTheRecordingBesideItsWindowAndTheTrayPulses) {
    QDBusConnection host = QDBusConnection::connectToBus(QString::fromStdString(indicatorBus().address()), "tray-host");
    // The host answers on a thread of its own: the application in this
    // process asks it with blocking calls.
    QThread hostThread;
    hostThread.start();
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.serve(host));
    watcher.moveToThread(&hostThread);
    const auto stopHost = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus("tray-host");
        hostThread.quit();
        hostThread.wait();
    });

    RecordingHome home(440);
    TestWindow& meetingWindow = home.meetingWindow;
    runXdotool({"windowmove", "--sync", std::to_string(meetingWindow.windowID()), "900", "500"});

    // The notices end when the test moves their clock: each shows for
    // 2.5 s, which a loaded machine can spend between two steps.
    const auto indicatorTimers = std::make_shared<ManualNoticeTimers>();
    MirvakApp app(home.applicationOptions(
        [&](RecorderEnvironment& environment) { environment.indicatorTimers = indicatorTimers; }));
    MainWindow* window = launchOnScreen(app);
    ASSERT_TRUE(window);
    RecorderStore& store = *app.startup().store();
    ASSERT_TRUE(serveUntil([&] { return !watcher.senders().isEmpty(); })) << "the tray icon registers";
    const QString item = watcher.senders().first();
    EXPECT_EQ(StatusNotifierWatcher::toolTipTitle(host, item), "Mirvak");
    IconSignals newIcons;
    ASSERT_TRUE(host.connect(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewIcon", &newIcons,
                             SLOT(received())));

    const std::string active = settledActiveWindow();
    chooseWindow(store, meetingWindow);
    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;

    // The panel announces the confirmed capture, on the recorded window's
    // screen, 16 px inside its top-right corner.
    std::vector<std::string> panels;
    ASSERT_TRUE(serveUntil([&] {
        panels = shownWindowsNamed("Mirvak \u2014 Recording");
        return panels.size() == 1;
    })) << store.phase();
    RecordingIndicatorPanel* panel = app.delegate().recordingIndicatorPanel();
    ASSERT_TRUE(panel);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(serveUntil([&] { return geometryOf(panels[0]).size() == QSize(320, 76); }));
    const QRect placed = geometryOf(panels[0]);
    EXPECT_EQ(placed, QRect(available.right() + 1 - 16 - 320, available.top() + 16, 320, 76));
    EXPECT_EQ(panel->view()->accessibleName().toStdString(), "Mirvak. Recording. " + store.activeEntry()->meeting.title());
    EXPECT_EQ(settledActiveWindow(), active) << "the panel never takes the focus";
    EXPECT_TRUE(serveUntil([&] {
        ChildProcess::Options options;
        options.executable = "xprop";
        options.arguments = {"-id", panels[0], "_NET_WM_DESKTOP"};
        return ChildProcess::run(options).standardOutput.find("4294967295") != std::string::npos;
    })) << "the panel is on every workspace";
    screenshot("recording-indicator-on-screen.png");

    // The tray: its tool tip, and the pulse while recording.
    ASSERT_TRUE(serveUntil([&] { return app.delegate().recordingTrayIcon().status() == RecordingTrayStatus::recording; }));
    EXPECT_EQ(StatusNotifierWatcher::toolTipTitle(host, item), "Mirvak \u00B7 Recording");
    // Three frames of the pulse, however slowly a busy machine serves them.
    const int before = newIcons.count;
    EXPECT_TRUE(serveUntil([&] { return newIcons.count - before >= 3; })) << "the icon pulses";

    // A drag moves the panel; a new notice keeps the place it was moved to.
    const QPoint grip = placed.center();
    ASSERT_TRUE(runXdotool({"mousemove", "--sync", std::to_string(grip.x()), std::to_string(grip.y()), "mousedown",
                            "1"}));
    // The panel hands the move to the window manager when it reads the
    // press; a loaded machine reads it late, and moves made before would
    // belong to no drag.
    ASSERT_TRUE(serveUntil([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); }));
    for (int step = 1; step <= 10; ++step) {
        runXdotool({"mousemove", "--sync", std::to_string(grip.x() - 30 * step), std::to_string(grip.y() + 20 * step)});
    }
    ASSERT_TRUE(runXdotool({"mouseup", "1"}));
    // Where the manager dropped it, not a place it passed on the way.
    const QRect dragged = settled([&] { return geometryOf(panels[0]); });
    EXPECT_LT(dragged.x(), placed.x() - 100);
    EXPECT_GT(dragged.y(), placed.y() + 60);
    EXPECT_EQ(xdotoolOutput({"getactivewindow"}), active) << "pressing the panel leaves the focus where it was";
    ASSERT_TRUE(serveUntil([&] { return store.canMarkMoment(); }));
    ASSERT_TRUE(store.markMoment(hostUptime()));
    ASSERT_TRUE(serveUntil([&] {
        return panel->view()->notice().message && panel->view()->notice().message->starts_with("Moment marked \u00B7 ");
    }));
    EXPECT_EQ(shownWindowsNamed("Mirvak \u2014 Recording"), panels) << "the title keeps the status";
    EXPECT_EQ(geometryOf(panels[0]).topLeft(), dragged.topLeft());
    screenshot("recording-indicator-moment.png");

    // Its display time over, the panel fades out and is unmapped.
    indicatorTimers->advance(RecorderStore::momentNoticeDuration);
    ASSERT_TRUE(serveUntil([&] { return shownWindowsNamed("Mirvak \u2014 Recording").empty(); }));
    EXPECT_FALSE(panel->isPresented());

    // Paused: the tool tip says so and the icon stands still.
    store.stop(true);
    ASSERT_TRUE(serveUntil([&] { return store.isPaused() && !store.process(); })) << store.phase();
    ASSERT_TRUE(serveUntil([&] { return app.delegate().recordingTrayIcon().status() == RecordingTrayStatus::paused; }));
    EXPECT_EQ(StatusNotifierWatcher::toolTipTitle(host, item), "Mirvak \u00B7 Paused");
    serveFor(std::chrono::milliseconds(200));
    const int paused = newIcons.count;
    serveFor(std::chrono::milliseconds(1000));
    EXPECT_EQ(newIcons.count, paused);
    EXPECT_EQ(panel->view()->notice().status, RecordingIndicatorStatus::paused);

    store.stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
    ASSERT_TRUE(serveUntil([&] { return panel->view()->notice().status == RecordingIndicatorStatus::stopped; }));
    EXPECT_TRUE(serveUntil([&] { return app.delegate().recordingTrayIcon().status() == RecordingTrayStatus::idle; }));
}

} // namespace
} // namespace mirvak::test
