// A desktop meeting application's window seen by the real application
// through the accessibility bus: Mirvak in monitor mode and a Zoom-like
// window (tests/helpers/fake-meeting-window) on the same session bus, with
// the desktop's accessibility switch on. The lobby is journalled as a
// candidate, the joined call becomes the meeting the New Recording page
// shows, Settings › Detection shows the native status, and the scans'
// status and facts reach the detection journal. A window shown on a bus
// that replaced a lost one is observed as well, and in automatic mode
// recorded, bus after bus; a recording whose bus is lost goes on until
// its meeting ends in a way that can still be seen.
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/shell/desktop/DesktopApplicationFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/FakeMeetingWindow.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;

class NativeMeetingWindowTest : public test::DesktopApplicationFixture {
protected:
    // The accessibility launcher the private bus starts puts its bus's
    // socket in the runtime folder it inherits: a folder of this test, so
    // that no other test's launcher takes the socket. (Its settings go to
    // the test's home.)
    static void SetUpTestSuite() {
        char folder[] = "/tmp/mirvak-a11y-run.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        runtimeFolder = folder;
        ::setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder, ignored);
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
    // The details of the journal's lines of this kind, one a line.
    std::string lines(const std::string& kind) const {
        std::string result;
        for (const nlohmann::json& line : journalled(kind)) {
            result += kind + ": " + line.value("detail", "") + "\n";
        }
        return result;
    }
    bool observed(const std::string& signal) const {
        for (const nlohmann::json& line : journalled("observation")) {
            if (line["evidence"].value("provider", "") == "zoom" && line["evidence"].value("signal", "") == signal) {
                return true;
            }
        }
        return false;
    }
    // Whether the window of that process was observed with that signal.
    bool observedOf(std::int32_t processID, const std::string& signal) const {
        for (const nlohmann::json& line : journalled("observation")) {
            const nlohmann::json& evidence = line["evidence"];
            if (evidence.value("signal", "") == signal && evidence.contains("target") &&
                evidence["target"].value("processID", 0) == processID) {
                return true;
            }
        }
        return false;
    }
    // The accessibility bus the launcher names now; empty when it names
    // none.
    std::string accessibilityBus() const {
        const std::string answer = gdbus({"--method", "org.a11y.Bus.GetAddress"});
        const auto open = answer.find('\'');
        const auto close = answer.rfind('\'');
        return open != std::string::npos && close > open ? answer.substr(open + 1, close - open - 1) : std::string();
    }
    // Ends the daemon of the bus at `address` at once, as in a crash.
    static bool killBus(const std::string& address) {
        ChildProcess::Options options;
        options.executable = "gdbus";
        options.arguments = {"call", "--address", address, "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                             "org.freedesktop.DBus"};
        options.standardError = ChildProcess::Stream::null;
        // "(uint32 1234,)"
        const std::string answer = ChildProcess::run(options).standardOutput;
        const auto digits = answer.find_first_of("0123456789", answer.find(' '));
        return digits != std::string::npos && ::kill(static_cast<pid_t>(std::stol(answer.substr(digits))), SIGKILL) == 0;
    }
    bool statusWas(const std::string& status) const {
        for (const nlohmann::json& line : journalled("native_status")) {
            if (line.value("detail", "") == status) {
                return true;
            }
        }
        return false;
    }

    // The records of that kind in every meeting's lifecycle journal.
    std::vector<nlohmann::json> lifecycleRecords(const std::string& kind) const {
        std::vector<nlohmann::json> records;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator entry(home.path() / "Videos/Mirvak", error), end;
             !error && entry != end; entry.increment(error)) {
            if (entry->path().filename() != "recorder-events.jsonl") {
                continue;
            }
            std::ifstream journal(entry->path());
            for (std::string line; std::getline(journal, line);) {
                nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
                if (record.is_object() && record.value("kind", "") == kind) {
                    records.push_back(std::move(record));
                }
            }
        }
        return records;
    }
    // The recordings that detection started: the capture launches marked
    // automatic.
    std::size_t automaticLaunches() const {
        std::size_t count = 0;
        for (const nlohmann::json& record : lifecycleRecords("worker_launch_requested")) {
            count += record["fields"].value("automatic", "") == "true" ? 1 : 0;
        }
        return count;
    }
    // What `Mirvak intent recorder-status` answers now.
    bool recorderSays(const std::string& status) const {
        return static_cast<bool>(intentAnswers({"recorder-status"}, status));
    }

    static inline std::string runtimeFolder;
};

// The application's log, read as it comes: a run with recordings writes
// more than a pipe holds, and a full pipe would stop the application at
// its next line. What was read is kept for a failure to show. Reading
// stops once asked to and nothing more waits (a worker the application
// started may hold the pipe open past its end).
class LogReader {
public:
    explicit LogReader(ChildProcess& application)
        : thread_([this, fd = application.standardErrorDescriptor()] {
              char chunk[4096];
              for (;;) {
                  pollfd readable{fd, POLLIN, 0};
                  const int ready = ::poll(&readable, 1, 200);
                  if (ready < 0 && errno == EINTR) {
                      continue;
                  }
                  if (ready <= 0) {
                      if (ready < 0 || stopping_) {
                          return;
                      }
                      continue;
                  }
                  const ssize_t count = ::read(fd, chunk, sizeof chunk);
                  if (count <= 0) {
                      return;
                  }
                  std::lock_guard lock(mutex_);
                  text_.append(chunk, static_cast<std::size_t>(count));
              }
          }) {}
    ~LogReader() { stop(); }
    // The whole log, once the application has ended.
    std::string finish() {
        stop();
        return text_;
    }
    // Its last lines so far.
    std::string tail() {
        std::lock_guard lock(mutex_);
        return text_.substr(text_.size() > 6000 ? text_.size() - 6000 : 0);
    }

private:
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string text_;
    std::thread thread_;
};

TEST_F(NativeMeetingWindowTest, AJoinedZoomWindowIsTheDetectedMeetingOfTheNewRecordingPage) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    auto application = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);

    test::FakeMeetingWindow zoom(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(zoom.ready());
    ASSERT_TRUE(processEventsUntil([&] { return statusWas("Observing 1 application for meeting windows"); }))
        << lines("native_status") << lines("native_scan");
    ASSERT_TRUE(processEventsUntil([&] { return observed("candidate"); }));

    ASSERT_TRUE(zoom.send("joined"));
    ASSERT_TRUE(processEventsUntil([&] { return observed("joined"); }));
    // The meeting window moves aside, as a person would keep it.
    ASSERT_TRUE(zoom.send("size 420x360"));
    const std::vector<std::string> meeting = waitForWindow("Zoom Meeting");
    ASSERT_EQ(meeting.size(), 1u);
    // Clear of the main window's middle, where its empty state's button is.
    runTool("xdotool", {"windowmove", "--sync", meeting.front(), "1490", "700"});

    // Where the user meets it: the detected meeting on the New Recording
    // page, and the native status in Settings › Detection.
    ASSERT_TRUE(click("push button", "New Recording"));
    ASSERT_TRUE(click("check box", "Meeting detection") || click("toggle button", "Meeting detection"));
    EXPECT_TRUE(located("label", "Zoom Meeting", 30) || located("label", "Zoom \u00B7 Zoom Meeting", 5));
    EXPECT_TRUE(located("label", "Native in-call leave and media/participant controls", 10));
    screenshot("native-meeting-new-recording.png");
    const std::vector<std::string> main = windowsNamed("New Recording");
    ASSERT_EQ(main.size(), 1u);
    runTool("xdotool", {"windowactivate", "--sync", main.front(), "key", "--clearmodifiers", "ctrl+comma"});
    ASSERT_EQ(waitForWindow("Settings").size(), 1u);
    ASSERT_TRUE(click("page tab", "Detection"));
    EXPECT_TRUE(located("label", "Observing 1 application for meeting windows", 30));
    screenshot("native-meeting-detection-tab.png");

    bool scanned = false;
    for (const nlohmann::json& line : journalled("native_scan")) {
        scanned = scanned || line.value("detail", "").starts_with("accessibility=true; apps=1; windows=1;");
    }
    EXPECT_TRUE(scanned);

    zoom.kill();
    EXPECT_TRUE(processEventsUntil([&] { return observed("left"); }));
    endWith(*application, SIGTERM);
}

// The accessibility bus goes away under the running application (its
// daemon is killed, as when the session's accessibility services crash)
// while a meeting is in its call, and the launcher starts a new bus: a
// meeting window shown on the new bus is observed in its call, as the one
// on the first bus was, with no restart.
TEST_F(NativeMeetingWindowTest, AZoomWindowOnTheBusThatReplacedALostOneIsObservedInItsCall) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    auto application = startApplication();
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    test::FakeMeetingWindow first(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(first.send("joined"));
    ASSERT_TRUE(processEventsUntil([&] { return observedOf(first.processID(), "joined"); }))
        << lines("native_scan");

    const std::string lost = accessibilityBus();
    ASSERT_TRUE(killBus(lost));
    // The launcher ends with its bus, and the next call starts a new one.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::string now = accessibilityBus();
        return !now.empty() && now != lost;
    })) << "no new bus was started";
    test::FakeMeetingWindow second(environment(), {"--title", "Zoom Meeting"});
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(second.send("joined"));
    EXPECT_TRUE(processEventsUntil([&] { return observedOf(second.processID(), "joined"); }, std::chrono::seconds(60)))
        << lines("native_scan");
    endWith(*application, SIGTERM);
}

// Columns: name, whether the recordings are transcribed (and so the
// meeting's chat is read on the accessibility bus while it records).
struct RecordedOnEachBusCase {
    const char* name;
    bool transcription;
};

class NativeMeetingWindowRecording : public NativeMeetingWindowTest,
                                     public testing::WithParamInterface<RecordedOnEachBusCase> {
protected:
    // Whether the recording's lifecycle journal tells its chat capture
    // in that status.
    bool chatCaptureWas(const std::string& status) const {
        for (const nlohmann::json& record : lifecycleRecords("chat_capture")) {
            if (record["fields"].value("status", "") == status) {
                return true;
            }
        }
        return false;
    }
    // Whether a recording's kept chat holds `text`.
    bool chatKept(const std::string& text) const {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator entry(home.path() / "Videos/Mirvak", error), end;
             !error && entry != end; entry.increment(error)) {
            if (entry->path().filename() == "chat-messages.jsonl" &&
                test::readFile(entry->path()).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// In automatic mode, a meeting joined on each accessibility bus is
// recorded: on the first bus, then on the bus the launcher started after
// that one's daemon was killed, and on the one after that. Each recording
// ends when its meeting does, before the bus it was seen on goes; the
// window of the ended meeting stays open on the lost bus, as a meeting
// application would. The application runs on through every loss and ends
// normally.
TEST_P(NativeMeetingWindowRecording, AZoomWindowIsRecordedAutomaticallyOnEachBusThatReplacedALostOne) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    seedDetection("automatic");
    {
        nlohmann::json defaults = nlohmann::json::parse(test::readFile(defaultsFile()));
        defaults["onboarding.v1"]["transcription"] = GetParam().transcription;
        test::writeFile(defaultsFile(), defaults.dump(2));
    }
    auto application = startApplication();
    LogReader log(*application);
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(recorderSays("Mirvak is idle."));

    std::vector<std::unique_ptr<test::FakeMeetingWindow>> meetings;
    constexpr int buses = 3;
    for (int round = 0; round < buses; ++round) {
        SCOPED_TRACE("bus " + std::to_string(round + 1));
        const std::size_t launched = automaticLaunches();
        meetings.push_back(std::make_unique<test::FakeMeetingWindow>(
            environment(), std::vector<std::string>{"--title", "Zoom Meeting"}));
        test::FakeMeetingWindow& meeting = *meetings.back();
        ASSERT_TRUE(meeting.ready());
        ASSERT_TRUE(meeting.send("joined"));
        // Its chat as a pane of rows, the form the chat reader knows.
        ASSERT_TRUE(meeting.send("chat-pane 1"));
        ASSERT_TRUE(
            processEventsUntil([&] { return observedOf(meeting.processID(), "joined"); }, std::chrono::seconds(60)))
            << lines("native_scan") << log.tail();
        ASSERT_TRUE(processEventsUntil([&] { return automaticLaunches() > launched; }, std::chrono::seconds(60)))
            << "no recording started automatically\n"
            << lines("recording_decision") << log.tail();
        EXPECT_TRUE(processEventsUntil([&] { return recorderSays("Mirvak is recording."); }))
            << lines("recording_decision") << log.tail();
        if (GetParam().transcription) {
            // Its chat is read from this bus's tree while it records.
            EXPECT_TRUE(processEventsUntil([&] { return chatCaptureWas("accessibility"); }, std::chrono::seconds(60)))
                << log.tail();
            const std::string said = "Seen on bus " + std::to_string(round + 1);
            ASSERT_TRUE(meeting.send("say Rita|" + said));
            EXPECT_TRUE(processEventsUntil([&] { return chatKept(said); }, std::chrono::seconds(60))) << log.tail();
        }

        // The meeting ends in its window, and so does its recording.
        ASSERT_TRUE(meeting.send("ended"));
        ASSERT_TRUE(processEventsUntil([&] { return recorderSays("Mirvak is idle."); }, std::chrono::seconds(60)))
            << lines("recording_decision") << log.tail();

        if (round + 1 < buses) {
            const std::string lost = accessibilityBus();
            ASSERT_TRUE(killBus(lost));
            ASSERT_TRUE(processEventsUntil([&] {
                const std::string now = accessibilityBus();
                return !now.empty() && now != lost;
            })) << "no new bus was started";
        }
    }
    EXPECT_EQ(automaticLaunches(), static_cast<std::size_t>(buses));

    application->sendSignal(SIGTERM);
    const ExitStatus status = application->wait();
    const std::string rest = log.finish();
    EXPECT_EQ(status.code, 0) << describe(status) << "; its log:\n"
                              << rest.substr(rest.size() > 20000 ? rest.size() - 20000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Chat, NativeMeetingWindowRecording,
                         testing::Values(RecordedOnEachBusCase{"untranscribed", false},
                                         RecordedOnEachBusCase{"chatRead", true}),
                         [](const testing::TestParamInfo<RecordedOnEachBusCase>& info) {
                             return std::string(info.param.name);
                         });

// Columns: name, how the meeting ends once the bus it was seen on is
// lost, and the cause of the stop its lifecycle journal then gives.
enum class EndAfterLostBus { applicationQuits, userStops };
struct RecordingAfterLostBusCase {
    const char* name;
    EndAfterLostBus end;
    const char* cause;
};

class NativeMeetingWindowAfterLostBus : public NativeMeetingWindowTest,
                                        public testing::WithParamInterface<RecordingAfterLostBusCase> {
protected:
    // The detection journal's observations of that process's window, for
    // this reason.
    std::size_t observationsOf(std::int32_t processID, const std::string& reason) const {
        std::size_t count = 0;
        for (const nlohmann::json& line : journalled("observation")) {
            const nlohmann::json& evidence = line["evidence"];
            count += evidence.contains("target") && evidence["target"].value("processID", 0) == processID &&
                             line.value("detail", "") == reason
                         ? 1
                         : 0;
        }
        return count;
    }
    std::string stopCauses() const {
        std::string causes;
        for (const nlohmann::json& record : lifecycleRecords("stop_requested")) {
            causes += record["fields"].value("reason", "") + "\n";
        }
        return causes;
    }
};

// In automatic mode a joined meeting is recorded, and then the
// accessibility bus goes away (its daemon is killed) and the launcher
// starts a new one. The meeting application stays on the lost bus, so the
// new bus lists nothing of it, but its window still shows the call: the
// recording goes on, scan after scan of the new bus, with no stop asked
// for, until an end that can still be seen: the application quits, or the
// user stops.
TEST_P(NativeMeetingWindowAfterLostBus, AnAutomaticRecordingGoesOnWhenItsAccessibilityBusIsLost) {
    if (anotherRecorderRuns()) {
        GTEST_SKIP() << "another copy of the recorder runs for this user";
    }
    seedDetection("automatic");
    auto application = startApplication();
    LogReader log(*application);
    ASSERT_EQ(waitForWindow("Meetings").size(), 1u);
    ASSERT_TRUE(recorderSays("Mirvak is idle."));

    auto meeting =
        std::make_unique<test::FakeMeetingWindow>(environment(), std::vector<std::string>{"--title", "Zoom Meeting"});
    ASSERT_TRUE(meeting->ready());
    const std::int32_t pid = meeting->processID();
    ASSERT_TRUE(meeting->send("joined"));
    ASSERT_TRUE(processEventsUntil([&] { return automaticLaunches() == 1; }, std::chrono::seconds(60)))
        << "no recording started automatically\n"
        << lines("recording_decision") << lines("native_scan") << log.tail();
    ASSERT_TRUE(processEventsUntil([&] { return recorderSays("Mirvak is recording."); })) << log.tail();

    const std::string lost = accessibilityBus();
    ASSERT_TRUE(killBus(lost));
    ASSERT_TRUE(processEventsUntil([&] {
        const std::string now = accessibilityBus();
        return !now.empty() && now != lost;
    })) << "no new bus was started";

    // The new bus is read, and the call's window found outside it. The
    // same observation is journaled again after a while of unchanged
    // scans: by then many scans have found the call where it was.
    const std::string outside = "Original capture window remains present outside the accessibility window list";
    ASSERT_TRUE(processEventsUntil([&] { return observationsOf(pid, outside) >= 1; }, std::chrono::seconds(60)))
        << lines("native_scan") << lines("stopping") << stopCauses() << log.tail();
    EXPECT_TRUE(processEventsUntil([&] { return observationsOf(pid, outside) >= 2; }, std::chrono::seconds(90)))
        << lines("native_scan") << lines("stopping") << stopCauses();
    EXPECT_EQ(stopCauses(), "");
    EXPECT_TRUE(recorderSays("Mirvak is recording.")) << lines("stopping");

    switch (GetParam().end) {
    case EndAfterLostBus::applicationQuits:
        meeting.reset();
        break;
    case EndAfterLostBus::userStops:
        EXPECT_TRUE(intentAnswers({"stop-recording"}, "Recording stopped"));
        break;
    }
    ASSERT_TRUE(processEventsUntil([&] { return recorderSays("Mirvak is idle."); }, std::chrono::seconds(60)))
        << lines("stopping") << log.tail();
    EXPECT_EQ(stopCauses(), std::string(GetParam().cause) + "\n");
    EXPECT_EQ(automaticLaunches(), 1u);

    application->sendSignal(SIGTERM);
    const ExitStatus status = application->wait();
    const std::string rest = log.finish();
    EXPECT_EQ(status.code, 0) << describe(status) << "; its log:\n"
                              << rest.substr(rest.size() > 20000 ? rest.size() - 20000 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NativeMeetingWindowAfterLostBus,
    testing::Values(
        RecordingAfterLostBusCase{"applicationQuits", EndAfterLostBus::applicationQuits, "detection_explicit_leave"},
        RecordingAfterLostBusCase{"userStops", EndAfterLostBus::userStops, "detection_user_stop"}),
    [](const testing::TestParamInfo<RecordingAfterLostBusCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
