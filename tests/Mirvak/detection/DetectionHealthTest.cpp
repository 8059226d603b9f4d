// The health check, the status summary, the recording decision and the
// setup actions of the detection coordinator, with injected permissions,
// a private configuration folder for the bridges and a scripted clock.
#include "tests/Mirvak/detection/DetectionFixture.h"

#include "Mirvak/detection/AccessibilityMeetingObserver.h"

#include "MirvakCore/detection/NativeHostInstaller.h"
#include "MirvakCore/platform/Error.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include <sys/stat.h>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The expected texts are written out here and compared whole, so a change of wording in the
// coordinator fails these tests until both agree.
constexpr const char* offIssue = "Meeting detection is off. Enable monitoring or automatic recording.";
constexpr const char* monitorIssue =
    "Monitor only is enabled. Meetings will be shown but will not record automatically.";
constexpr const char* providersIssue = "All meeting providers are disabled.";
constexpr const char* accessibilityIssue =
    "Grant Accessibility access for confirmed Zoom, Teams and Google Meet detection.";
constexpr const char* screenIssue = "Prepare Screen & System Audio Recording access before recording.";
constexpr const char* bridgeIssue = "Optional: install the browser bridge and load the extension for Meet speaker "
                                    "tags and background-tab signals.";
// The three browser states differ on purpose: evidence never received, evidence received but too
// old, and recent evidence.
constexpr const char* noEvidence =
    "Extension optional · no extension evidence received; Google Meet is recognized through Accessibility";
constexpr const char* staleEvidence =
    "No recent extension evidence · Google Meet is still recognized through Accessibility";
constexpr const char* connected = "Connected · recent meeting evidence";

class DetectionHealthTest : public DetectionFixture {
protected:
    // An executable the bridge's launcher can name.
    fs::path makeExecutable() {
        // The path is the same on each call and the file is simply rewritten, so a test may
        // install several bridges in a row. The stream is a temporary that closes at the end of
        // its statement, before the permissions are set.
        const fs::path executable = folder.path() / "bin" / "Mirvak";
        fs::create_directories(executable.parent_path());
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        return executable;
    }

    void installBridgeFiles(const std::string& browser) {
        // Writes the bridge through the installer and not through the coordinator, which therefore
        // learns of it only at its next health check.
        NativeHostInstaller::install(browser, makeExecutable(), configHome, dataHome,
                                     {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"});
    }

    static DetectionPreferences preferences(DetectionMode mode) {
        DetectionPreferences result;
        result.mode = mode;
        return result;
    }
};

// `bridges` names the browsers whose bridge is installed before the check, and `health` is the
// whole detail text of the health event that the check records.
struct IssueCase {
    std::string name;
    DetectionPreferences preferences;
    bool trusted;
    bool screenCapture;
    std::vector<std::string> bridges;
    std::vector<std::string> issues;
    std::string health;
};

// The issues come in a fixed order: the mode, then accessibility, screen capture and the bridge.
// Turning browser detection off removes the bridge issue even with no bridge installed, and one
// installed bridge is enough to answer it.
TEST_F(DetectionHealthTest, SetupIssuesFollowTheModeThePermissionsAndTheBridges) {
    DetectionPreferences off;
    DetectionPreferences monitorBrowserOff;
    monitorBrowserOff.mode = DetectionMode::monitor;
    monitorBrowserOff.browserDetection = false;
    DetectionPreferences automatic;
    automatic.mode = DetectionMode::automatic;
    // Starts as a copy of the automatic preferences. With no provider and neither kind of
    // detection there is nothing to watch, so the missing accessibility access raises no issue,
    // although the health text still reports accessibility=false.
    DetectionPreferences nothingWatched = automatic;
    nothingWatched.enabledProviders.clear();
    nothingWatched.nativeDetection = false;
    nothingWatched.browserDetection = false;
    const std::vector<IssueCase> cases = {
        {"off with every switch on", off, false, false, {}, {offIssue, accessibilityIssue, screenIssue, bridgeIssue}, "mode=off; accessibility=false; screenCapture=false; bridges=; browserEvidenceFresh=false"},
        {"monitor without browsers", monitorBrowserOff, true, true, {}, {monitorIssue}, "mode=monitor; accessibility=true; screenCapture=true; bridges=; browserEvidenceFresh=false"},
        {"automatic with a chrome bridge", automatic, true, true, {"chrome"}, {}, "mode=automatic; accessibility=true; screenCapture=true; bridges=chrome; browserEvidenceFresh=false"},
        {"two bridges are listed sorted", automatic, true, true, {"edge", "brave"}, {}, "mode=automatic; accessibility=true; screenCapture=true; bridges=brave,edge; browserEvidenceFresh=false"},
        {"nothing watched asks for no accessibility", nothingWatched, false, true, {}, {providersIssue}, "mode=automatic; accessibility=false; screenCapture=true; bridges=; browserEvidenceFresh=false"},
    };
    for (const IssueCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Bridges live on disk and would carry over from row to row: without this the row with
        // edge and brave would also list chrome. Removing a folder that does not exist is no
        // error.
        fs::remove_all(configHome);
        for (const std::string& browser : row.bridges) {
            installBridgeFiles(browser);
        }
        trusted = row.trusted;
        screenCapture = row.screenCapture;
        make(row.preferences);
        coordinator->refreshHealth();
        EXPECT_EQ(coordinator->setupIssues(), row.issues);
        // back() on an empty vector is undefined, so the test stops here if no health event was
        // recorded.
        ASSERT_FALSE(details("health").empty());
        EXPECT_EQ(details("health").back(), row.health);
    }
}

// Columns: name, mode, accessibility trusted, the native observer's
// status, the issues expected, and whether the bus change was told.
struct SilentBusCase {
    std::string name;
    DetectionMode mode;
    bool trusted;
    std::string status;
    std::vector<std::string> issues;
    bool told;
};

// While the accessibility bus does not answer, no access can be granted:
// the health leads with the bus and asks for no access; once it answers
// the usual issues come back. The recorder is told each time it changes.
TEST_F(DetectionHealthTest, ASilentAccessibilityBusLeadsTheIssuesInsteadOfAskingForAccess) {
    const std::vector<SilentBusCase> cases = {
        {"untrusted, bus silent", DetectionMode::monitor, false, AccessibilityMeetingObserver::silentBusStatus, {DetectionCoordinator::silentBusIssue, monitorIssue, bridgeIssue}, true},
        {"trusted, bus silent", DetectionMode::automatic, true, AccessibilityMeetingObserver::silentBusStatus, {DetectionCoordinator::silentBusIssue, bridgeIssue}, true},
        {"untrusted, bus answers", DetectionMode::monitor, false, "Observing 1 application for meeting windows", {monitorIssue, accessibilityIssue, bridgeIssue}, false},
    };
    for (const SilentBusCase& row : cases) {
        SCOPED_TRACE(row.name);
        trusted = row.trusted;
        make(preferences(row.mode));
        // Counts for one row only. The callback holds it by reference, and the coordinator is
        // stopped before the row ends.
        int told = 0;
        coordinator->accessibilityBusChanged = [&] { ++told; };
        coordinator->start();
        // The callback is filled in when the coordinator asks for its native observer. Calling an
        // empty one would throw instead of giving a readable failure.
        ASSERT_TRUE(observers.native.status);
        observers.native.status(row.status);
        // A reported status may take effect only once queued calls have run, so the test serves
        // events until it shows up.
        ASSERT_TRUE(serveUntil([&] { return coordinator->nativeStatus() == row.status; }));
        EXPECT_EQ(coordinator->accessibilityBusSilent(), row.told);
        EXPECT_EQ(coordinator->setupIssues(), row.issues);
        // The third row starts with a bus that answers, so nothing changes and the callback stays
        // silent.
        EXPECT_EQ(told, row.told ? 1 : 0);

        // The bus answers again.
        observers.native.status("Observing 1 application for meeting windows");
        ASSERT_TRUE(serveUntil([&] { return !coordinator->accessibilityBusSilent(); }));
        // Derives the list expected after recovery from the row's own. In the first row the bus
        // issue is erased, leaving the monitor and bridge issues, and the accessibility issue goes
        // between them at index 1. The second row is trusted and keeps only the bridge issue; the
        // third is unchanged.
        std::vector<std::string> usual = row.issues;
        if (row.told) {
            usual.erase(usual.begin());
            if (!row.trusted) {
                usual.insert(usual.begin() + 1, accessibilityIssue);
            }
        }
        EXPECT_EQ(coordinator->setupIssues(), usual);
        // One call for the bus falling silent and one for its return make two.
        EXPECT_EQ(told, row.told ? 2 : 0);
        coordinator->stop();
    }
}

TEST_F(DetectionHealthTest, AChromiumBridgeIsASetupBridge) {
    // The setup offers Chromium beside Chrome, Edge and Brave: its bridge
    // answers the bridge issue.
    make(preferences(DetectionMode::automatic));
    coordinator->refreshHealth();
    // Without a bridge this is the only issue, so the empty list after the next check can be put
    // down to the chromium bridge alone.
    EXPECT_EQ(coordinator->setupIssues(), std::vector<std::string>{bridgeIssue});
    installBridgeFiles("chromium");
    coordinator->refreshHealth();
    EXPECT_TRUE(coordinator->setupIssues().empty());
}

struct StatusCase {
    std::string name;
    DetectionMode mode;
    // A reason here also marks recording as not ready; without one the coordinator's readiness is
    // left as it was built.
    std::optional<std::string> readiness;
    bool candidate;
    std::string text;
};

// A readiness reason comes before the mode, since the first row shows it even with detection off.
// The other rows pair each mode with and without a candidate.
TEST_F(DetectionHealthTest, TheStatusTextSaysWhatTheDetectorDoesWithoutAnOccurrence) {
    const std::vector<StatusCase> cases = {
        {"readiness reason while off", DetectionMode::off, "Finish setup first", false, "Finish setup first"},
        {"off", DetectionMode::off, std::nullopt, false, "Detection off"},
        {"monitor, nothing seen", DetectionMode::monitor, std::nullopt, false, "Monitoring meetings"},
        {"automatic, nothing seen", DetectionMode::automatic, std::nullopt, false, "Waiting for a joined meeting"},
        {"monitor with a candidate", DetectionMode::monitor, std::nullopt, true, "Meeting detected · monitor only"},
        {"automatic with a candidate", DetectionMode::automatic, std::nullopt, true, "Meeting candidates"},
    };
    for (const StatusCase& row : cases) {
        SCOPED_TRACE(row.name);
        make(preferences(row.mode));
        if (row.readiness) {
            coordinator->setRecordingReadiness(false, *row.readiness);
        }
        if (row.candidate) {
            coordinator->receive(meetTab(MeetingSignal::candidate, wallClock), 0);
            // Makes sure the evidence was accepted as a candidate; otherwise the row would be
            // testing the text for nothing seen.
            ASSERT_FALSE(coordinator->candidates().empty());
        }
        EXPECT_EQ(coordinator->statusText(), row.text);
    }
}

// A coordinator whose active occurrence the test sets.
class ScriptedOccurrence : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    // The occurrence exists only in this subclass, so statusText() can show it only by going
    // through this virtual call.
    const std::optional<DetectionOccurrence>& active() const override { return occurrence; }
    std::optional<DetectionOccurrence> occurrence;
};

TEST_F(DetectionHealthTest, AnActiveOccurrenceShowsItsProviderAndPhaseEvenWithAReadinessReason) {
    // Built by hand because make() creates a plain DetectionCoordinator. It uses the same
    // recorder, services and journal queue as the others.
    auto scripted = std::make_shared<ScriptedOccurrence>(
        preferences(DetectionMode::automatic), std::make_shared<DetectionJournal>(journalRoot(), journalQueue),
        recorder, services());
    // Zoom evidence with its provider replaced: the window title still says Zoom, so the expected
    // "Microsoft Teams" can come only from the provider.
    MeetingEvidence teams = zoomWindow(MeetingSignal::joined, wallClock);
    teams.provider = MeetingProvider::teams;
    scripted->occurrence = DetectionOccurrence("ID-9", teams, DetectionPhase::recovering);
    // With no occurrence this reason would be the whole status text; here the active occurrence
    // takes precedence over it.
    scripted->setRecordingReadiness(false, "Finish setup first");
    EXPECT_EQ(scripted->statusText(), "Microsoft Teams · Recovering");
}

TEST_F(DetectionHealthTest, BrowserEvidenceTurnsStaleAtSeventySecondsAndFreshAgainAtOnce) {
    // Pins the boundary from both sides: at 69 seconds the evidence is still fresh, at exactly 70
    // it is stale. The wall clock stands still meanwhile, so the age is measured on `clock`.
    make(preferences(DetectionMode::monitor));
    coordinator->start();
    EXPECT_EQ(coordinator->browserStatus(), noEvidence);
    coordinator->receive(meetTab(MeetingSignal::candidate, wallClock), 0);
    EXPECT_EQ(coordinator->browserStatus(), connected);

    clock += 69;
    coordinator->refreshHealth();
    EXPECT_EQ(coordinator->browserStatus(), connected);
    EXPECT_NE(details("health").back().find("browserEvidenceFresh=true"), std::string::npos);

    clock += 1;
    coordinator->refreshHealth();
    EXPECT_EQ(coordinator->browserStatus(), staleEvidence);
    EXPECT_NE(details("health").back().find("browserEvidenceFresh=false"), std::string::npos);

    // The wall clock catches up with the 70 seconds that `clock` has moved, so the new evidence
    // carries a current date. Its arrival alone restores the status, with no health check in
    // between.
    wallClock = Date{wallClock.secondsSince1970 + 70};
    coordinator->receive(meetTab(MeetingSignal::candidate, wallClock), 0);
    EXPECT_EQ(coordinator->browserStatus(), connected);
}

TEST_F(DetectionHealthTest, ABridgeErrorSurvivesHealthChecksUntilBrowserDetectionIsSwitchedOff) {
    make(preferences(DetectionMode::automatic));
    coordinator->start();
    // Plays the part of the browser observer reporting a failure; the status puts "Bridge error: "
    // before the text it is given.
    observers.browser.failure("Inbox is unreadable");
    ASSERT_TRUE(serveUntil([&] { return coordinator->browserStatus() == "Bridge error: Inbox is unreadable"; }));
    // Well past the 70 seconds after which evidence turns stale, so this shows that the stale text
    // does not replace an error.
    clock += 200;
    coordinator->refreshHealth();
    EXPECT_EQ(coordinator->browserStatus(), "Bridge error: Inbox is unreadable");

    // Changes a copy of the current preferences, so that browser detection is the only setting
    // that differs in the update.
    DetectionPreferences browserOff = coordinator->preferences();
    browserOff.browserDetection = false;
    coordinator->updatePreferences(browserOff);
    EXPECT_EQ(coordinator->browserStatus(), "Browser detection disabled");
    coordinator->refreshHealth();
    EXPECT_EQ(coordinator->browserStatus(), "Browser detection disabled");
    // Looks only for the bridge issue, so other issues in the list do not affect the result.
    for (const std::string& issue : coordinator->setupIssues()) {
        EXPECT_NE(issue, bridgeIssue);
    }
}

TEST_F(DetectionHealthTest, ACoordinatorWithoutAnObserverMakerIsNotBuilt) {
    // name: the maker left out, which the error must name.
    struct Row {
        const char* name;
        std::function<void(DetectionCoordinator::Services&)> leaveOut;
    };
    const std::vector<Row> rows{
        {"makeBrowserObserver", [](auto& services) { services.makeBrowserObserver = nullptr; }},
        {"makeNativeObserver", [](auto& services) { services.makeNativeObserver = nullptr; }},
        {"makePossibleCallObserver", [](auto& services) { services.makePossibleCallObserver = nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The local variable has the same name as the fixture's method, hence the explicit `this`.
        // Each row gets a complete set of services and then loses one maker.
        DetectionCoordinator::Services services = this->services();
        row.leaveOut(services);
        try {
            DetectionCoordinator(preferences(DetectionMode::automatic),
                                 std::make_shared<DetectionJournal>(journalRoot(), journalQueue), recorder,
                                 std::move(services));
            // Reached only if the constructor accepts the incomplete services. An exception of
            // another type is not caught below and fails the test as well.
            ADD_FAILURE() << "built without " << row.name;
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(row.name));
        }
    }
}

TEST_F(DetectionHealthTest, InstallingABridgeWritesTheManifestAndSaysWhatIsNext) {
    // Set before make(), which takes the bundle into the services at that moment.
    bundle.executable = makeExecutable();
    make(preferences(DetectionMode::automatic));
    coordinator->refreshHealth();
    ASSERT_EQ(coordinator->setupIssues(), std::vector<std::string>{bridgeIssue});
    // The second round installs over the files of the first and must give the same message, so
    // repeating the setup action does no harm.
    for (int attempt = 0; attempt < 2; ++attempt) {
        coordinator->installBridge("edge");
        EXPECT_EQ(coordinator->setupMessage(),
                  "Native bridge installed for Edge. Load the bundled extension in that browser, then check its "
                  "popup for connection status.");
    }
    EXPECT_TRUE(NativeHostInstaller::isInstalled("edge", configHome));
    // The issue goes only with the next health check.
    EXPECT_EQ(coordinator->setupIssues(), std::vector<std::string>{bridgeIssue});
    // The list of issues is the result of the last check, so it still holds the bridge issue after
    // a successful installation until this call.
    coordinator->refreshHealth();
    EXPECT_TRUE(coordinator->setupIssues().empty());
}

TEST_F(DetectionHealthTest, AFailedInstallationShowsItsReason) {
    // No executable has been set in the bundle yet, which is the first way for the installation to
    // fail.
    make(preferences(DetectionMode::automatic));
    coordinator->installBridge("chrome");
    EXPECT_EQ(coordinator->setupMessage(), "App executable is unavailable");
    // The failed attempt must leave nothing behind, not even the configuration folder itself.
    EXPECT_FALSE(fs::exists(configHome));

    bundle.executable = makeExecutable();
    make(preferences(DetectionMode::automatic));
    // The same kind of executable is enough to install for edge in the test above, so it is the
    // browser name that makes this attempt fail.
    coordinator->installBridge("netscape");
    EXPECT_EQ(coordinator->setupMessage(), "Build Mirvak before installing its browser bridge");
}

TEST_F(DetectionHealthTest, TheExtensionFolderOpensOnlyWithItsManifest) {
    // The extension's folder exists from the start but is empty, so the first attempt shows that
    // the folder alone is not enough.
    bundle.resourcesFolder = folder.path() / "resources";
    const fs::path extension = folder.path() / "resources" / "BrowserExtension";
    fs::create_directories(extension);
    make(preferences(DetectionMode::automatic));
    coordinator->showBrowserExtensionFolder();
    EXPECT_EQ(coordinator->setupMessage(), "This copy of Mirvak does not include the browser extension.");
    EXPECT_TRUE(openedFolders.empty());

    // Clears the earlier refusal. Otherwise the last check could not tell whether a successful
    // opening leaves the message unset.
    coordinator->setSetupMessage(std::nullopt);
    std::ofstream(extension / "manifest.json") << "{}";
    coordinator->showBrowserExtensionFolder();
    // The folder is opened, not the manifest inside it, and only the second attempt counts.
    EXPECT_EQ(openedFolders, std::vector<fs::path>{extension});
    EXPECT_EQ(coordinator->setupMessage(), std::nullopt);
}

struct DecisionCase {
    std::string name;
    DetectionMode mode;
    std::optional<std::string> readiness;
    bool recording;
    // Evidence received before the decision is made; most rows need none.
    std::vector<MeetingEvidence> evidence;
    std::string text;
};

// The first row has two reasons at once, missing readiness and detection off, and must show
// readiness. The row with a background tab shows that a joined meeting is not enough while its tab
// is inactive.
TEST_F(DetectionHealthTest, TheRecordingDecisionTakesTheFirstRuleThatApplies) {
    const std::vector<DecisionCase> cases = {
        {"readiness while off", DetectionMode::off, "Choose a microphone", false, {}, "Choose a microphone"},
        {"off", DetectionMode::off, std::nullopt, false, {}, "Detection is off"},
        {"monitor", DetectionMode::monitor, std::nullopt, false, {}, "Monitor only; automatic recording is disabled"},
        {"another recording", DetectionMode::automatic, std::nullopt, true, {}, "Another recording is active"},
        {"background tab", DetectionMode::automatic, std::nullopt, false, {meetTab(MeetingSignal::joined, wallClock, "abc-defg-hij", false)}, "Joined meeting tab is inactive"},
        {"nothing yet", DetectionMode::automatic, std::nullopt, false, {}, "Waiting for confirmed joined meeting evidence"},
    };
    for (const DecisionCase& row : cases) {
        SCOPED_TRACE(row.name);
        // One recorder serves all rows, so its flag is set afresh each time; otherwise the row
        // with another recording would affect those after it.
        recorder->recording = row.recording;
        make(preferences(row.mode));
        if (row.readiness) {
            coordinator->setRecordingReadiness(false, *row.readiness);
        }
        for (const MeetingEvidence& evidence : row.evidence) {
            coordinator->receive(evidence, 0);
        }
        coordinator->updateRecordingDecision();
        EXPECT_EQ(coordinator->recordingBlockReason(), row.text);
        // The decision is also written to the events, and the latest one must match what the
        // coordinator reports.
        EXPECT_EQ(details("recording_decision").back(), row.text);
    }
}

// One detected meeting through its life, the decision after each step.
TEST_F(DetectionHealthTest, TheDecisionFollowsTheActiveOccurrence) {
    makeAutomatic();
    coordinator->start();
    // Asks the coordinator anew each time. No step below calls updateRecordingDecision(), so every
    // event has to refresh the decision by itself.
    const auto decision = [&] { return coordinator->recordingBlockReason(); };
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 0);
    // The start reaches the recorder through queued calls, so events are served until the request
    // is waiting there.
    ASSERT_TRUE(serveUntil([&] { return !recorder->waiting.empty(); }));
    // Copied, because the reports below need the id whatever happens to the active occurrence.
    const std::string id = coordinator->active()->id;
    EXPECT_EQ(decision(), "Meeting capture: starting");
    // Completes the recorder's call only. The decision moves on to "recording" with the separate
    // report that the capture has started.
    recorder->finish();
    coordinator->captureStarted(id);
    EXPECT_EQ(decision(), "Meeting capture: recording");
    // A warning changes the text while the recording goes on; passing no warning further down
    // takes it back.
    coordinator->captureHealth(id, "Microphone is silent");
    EXPECT_EQ(decision(), "Recording with track warnings; check recording health");
    coordinator->captureHealth(id, std::nullopt);

    // The tab goes to the background: the capture pauses for it.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock, "abc-defg-hij", false), 0);
    ASSERT_TRUE(serveUntil([&] { return !recorder->waiting.empty(); }));
    recorder->finish();
    coordinator->capturePaused(id);
    EXPECT_EQ(decision(), "Meeting tab is inactive");
    // In front again: the same occurrence resumes.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 0);
    // The decision already says recovering when the evidence arrives, before the resume request
    // has been served to the recorder.
    EXPECT_EQ(decision(), "Meeting capture: recovering");
    ASSERT_TRUE(serveUntil([&] { return !recorder->waiting.empty(); }));
    recorder->finish();
    coordinator->captureStarted(id);

    coordinator->captureFailed(id, "Capture worker exited");
    EXPECT_EQ(decision(), "Capture failed; check the recording error and retry");
    // The capture has failed by now, yet the user's own pause replaces the failure text.
    coordinator->userPaused();
    EXPECT_EQ(decision(), "Paused by you");
}

TEST_F(DetectionHealthTest, AMeetingTheUserStoppedIsSuppressedUnlessAnotherRecordingRuns) {
    makeAutomatic();
    coordinator->start();
    const auto decision = [&] { return coordinator->recordingBlockReason(); };
    coordinator->receive(zoomWindow(MeetingSignal::joined, wallClock), 0);
    ASSERT_TRUE(serveUntil([&] { return !recorder->waiting.empty(); }));
    const std::string id = coordinator->active()->id;
    recorder->finish();
    coordinator->captureStarted(id);
    coordinator->userStopped();
    ASSERT_TRUE(serveUntil([&] { return !recorder->waiting.empty(); }));
    // Completing the stop also clears the recorder's recording flag, since the id matches. Left
    // set, it would make the later decision speak of another recording.
    recorder->finish();
    coordinator->captureStopped(id);
    ASSERT_FALSE(coordinator->active());
    // The key joins the provider and the meeting id of the evidence, and it outlives the
    // occurrence, which is already gone here.
    ASSERT_TRUE(coordinator->suppressedKeys().contains("zoom:123456"));

    // Its joined window is still seen, beside a Meet tab in the background.
    coordinator->receive(zoomWindow(MeetingSignal::joined, wallClock), 0);
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock, "abc-defg-hij", false), 0);
    // Two reasons apply at once, the stopped meeting and the inactive Meet tab, and the user's
    // stop is the one shown.
    EXPECT_EQ(decision(), "Recording was stopped by you; automatic restart is suppressed");

    // A recording the user started by hand comes first.
    recorder->recording = true;
    // The flag was changed directly on the recorder, which tells the coordinator nothing, so the
    // decision has to be asked for.
    coordinator->updateRecordingDecision();
    EXPECT_EQ(decision(), "Another recording is active");
}

TEST_F(DetectionHealthTest, DismissingAnApplicationRemovesEachOfItsSuggestions) {
    make(preferences(DetectionMode::automatic));
    coordinator->start();
    // Two processes of one application, one of another.
    const std::vector<AudioProcessSample> calls{
        {4321, "us.zoom.xos", true}, {4322, "us.zoom.xos", true}, {900, "com.microsoft.teams2", true}};
    // The time of a scan is passed in, so two scans three seconds apart need no change to `clock`.
    coordinator->receiveAudioScan(calls, clock, "");
    coordinator->receiveAudioScan(calls, clock + 3, "");
    std::vector<std::string> suggested;
    for (const PossibleCall& call : coordinator->possibleCalls()) {
        suggested.push_back(call.bundleID);
    }
    ASSERT_FALSE(suggested.empty());
    // Dismissal goes by application and not by process, so one call must cover both 4321 and 4322.
    coordinator->dismissPossibleCall("us.zoom.xos");
    for (const PossibleCall& call : coordinator->possibleCalls()) {
        EXPECT_NE(call.bundleID, "us.zoom.xos");
    }
    // The expected text depends on what is left: the general waiting text if no suggestion
    // remains, or else the text for the first one that does.
    EXPECT_EQ(coordinator->recordingBlockReason(),
              coordinator->possibleCalls().empty() ? "Waiting for confirmed joined meeting evidence"
                                                   : coordinator->waitingText(coordinator->possibleCalls().front()));
}

TEST_F(DetectionHealthTest, APossibleCallWaitsForControlsAndADismissalRemovesIt) {
    make(preferences(DetectionMode::automatic));
    coordinator->start();
    const std::vector<AudioProcessSample> zoom{{4321, "us.zoom.xos", true}};
    coordinator->receiveAudioScan(zoom, clock, "");
    coordinator->receiveAudioScan(zoom, clock + 3, "");
    ASSERT_EQ(coordinator->possibleCalls().size(), 1u);
    // A copy, since the dismissal below removes the entry from the list while its bundle id is
    // still in use.
    const PossibleCall call = coordinator->possibleCalls().front();
    EXPECT_EQ(coordinator->waitingText(call), "Waiting for confirmed in-call controls.");
    EXPECT_EQ(coordinator->recordingBlockReason(), "Waiting for confirmed in-call controls.");
    // This call is made by hand and never scanned. It shows that a browser gets its own wording,
    // which points to the browser window.
    EXPECT_EQ(coordinator->waitingText(PossibleCall{"com.google.Chrome", "Google Chrome", std::nullopt}),
              "Waiting for confirmed in-call controls in the browser window.");

    coordinator->dismissPossibleCall(call.bundleID);
    EXPECT_TRUE(coordinator->possibleCalls().empty());
    EXPECT_EQ(coordinator->recordingBlockReason(), "Waiting for confirmed joined meeting evidence");
    // The same process is still in the next scan, but a dismissed application must not be
    // suggested again.
    coordinator->receiveAudioScan(zoom, clock + 6, "");
    EXPECT_TRUE(coordinator->possibleCalls().empty());
}

TEST_F(DetectionHealthTest, DiagnosticsGoWhereTheUserChoseAndTheOutcomeIsShown) {
    make(preferences(DetectionMode::automatic));
    coordinator->start();
    std::optional<fs::path> chosen;
    // Captures `chosen` by reference, so each later assignment decides where the next export goes.
    // While it is empty the lambda returns no location, as when the user cancels the choice.
    coordinator->chooseDiagnosticsLocation = [&] { return chosen; };
    coordinator->exportDiagnostics();
    // Gives a message that is still queued the chance to appear, so that the check below means
    // more than that nothing has happened yet.
    serve();
    EXPECT_EQ(coordinator->setupMessage(), std::nullopt);

    chosen = folder.path() / "report.json";
    coordinator->exportDiagnostics();
    ASSERT_TRUE(serveUntil([&] { return coordinator->setupMessage().has_value(); }));
    // Only the file name is shown, not the full path.
    EXPECT_EQ(coordinator->setupMessage(), "Diagnostics exported to report.json.");
    EXPECT_TRUE(fs::exists(*chosen));

    chosen = folder.path() / "missing" / "report.json";
    coordinator->exportDiagnostics();
    // The message from the successful export is still there, so waiting for any message would end
    // at once; the test waits for the failure text instead.
    ASSERT_TRUE(serveUntil([&] { return coordinator->setupMessage()->starts_with("Diagnostic export failed: "); }));

    // A folder that is a regular file.
    coordinator->setSetupMessage(std::nullopt);
    std::ofstream(folder.path() / "plain") << "text";
    chosen = folder.path() / "plain" / "report.json";
    coordinator->exportDiagnostics();
    ASSERT_TRUE(serveUntil([&] { return coordinator->setupMessage().has_value(); }));
    // The wait above accepts any message, since the old one was cleared first, so its kind is
    // checked here and the text is printed if it differs.
    EXPECT_TRUE(coordinator->setupMessage()->starts_with("Diagnostic export failed: ")) << *coordinator->setupMessage();
    // The message must be longer than its prefix, which means that a reason follows it.
    EXPECT_GT(coordinator->setupMessage()->size(), std::string("Diagnostic export failed: ").size());
    // The failed export must not have replaced the file with a folder to make room for the report.
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "plain"));
}

} // namespace
} // namespace mirvak::test
