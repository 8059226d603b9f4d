// The recording commands of the console harness, with the real capture
// worker recording windows of the test display: the user's start, pause,
// resume and stop; detection's start, pause, resume in another window and
// stop, with the window found through the X server's real client list;
// the setup's window check; a microphone switched mid-recording; and the
// setup's ten-second test recording.

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "tests/Mirvak/recorder/capture/RecorderCaptureFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestWindow.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Waits until the worker's journal of `folder` holds `text`, within a
// generous bound (a fault, not a speed claim).
bool workerJournalHas(const fs::path& folder, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::error_code missing;
        if (fs::exists(folder / "events.jsonl", missing) && readFile(folder / "events.jsonl").find(text) != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

class RecorderConsoleCapture : public testing::Test {
protected:
    void SetUp() override {
        TestWindow::Options options;
        options.width = 320;
        options.height = 240;
        options.frameRate = 15;
        options.toneFrequency = 660;
        window = std::make_unique<TestWindow>(options);
    }
    // Starts the console over a library whose setup is complete, with the
    // real worker; `flags` are added.
    void launch(std::vector<std::string> flags = {}) {
        console = std::make_unique<RecorderConsole>(library(), MIRVAK_EXECUTABLE, flags);
    }
    // The console quits (and its recording ends) before anything the test
    // set up around it is taken down.
    void TearDown() override { console.reset(); }

    fs::path library() const { return folder.path() / "Library"; }

    nlohmann::json ask(const std::string& command) { return console->ask(command); }
    void expectPhase(const std::string& phase, int seconds = 60) {
        const auto answer = ask("wait-phase " + phase + " " + std::to_string(seconds));
        EXPECT_EQ(answer.value("timedOut", true), false) << answer.dump();
    }

    TemporaryFolder folder;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<RecorderConsole> console;
};

TEST_F(RecorderConsoleCapture, StartPauseResumeStop) {
    launch();
    const auto started = ask("start --window " + std::to_string(window->windowID()) + " --title Console check --options video applicationAudio");
    EXPECT_EQ(started["problem"], nullptr) << started.dump();
    EXPECT_EQ(started["phase"], "Starting capture");
    expectPhase("Recording · verifying");
    expectPhase("Recording");
    const auto pid = ask("worker-pid")["workerPID"];
    ASSERT_TRUE(pid.is_number());
    EXPECT_EQ(::kill(pid.get<pid_t>(), 0), 0);

    EXPECT_EQ(ask("pause")["phase"], "Pausing");
    expectPhase("Paused");
    EXPECT_EQ(ask("worker-pid")["workerPID"], nullptr);
    const auto generation = ask("state")["workerGeneration"];
    EXPECT_EQ(ask("resume")["phase"], "Starting capture");
    EXPECT_NE(ask("state")["workerGeneration"], generation);
    expectPhase("Recording");
    EXPECT_EQ(ask("stop")["phase"], "Stopping");
    expectPhase("Ready");
    // The library is listed off the GUI thread: read the rows once a
    // listing after the stop has landed.
    const auto done = ask("reload");
    EXPECT_EQ(done["problem"], nullptr) << done.dump();
    ASSERT_EQ(done["entries"].size(), 1u);
    EXPECT_EQ(done["entries"][0]["title"], "Console check");
    EXPECT_EQ(done["entries"][0]["state"], "finalized");
}

// Detection's recording of window A, found through the real client list
// by its process, application and title; paused for a hidden tab, resumed
// in window B, stopped for an explicit leave.
TEST_F(RecorderConsoleCapture, DetectionStartsPausesResumesInAnotherWindowAndStops) {
    TestWindow::Options other;
    other.width = 240;
    other.height = 180;
    other.frameRate = 15;
    TestWindow second(other);
    launch({"--automatic", "--trust-accessibility"});
    ask("options video applicationAudio");

    const nlohmann::json listed = ask("windows")["captureWindows"];
    ASSERT_TRUE(listed.is_array()) << listed.dump();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const nlohmann::json& each) { return each["id"] == window->windowID(); });
    ASSERT_NE(found, listed.end()) << listed.dump();
    EXPECT_EQ((*found)["processID"], window->processID());
    EXPECT_EQ((*found)["bundleID"], "ffplay");
    EXPECT_EQ((*found)["title"], window->title());

    const nlohmann::json started = ask("detect-start --pid " + std::to_string(window->processID()) + " --bundle ffplay --title " + window->title());
    ASSERT_EQ(started["error"], nullptr) << started.dump();
    EXPECT_EQ(started["windowID"], window->windowID());
    const std::string detectionID = started["currentDetectionID"];
    expectPhase("Recording");
    const fs::path meeting = ask("state")["activeDirectory"].get<std::string>();
    const Meeting manifest = Archive::read(meeting);
    EXPECT_EQ(manifest.title(), window->title());
    ASSERT_TRUE(manifest.detection);
    EXPECT_EQ(manifest.detection->startMode, "automatic");
    EXPECT_EQ(manifest.detection->occurrenceID, detectionID);
    const auto launched = recorderEntries(meeting, "worker_launched");
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]["fields"]["detectionID"], detectionID);

    // The pause answers only once the worker is gone and the recording paused.
    const nlohmann::json paused = ask("detect-pause hiddenWindow");
    EXPECT_EQ(paused["error"], nullptr) << paused.dump();
    EXPECT_EQ(paused["isPaused"], true);
    EXPECT_EQ(paused["phase"], "Paused");
    EXPECT_EQ(recorderEntries(meeting, "stop_requested").back()["fields"]["reason"], "detection_pause_hidden_window");

    const nlohmann::json resumed = ask("detect-resume --window " + std::to_string(second.windowID()));
    EXPECT_EQ(resumed["error"], nullptr) << resumed.dump();
    EXPECT_EQ(resumed["windowID"], second.windowID());
    EXPECT_EQ(resumed["activeDirectory"], meeting.string());
    expectPhase("Recording");
    EXPECT_TRUE(workerJournalHas(meeting, "Detection resumed capture in selected source; same session clock, explicit gap"));

    const nlohmann::json stopped = ask("detect-stop Explicit leave");
    EXPECT_EQ(stopped["error"], nullptr) << stopped.dump();
    EXPECT_EQ(stopped["currentDetectionID"], nullptr);
    EXPECT_EQ(recorderEntries(meeting, "stop_requested").back()["fields"]["reason"], "detection_explicit_leave");
    expectPhase("Ready");
    // The rows come from a listing off the GUI thread that lands later.
    const nlohmann::json done = ask("reload");
    EXPECT_EQ(done["problem"], nullptr) << done.dump();
    ASSERT_EQ(done["entries"].size(), 1u);
    EXPECT_EQ(done["entries"][0]["state"], "finalized");
}

// Detection's start refuses a window the real list does not hold, and
// leaves nothing behind.
TEST_F(RecorderConsoleCapture, ADetectedMeetingWithoutItsWindowIsNotRecorded) {
    launch({"--automatic", "--trust-accessibility"});
    ask("options video applicationAudio");
    const nlohmann::json refused = ask("detect-start --window 2147483632 --bundle ffplay --title Gone");
    EXPECT_NE(refused["error"], nullptr) << refused.dump();
    EXPECT_EQ(refused["isRecording"], false);
    EXPECT_EQ(refused["activeDirectory"], nullptr);
    EXPECT_EQ(refused["currentDetectionID"], nullptr);
    EXPECT_EQ(refused["entries"].size(), 0u);
    // The reservation was released: the same meeting in a real window starts.
    const nlohmann::json started = ask("detect-start --window " + std::to_string(window->windowID()) + " --bundle ffplay --title " + window->title());
    EXPECT_EQ(started["error"], nullptr) << started.dump();
    expectPhase("Recording");
    ask("detect-stop Explicit leave");
    expectPhase("Ready");
}

// Evidence of a joined (or left) Zoom meeting shown in `window`, as the
// native observer reports it.
std::string zoomEvidence(const TestWindow& window, const std::string& signal) {
    nlohmann::json target = {{"bundleID", "ffplay"},
                             {"processID", window.processID()},
                             {"title", window.title()},
                             {"tabActive", true}};
    nlohmann::json evidence = {{"schemaVersion", 1},
                               {"channelID", "native:" + std::to_string(window.processID()) + ":w1"},
                               {"provider", "zoom"},
                               {"meetingID", "81234567890"},
                               {"signal", signal},
                               {"title", window.title()},
                               {"adapter", "zoom-ax/2.2.0"},
                               {"reason", signal == "joined" ? "In-call controls visible" : "Meeting ended"},
                               {"observedAt", json::iso8601(Date::now())},
                               {"target", target}};
    return json::compact(evidence);
}

std::vector<std::string> kindsOf(const fs::path& file) {
    std::vector<std::string> kinds;
    for (const auto& event : jsonLines(file)) {
        kinds.push_back(event.at("kind"));
    }
    return kinds;
}

bool contains(const std::vector<std::string>& kinds, const std::string& kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Automatic detection with the real coordinator: evidence of a joined Zoom
// meeting in the test window starts a recording; the user's Pause pauses
// it through the detector; the meeting's end stops it. The journal holds
// the whole road, in the day's file and in the meeting's.
TEST_F(RecorderConsoleCapture, EvidenceOfAJoinedMeetingRecordsItUntilItIsLeft) {
    TestWindow::Options options;
    options.width = 320;
    options.height = 240;
    options.frameRate = 15;
    options.titleStem = "Zoom Meeting";
    TestWindow zoom(options);
    launch({"--automatic", "--trust-accessibility"});
    ask("options video applicationAudio");
    const nlohmann::json before = ask("detection-state")["detection"];
    EXPECT_EQ(before["mode"], "automatic");
    EXPECT_EQ(before["activated"], true);
    ASSERT_EQ(before["readinessReason"], nullptr) << before.dump();

    const nlohmann::json joined = ask("detection-evidence " + zoomEvidence(zoom, "joined"));
    ASSERT_EQ(joined["detection"]["active"].is_object(), true) << joined.dump();
    const std::string occurrence = joined["detection"]["active"]["id"];
    EXPECT_EQ(joined["currentDetectionID"], occurrence) << joined.dump();
    EXPECT_EQ(joined["windowID"], zoom.windowID());
    expectPhase("Recording");
    const fs::path meeting = ask("state")["activeDirectory"].get<std::string>();
    const Meeting manifest = Archive::read(meeting);
    EXPECT_EQ(manifest.title(), zoom.title());
    ASSERT_TRUE(manifest.detection);
    EXPECT_EQ(manifest.detection->startMode, "automatic");
    EXPECT_EQ(manifest.detection->occurrenceID, occurrence);
    const nlohmann::json recording = ask("detection-state")["detection"];
    EXPECT_EQ(recording["active"]["phase"], "recording") << recording.dump();
    EXPECT_EQ(recording["active"]["captureRunning"], true);

    // The user's Pause goes to the detector, whose pause reaches the worker.
    ask("pause");
    expectPhase("Paused");
    const nlohmann::json paused = ask("detection-state");
    EXPECT_EQ(paused["isPaused"], true);
    EXPECT_EQ(paused["detection"]["active"]["phase"], "paused") << paused.dump();
    EXPECT_EQ(paused["detection"]["active"]["pause"], "manual");
    EXPECT_EQ(recorderEntries(meeting, "stop_requested").back()["fields"]["reason"], "detection_pause_manual");

    const nlohmann::json left = ask("detection-evidence " + zoomEvidence(zoom, "left"));
    EXPECT_EQ(left["detection"]["active"], nullptr) << left.dump();
    EXPECT_EQ(left["isRecording"], false);
    EXPECT_EQ(left["currentDetectionID"], nullptr);
    // The rows come from a listing off the GUI thread that lands later.
    const nlohmann::json listed = ask("reload");
    ASSERT_EQ(listed["entries"].size(), 1u);
    EXPECT_EQ(listed["entries"][0]["state"], "finalized");

    // The export runs after every write queued before it.
    const fs::path report = folder.path() / "Mirvak-diagnostics.json";
    EXPECT_EQ(ask("detection-export " + report.string())["error"], nullptr);
    const nlohmann::json exported = json::parse(readFile(report));
    EXPECT_EQ(exported["redacted"], true);
    EXPECT_EQ(readFile(report).find("Zoom Meeting"), std::string::npos); // titles stay out

    const fs::path journal = Archive::supportRoot(library()) / "Detection" / "Journal";
    std::vector<fs::path> days;
    for (const auto& entry : fs::directory_iterator(journal)) {
        days.push_back(entry.path());
    }
    ASSERT_EQ(days.size(), 1u);
    const auto daily = kindsOf(days[0]);
    for (const char* kind : {"startup", "configuration", "observation", "starting", "capture_requested",
                             "capture_started", "manual_pause", "capture_paused", "stopping", "finalized"}) {
        EXPECT_TRUE(contains(daily, kind)) << kind;
    }
    const auto meetingKinds = kindsOf(meeting / "detection-events.jsonl");
    for (const char* kind : {"capture_requested", "capture_started", "manual_pause", "capture_paused", "stopping"}) {
        EXPECT_TRUE(contains(meetingKinds, kind)) << kind;
    }
    EXPECT_FALSE(contains(meetingKinds, "startup"));
    EXPECT_EQ(exported["events"].size(), daily.size());
}

// The setup's check before a manual start looks at the real windows: a
// listed window is stored with the trimmed title, a closed one is refused.
TEST_F(RecorderConsoleCapture, TheWindowCheckFollowsTheDesktop) {
    launch();
    ask("options video applicationAudio");
    const nlohmann::json verified = ask("verify-window " + std::to_string(window->windowID()) + " Design review");
    EXPECT_EQ(verified["error"], nullptr) << verified.dump();
    EXPECT_EQ(verified["windowID"], window->windowID());
    EXPECT_EQ(verified["title"], "Design review");

    const std::uint32_t closed = window->windowID();
    window->close();
    const nlohmann::json refused = ask("verify-window " + std::to_string(closed) + " Design review");
    EXPECT_EQ(refused["error"], "That window is no longer available. Refresh windows and choose another.");
    // A refresh forgets the vanished window.
    EXPECT_EQ(ask("windows")["windowID"], nullptr);
}

// A second microphone, loaded for this test only, chosen mid-recording: the
// running worker switches to it and the choice is stored.
class SecondMicrophone : public RecorderConsoleCapture {
protected:
    void SetUp() override {
        RecorderConsoleCapture::SetUp();
        ChildProcess::Options load;
        load.executable = "pactl";
        load.arguments = {"load-module", "module-remap-source", "master=mic_feed.monitor", "source_name=test_mic2",
                          "source_properties=device.description=Second-Test-Microphone"};
        const auto loaded = ChildProcess::run(load);
        ASSERT_TRUE(loaded.status.succeeded()) << loaded.standardError;
        module = loaded.standardOutput;
        while (!module.empty() && (module.back() == '\n' || module.back() == ' ')) {
            module.pop_back();
        }
    }
    void TearDown() override {
        RecorderConsoleCapture::TearDown();
        if (!module.empty()) {
            ChildProcess::Options unload;
            unload.executable = "pactl";
            unload.arguments = {"unload-module", module};
            ChildProcess::run(unload);
        }
    }
    std::string module;
};

TEST_F(SecondMicrophone, SwitchingMidRecordingTellsTheWorkerAndStoresTheChoice) {
    launch();
    const nlohmann::json sources = ask("windows");
    const auto& microphones = sources["microphones"];
    ASSERT_NE(std::find_if(microphones.begin(), microphones.end(),
                           [](const nlohmann::json& each) { return each["id"] == "test_mic2"; }),
              microphones.end())
        << sources.dump();
    const nlohmann::json started =
        ask("start --window " + std::to_string(window->windowID()) + " --title Mic switch --options video microphone");
    ASSERT_EQ(started["problem"], nullptr) << started.dump();
    expectPhase("Recording");
    const fs::path meeting = ask("state")["activeDirectory"].get<std::string>();

    const nlohmann::json switched = ask("mic test_mic2");
    EXPECT_EQ(switched["problem"], nullptr) << switched.dump();
    EXPECT_EQ(switched["currentMicrophone"], "test_mic2");
    EXPECT_EQ(switched["selectedMics"], nlohmann::json::array({"test_mic2"}));
    EXPECT_TRUE(workerJournalHas(meeting, "microphone_selected")) << readFile(meeting / "events.jsonl");
    EXPECT_NE(readFile(meeting / "events.jsonl").find("test_mic2"), std::string::npos);

    const nlohmann::json unknown = ask("mic mirvak-no-such-source");
    ASSERT_NE(unknown["problem"], nullptr);
    EXPECT_EQ(unknown["problem"]["title"], "Microphone Unavailable");
    EXPECT_EQ(unknown["selectedMics"], nlohmann::json::array({"test_mic2"}));

    ask("stop");
    expectPhase("Ready");
    const auto settings = json::parse(readFile(Archive::supportRoot(library()) / "defaults.json"));
    EXPECT_EQ(settings["capture.approvedMics"], nlohmann::json::array({"test_mic2"}));
}

// The setup's test: a real recording of the chosen window that stops itself
// after ten seconds with its own reason.
TEST_F(RecorderConsoleCapture, TheSetupTestRecordsTheWindowAndStopsItself) {
    launch();
    ask("options video applicationAudio");
    const nlohmann::json started = ask("setup-test " + std::to_string(window->windowID()));
    EXPECT_EQ(started["problem"], nullptr) << started.dump();
    EXPECT_EQ(started["isSetupTest"], true) << started.dump();
    EXPECT_EQ(started["title"], "");
    ASSERT_TRUE(started["activeDirectory"].is_string());
    const fs::path meeting = started["activeDirectory"].get<std::string>();
    EXPECT_EQ(started["lastSetupTestID"], Archive::read(meeting).id());
    expectPhase("Recording");
    expectPhase("Ready", 60);
    // The rows come from a listing off the GUI thread that lands later.
    const nlohmann::json done = ask("reload");
    EXPECT_EQ(done["isSetupTest"], false);
    EXPECT_EQ(recorderEntries(meeting, "stop_requested").back()["fields"]["reason"], "setup_test_complete");
    ASSERT_EQ(done["entries"].size(), 1u);
    EXPECT_EQ(done["entries"][0]["title"], "Setup test");
    EXPECT_EQ(done["entries"][0]["state"], "finalized");
}

} // namespace
} // namespace mirvak::test
