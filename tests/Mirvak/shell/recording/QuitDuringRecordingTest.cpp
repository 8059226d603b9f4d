// A real recording stopped from outside the window, by SIGTERM (a quit) or
// by the launcher's Stop Recording from a second copy: the application object
// and its delegate in this process, the real capture worker recording a
// window of the test X server that plays a tone. The quit must stop the
// recording as an application quit, end the event loop only once the
// worker has exited, and leave a finalized meeting behind.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "Mirvak/shell/SingleInstance.h"
#include "Mirvak/shell/TerminationSignals.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestWindow.h"
#include "tests/support/qt/PrivateBus.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>

#include <sys/types.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> recorderEvents(const fs::path& folder, const std::string& kind) {
    std::vector<nlohmann::json> result;
    std::ifstream input(folder / "recorder-events.jsonl");
    std::string line;
    while (std::getline(input, line)) {
        auto entry = json::parse(line);
        if (entry.at("kind") == kind) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

// How the request to end arrives: at the application alone (a quit), or
// at its whole process group, as a terminal sends Ctrl+C and its hang-up to
// the program in its foreground. The group's signal must not reach the
// worker: it would end it at once, losing the segment it was writing.
struct TerminationRoad {
    const char* name;
    int signal;
    bool wholeGroup;
};

class QuitDuringRecordingBySignal : public testing::TestWithParam<TerminationRoad> {};

TEST_P(QuitDuringRecordingBySignal, StopsTheRecordingAndQuitsAfterTheWorkerExited) {
    const TerminationRoad road = GetParam();
    RecordingHome home(440);
    TestWindow& window = home.meetingWindow;

    MirvakApp app(home.applicationOptions());

    // The same road as the entry point's: the signal becomes the delegate's
    // quit request, and an approved termination ends the loop.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&app](int) { app.delegate().requestQuit(); });
    QEventLoop loop;
    bool workerGoneAtApproval = false;
    int approvals = 0;
    QObject::connect(&app.delegate(), &AppDelegate::terminationApproved, &loop, [&] {
        ++approvals;
        RecorderStore* store = app.startup().store();
        workerGoneAtApproval = store != nullptr && store->process() == nullptr;
        loop.quit();
    });

    app.launch();
    ASSERT_TRUE(serveUntil([&] { return app.startup().store() != nullptr; }));
    RecorderStore& store = *app.startup().store();
    chooseWindow(store, window);
    // A group of this test's own, as a shell gives the program it starts,
    // so that the group's signal reaches neither ctest nor the services the
    // test and the application started before the recording.
    if (road.wholeGroup) {
        ASSERT_EQ(::setpgid(0, 0), 0) << std::strerror(errno);
    }

    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return store.phase() == "Recording"; })) << store.phase();
    const fs::path meeting = store.activeDirectory().value_or(fs::path());
    ASSERT_FALSE(meeting.empty());
    ASSERT_NE(store.process(), nullptr);
    const pid_t worker = store.process()->pid();

    // Every thread of this program blocks the three signals (its main), so
    // a signal to the group reaches the application through its signalfd.
    ASSERT_EQ(road.wholeGroup ? ::kill(0, road.signal) : ::raise(road.signal), 0);
    bool timedOut = false;
    QTimer::singleShot(std::chrono::seconds(60), &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();

    ASSERT_FALSE(timedOut) << "the quit never completed; phase " << store.phase();
    EXPECT_EQ(approvals, 1);
    EXPECT_TRUE(workerGoneAtApproval);
    // Reaped by the recorder: no process of that id is left.
    EXPECT_NE(::kill(worker, 0), 0);

    const auto stops = recorderEvents(meeting, "stop_requested");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["fields"]["reason"], "application_quit");
    const Meeting finished = Archive::read(meeting);
    EXPECT_EQ(finished.state, SessionState::finalized);
    EXPECT_FALSE(finished.segments.empty());
    const auto ends = recorderEvents(meeting, "worker_terminated");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["fields"]["terminationReason"], "exit") << ends[0].dump();
    EXPECT_EQ(ends[0]["fields"]["terminationStatus"], "0");
}

INSTANTIATE_TEST_SUITE_P(Roads, QuitDuringRecordingBySignal,
                         testing::Values(TerminationRoad{"quit", SIGTERM, false},
                                         TerminationRoad{"terminalInterrupt", SIGINT, true},
                                         TerminationRoad{"terminalHangUp", SIGHUP, true}),
                         [](const testing::TestParamInfo<TerminationRoad>& info) { return std::string(info.param.name); });

// Without a tray icon the last window is the way back to a running
// recording: the user's closing of it minimises it, and the recording and
// the application go on.
TEST(QuitDuringRecording, ClosingTheLastWindowWhileRecordingMinimisesIt) {
    RecordingHome home(550);
    TestWindow& window = home.meetingWindow;

    MirvakApp app(home.applicationOptions());
    bool quitApproved = false;
    QObject::connect(&app.delegate(), &AppDelegate::terminationApproved, [&] { quitApproved = true; });
    app.launch();
    ASSERT_TRUE(serveUntil([&] { return app.startup().store() != nullptr; }));
    RecorderStore& store = *app.startup().store();
    ASSERT_FALSE(app.trayIconShown());
    chooseWindow(store, window);
    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return store.phase() == "Recording"; })) << store.phase();

    ASSERT_TRUE(serveUntil([&] { return app.mainWindows().size() == 1 && app.mainWindows()[0]->isVisible(); }));
    QWidget* main = app.mainWindows()[0];
    ASSERT_TRUE(closeThroughWindowManager(main));
    ASSERT_TRUE(serveUntil([&] { return main->isMinimized(); })) << "the window was not minimised";
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(store.isRecording()) << store.phase();
    EXPECT_FALSE(quitApproved);
    EXPECT_FALSE(app.delegate().isFinishingQuit());

    store.stop(false);
    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
}

TEST(RecordingFromTheLauncher, AStopFromASecondCopyStopsTheRecording) {
    RecordingHome home(660);
    TestWindow& window = home.meetingWindow;

    MirvakApp app(home.applicationOptions());
    // This process is the running copy on a bus of its own.
    PrivateBus bus;
    SingleInstance instance(bus.connect("running"));
    ASSERT_EQ(instance.claim({"Mirvak"}), SingleInstance::Claim::primary);
    app.follow(instance);

    app.launch();
    ASSERT_TRUE(serveUntil([&] { return app.startup().store() != nullptr; }));
    RecorderStore& store = *app.startup().store();
    chooseWindow(store, window);
    store.startRecording(false, std::nullopt, false);
    ASSERT_FALSE(store.problem()) << store.problem()->message;
    ASSERT_TRUE(serveUntil([&] { return store.phase() == "Recording"; })) << store.phase();
    const fs::path meeting = store.activeDirectory().value_or(fs::path());

    // The launcher's Stop Recording, as the desktop runs it.
    ChildProcess::Options launcher;
    launcher.executable = MIRVAK_EXECUTABLE;
    launcher.arguments = {"--dock-action", "stop-recording"};
    auto environment = ChildProcess::currentEnvironment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    environment["HOME"] = home.folder.path().string();
    environment["XDG_CONFIG_HOME"] = (home.folder.path() / ".config").string();
    environment["XDG_DATA_HOME"] = (home.folder.path() / ".local/share").string();
    launcher.environment = environment;
    launcher.standardOutput = ChildProcess::Stream::null;
    ChildProcess second(launcher);
    std::optional<ExitStatus> handedOver;
    ASSERT_TRUE(serveUntil([&] { return (handedOver = second.tryWait()).has_value(); }));
    EXPECT_EQ(handedOver->code, 0);

    ASSERT_TRUE(serveUntil([&] { return !store.isRecording(); })) << store.phase();
    const auto stops = recorderEvents(meeting, "stop_requested");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]["fields"]["reason"], "user");
    EXPECT_EQ(Archive::read(meeting).state, SessionState::finalized);
}

} // namespace
} // namespace mirvak::test
