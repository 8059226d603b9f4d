#include "MirvakCore/detection/MeetingDetector.h"

#include "tests/MirvakCore/detection/DetectorScenarios.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using namespace mirvak::test;
using S = MeetingSignal;

// One step of a scenario and the lines it must produce (journal entries
// first, then actions; see `drain`).
struct Step {
    Operation operation;
    std::vector<std::string> output;
};

// Columns: name, preferences, steps, phase of the occurrence at the end
// ("none" without one).
struct Scenario {
    const char* name;
    DetectionPreferences preferences;
    std::vector<Step> steps;
    const char* finalPhase;
};

const std::string starting = "E starting | Confirmed joined meeting";
const std::string captureStarted = "E capture_started | Capture worker acknowledged recording";
const std::string ending = "E ending | Joined evidence lost; grace interval started";
const std::string finalized = "E finalized | Capture worker finished; archive status describes any missing media";
const std::string reconnected = "E reconnected | Joined signal returned within grace; same occurrence";
const std::string windowHidden =
    "E window_hidden | Meeting tab in background; capture paused until it is selected again";
const std::string windowReturned = "E window_returned | Meeting tab active again; resume same archive";
const std::string continuity = "E native_window_continuity | In-call controls unavailable; preserving the "
                               "established Zoom recording while the same window remains present";
const std::string controlsReturned =
    "E native_controls_returned | In-call controls visible again in the same recording";

std::string observed(MeetingSignal signal) {
    return "E observation | " + std::string(toString(signal));
}
std::string stopping(const std::string& reason) {
    return "E stopping | " + reason;
}
std::string stopAction(const std::string& reason) {
    return "A stop | " + reason;
}

const std::string graceLost = MeetingDetector::graceExpiredReason;
const std::string explicitLeave = MeetingDetector::explicitLeaveReason;
const std::string newMeeting = MeetingDetector::newMeetingReason;
const std::string userStopReason = MeetingDetector::userStopReason;

DetectionPreferences withMode(DetectionMode mode) {
    DetectionPreferences preferences = automaticPreferences();
    preferences.mode = mode;
    return preferences;
}

DetectionPreferences withoutMeet() {
    DetectionPreferences preferences = automaticPreferences();
    preferences.enabledProviders = {MeetingProvider::zoom, MeetingProvider::teams};
    return preferences;
}

std::vector<Scenario> scenarios() {
    const auto a = [](S signal, bool active = true, std::int64_t window = 1) {
        return meetTab("browser:chrome:p:1", "abc-defg-hij", signal, active, window);
    };
    const auto b = [](S signal, bool active = true, std::int64_t window = 2) {
        return meetTab("browser:chrome:p:2", "abc-defg-hij", signal, active, window);
    };
    const auto other = [](S signal, bool active = true) {
        return meetTab("browser:chrome:p:3", "xyz-uvwx-rst", signal, active, 3);
    };
    const std::string startA = "A start browser:chrome:p:1";
    return {
        {"joined active tab starts once",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}}, {tick(1), {}}},
         "starting"},
        {"background tab or candidate starts nothing",
         automaticPreferences(),
         {{observe(a(S::joined, false), 0), {observed(S::joined)}},
          {observe(other(S::candidate), 0), {observed(S::candidate)}},
          {tick(5), {}}},
         "none"},
        {"monitor mode holds evidence but never starts",
         withMode(DetectionMode::monitor),
         {{observe(a(S::joined), 0), {observed(S::joined)}}, {tick(1), {}}},
         "none"},
        {"off mode takes nothing",
         withMode(DetectionMode::off),
         {{observe(a(S::joined), 0), {}}},
         "none"},
        {"disabled provider takes nothing", withoutMeet(), {{observe(a(S::joined), 0), {}}}, "none"},
        {"evidence of age 70 is dropped, 69.9 taken, negative counts as 0",
         automaticPreferences(),
         {{observe(a(S::joined), 100, 70), {}},
          {observe(a(S::joined), 100, 69.9), {observed(S::joined), starting, startA}},
          {observe(b(S::joined), 100, -5), {observed(S::joined)}}},
         "starting"},
        {"evidence older than the channel's newest is dropped",
         automaticPreferences(),
         {{observe(a(S::candidate), 100, 0), {observed(S::candidate)}},
          {observe(a(S::joined), 101, 5), {}},
          {tick(102), {}}},
         "none"},
        {"identical browser observations journal once",
         withMode(DetectionMode::monitor),
         {{observe(a(S::candidate), 0), {observed(S::candidate)}}, {observe(a(S::candidate), 40), {}}},
         "none"},
        {"unchanged native scan journals again after 30 s",
         withMode(DetectionMode::monitor),
         {{observe(zoomWindow(S::candidate), 0), {observed(S::candidate)}},
          {observe(zoomWindow(S::candidate), 29), {}},
          {observe(zoomWindow(S::candidate), 30), {observed(S::candidate)}},
          {observe([] {
               MeetingEvidence e = zoomWindow(S::candidate);
               e.nativeDiagnostics->scanDurationMilliseconds = 400;
               return e;
           }(),
                   31),
           {}}},
         "none"},
        {"of two joined meetings the one joined earlier starts",
         withMode(DetectionMode::monitor),
         {{observe(other(S::joined), 10), {observed(S::joined)}},
          {observe(a(S::joined), 20, 15), {observed(S::joined)}},
          {configure(automaticPreferences(), 21), {starting, startA}}},
         "starting"},
        {"not allowed or busy blocks starts until lifted",
         automaticPreferences(),
         {{allowRecording(false, 0), {}},
          {observe(a(S::joined), 1), {observed(S::joined)}},
          {manualBusy(true, 2), {}},
          {allowRecording(true, 3), {}},
          {manualBusy(false, 4), {starting, startA}}},
         "starting"},
        {"grace: lost at 71, stop at 161",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {tick(70), {}},
          {tick(71), {ending}},
          {tick(72), {}},
          {tick(160), {}},
          {tick(161), {stopping(graceLost), stopAction(graceLost)}},
          {tick(162), {}},
          {observe(a(S::joined), 163), {}}, // unchanged, so not journaled again
          {stopped(164), {finalized, starting, startA}}},
         "starting"},
        {"grace of 60 counts from when the loss is noticed",
         automaticPreferences(30),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {tick(80), {ending}},
          {tick(139), {}},
          {tick(140), {stopping(graceLost), stopAction(graceLost)}}},
         "ending"},
        {"joined evidence returning within grace reconnects",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {tick(71), {ending}},
          {observe(a(S::joined), 100), {reconnected}},
          {tick(161), {}}},
         "recording"},
        {"reconnect after a failed start leaves the occurrence degraded",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {failed("No window to capture", 1), {"E capture_failed | No window to capture"}},
          {tick(71), {ending}},
          {observe(a(S::joined), 100), {reconnected}}},
         "degraded"},
        {"reconnect before the capture came up goes back to starting",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {tick(71), {ending}},
          {observe(a(S::joined), 100), {reconnected}}},
         "starting"},
        {"reconnect of a paused capture stays paused",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(a(S::joined, false), 2), {observed(S::joined), windowHidden, "A pause hiddenWindow"}},
          {paused(3), {"E capture_paused | hiddenWindow"}},
          {tick(73), {ending}},
          {observe(a(S::joined, false), 100), {reconnected}}},
         "paused"},
        {"capture coming up while stopping keeps the stop",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {userStop(1), {stopping(userStopReason), stopAction(userStopReason)}},
          {started(2), {captureStarted}},
          {userPause(3), {}},
          {paused(4), {"E capture_paused | paused"}},
          {observe(a(S::joined, false, 5), 5), {observed(S::joined)}}},
         "ending"},
        {"a returning tab waits while recording is not allowed",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(a(S::joined, false), 2), {observed(S::joined), windowHidden, "A pause hiddenWindow"}},
          {paused(3), {"E capture_paused | hiddenWindow"}},
          {allowRecording(false, 4), {}},
          {observe(a(S::joined), 5), {observed(S::joined)}},
          {allowRecording(true, 6), {windowReturned, "A resume browser:chrome:p:1"}}},
         "recovering"},
        {"explicit leave stops at once",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(a(S::left), 5), {observed(S::left), stopping(explicitLeave), stopAction(explicitLeave)}},
          {observe(a(S::joined), 6), {observed(S::joined)}},
          {stopped(7), {finalized, starting, startA}}},
         "starting"},
        {"leave of one tab while another window stays joined does not stop",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(b(S::joined, false), 2), {observed(S::joined)}},
          {observe(a(S::left), 5), {observed(S::left), windowHidden, "A pause hiddenWindow"}}},
         "paused"},
        {"leave while the same window reports joined on another channel still stops",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(b(S::joined, true, 1), 2), {observed(S::joined)}},
          {observe(a(S::left), 5), {observed(S::left), stopping(explicitLeave), stopAction(explicitLeave)}}},
         "ending"},
        {"new meeting in the same tab stops; on another tab it does not",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(other(S::joined), 2), {observed(S::joined)}},
          {observe(meetTab("browser:chrome:p:1", "new-meet-ing", S::joined), 3),
           {observed(S::joined), stopping(newMeeting), stopAction(newMeeting)}},
          {stopped(4), {finalized, "E starting | Confirmed joined meeting", "A start browser:chrome:p:3"}}},
         "starting"},
        {"user stop suppresses until the meeting is left",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {userStop(2), {stopping(userStopReason), stopAction(userStopReason)}},
          {userStop(3), {}},
          {stopped(4), {finalized}},
          {tick(5), {}},
          {observe(a(S::left), 6), {observed(S::left)}},
          {observe(a(S::joined), 7), {observed(S::joined), starting, startA}}},
         "starting"},
        {"user stop, then the meeting is allowed again",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {userStop(2), {stopping(userStopReason), stopAction(userStopReason)}},
          {stopped(4), {finalized}},
          {allowMeeting("meet:abc-defg-hij", 5), {starting, startA}}},
         "starting"},
        {"background tab pauses, stays paused, resumes when selected",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(a(S::joined, false), 10), {observed(S::joined), windowHidden, "A pause hiddenWindow"}},
          {paused(11), {"E capture_paused | hiddenWindow"}},
          {observe(a(S::joined, false), 60), {}},
          {tick(120), {}},
          {observe(a(S::joined, false), 125), {}},
          {tick(190), {}},
          {observe(a(S::joined, false), 250), {}},
          {tick(311), {}},
          {observe(a(S::joined), 312), {observed(S::joined), windowReturned, "A resume browser:chrome:p:1"}},
          {started(313), {captureStarted}}},
         "recording"},
        {"background tab noticed before the capture comes up",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {observe(a(S::joined, false), 1), {observed(S::joined)}},
          {started(2), {captureStarted, windowHidden, "A pause hiddenWindow"}}},
         "paused"},
        {"meeting moved to another window is retargeted",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {observe(a(S::joined, true, 4), 5),
           {observed(S::joined), "E window_changed | Meeting moved to another capture window", "A pause retarget"}},
          {paused(6), {"E capture_paused | retarget", "A resume browser:chrome:p:1"}},
          {started(7), {captureStarted}}},
         "recording"},
        {"native window carries the call while controls are unavailable",
         automaticPreferences(),
         {{observe(zoomWindow(S::joined), 0), {observed(S::joined), starting, "A start native:4321:88"}},
          {started(1), {captureStarted}},
          {observe(zoomWindow(S::unavailable), 40), {observed(S::unavailable), continuity}},
          {observe(zoomWindow(S::unavailable), 69), {}},
          {observe(zoomWindow(S::unavailable), 70), {observed(S::unavailable)}},
          {tick(100), {}},
          {tick(139), {}},
          {observe(zoomWindow(S::joined), 140), {observed(S::joined), controlsReturned}}},
         "recording"},
        {"native continuity needs a running capture",
         automaticPreferences(),
         {{observe(zoomWindow(S::joined), 0), {observed(S::joined), starting, "A start native:4321:88"}},
          {observe(zoomWindow(S::unavailable), 30), {observed(S::unavailable), ending}}},
         "ending"},
        {"native continuity ends when the title changes",
         automaticPreferences(),
         {{observe(zoomWindow(S::joined), 0), {observed(S::joined), starting, "A start native:4321:88"}},
          {started(1), {captureStarted}},
          {observe(zoomWindow(S::candidate), 10), {observed(S::candidate), continuity}},
          {observe(zoomWindow(S::candidate, "Zoom Workplace"), 20), {observed(S::candidate), ending}}},
         "ending"},
        {"user pause before the capture comes up is applied when it does",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {userPause(1), {"E manual_pause | User paused; joined signals cannot resume capture"}},
          {started(2), {captureStarted, "A pause manual"}},
          {paused(3), {"E capture_paused | manual"}},
          {tick(4), {}},
          {userResume(5), {"E manual_resume | User resumed capture", "A resume browser:chrome:p:1"}},
          {started(6), {captureStarted}}},
         "recording"},
        {"user resume with the tab in the background waits for the tab",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {userPause(2), {"E manual_pause | User paused; joined signals cannot resume capture", "A pause manual"}},
          {paused(3), {"E capture_paused | manual"}},
          {observe(a(S::joined, false), 4), {observed(S::joined)}},
          {allowRecording(false, 5), {}},
          {userResume(6), {}},
          {allowRecording(true, 7), {}},
          {userResume(8), {}},
          {observe(a(S::joined), 9), {observed(S::joined), windowReturned, "A resume browser:chrome:p:1"}}},
         "recovering"},
        {"failed capture blocks until a retry",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {failed("No window to capture", 1), {"E capture_failed | No window to capture"}},
          {tick(2), {}},
          {observe(a(S::joined, false), 3), {observed(S::joined)}},
          {retry(4), {}},
          {observe(a(S::joined), 5), {observed(S::joined)}},
          {retry(6), {"E retry | User requested capture retry", startA}},
          {retry(7), {}}},
         "starting"},
        {"failure while stopping ends the occurrence",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {userStop(2), {stopping(userStopReason), stopAction(userStopReason)}},
          {failed("Worker crashed", 3), {finalized}}},
         "none"},
        {"reports for another occurrence are ignored",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {startedFor("id2", 1), {}},
          {startedFor("other", 1), {}}},
         "starting"},
        {"health sets degraded without a journal entry",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {health("Microphone silent", 2), {}}},
         "degraded"},
        {"health during grace changes nothing",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {tick(71), {ending}},
          {health("Microphone silent", 72), {}}},
         "ending"},
        {"leaving automatic mode releases the capture to the user",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {configure(withMode(DetectionMode::monitor), 2),
           {"E manual_control | Automatic control disabled; existing capture remains under user control",
            "A release"}},
          {configure(automaticPreferences(), 3), {}},
          {manualBusy(false, 4), {starting, startA}}},
         "starting"},
        {"disabling the occurrence's provider releases it",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {configure(withoutMeet(), 1),
           {"E manual_control | Automatic control disabled; existing capture remains under user control",
            "A release"}},
          {tick(2), {}}},
         "none"},
        {"off forgets evidence and suppressions",
         automaticPreferences(),
         {{observe(a(S::joined), 0), {observed(S::joined), starting, startA}},
          {started(1), {captureStarted}},
          {userStop(2), {stopping(userStopReason), stopAction(userStopReason)}},
          {stopped(3), {finalized}},
          {configure(withMode(DetectionMode::off), 4), {}},
          {configure(automaticPreferences(), 5), {}},
          {observe(a(S::joined), 6), {observed(S::joined), starting, startA}}},
         "starting"},
    };
}

std::string phaseOf(const MeetingDetector& detector) {
    return detector.active() ? std::string(toString(detector.active()->phase)) : "none";
}

TEST(MeetingDetector, Scenarios) {
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        MeetingDetector detector = makeDetector(scenario.preferences);
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(step.operation.label);
            step.operation.run(detector);
            EXPECT_EQ(drain(detector), step.output);
        }
        EXPECT_EQ(phaseOf(detector), scenario.finalPhase);
    }
}

} // namespace
} // namespace mirvak
