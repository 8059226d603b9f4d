// The detection coordinator's own rules on a clock the test sets: bounded
// preferences, the checks of evidence intake, the repetition filter of its
// diagnostics, the bounds of its memories, starting and stopping, and
// switching detection off.
#include "tests/Mirvak/detection/DetectionFixture.h"

#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"

#include <cmath>
#include <limits>

namespace mirvak::test {
namespace {

using DetectionCoordinatorTest = DetectionFixture;

// The kept value is checked in three places, the coordinator, the saved copy and the state
// machine, because each holds its own and a bound applied to just one would let them drift apart.
TEST_F(DetectionCoordinatorTest, GraceIsBoundedBeforeItIsStoredAndSaved) {
    // Columns: the grace asked for and the grace kept.
    struct Row {
        const char* name;
        double asked;
        double kept;
    };
    // The finite rows show a clamp to 60 through 120: 30 gives 60, 500 gives 120 and 75 passes
    // through. Infinity gives 90 rather than the upper bound 120, so non-finite values have to be
    // caught before the clamp; the same path serves not-a-number, which has no order to clamp by.
    const std::vector<Row> rows = {
        {"too short", 30, 60},
        {"too long", 500, 120},
        {"infinite", std::numeric_limits<double>::infinity(), 90},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 90},
        {"within", 75, 75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list outlives the row, so without clearing it the size check below would count the
        // saves of earlier rows too.
        saved.clear();
        make(DetectionPreferences());
        DetectionPreferences preferences;
        preferences.mode = DetectionMode::monitor;
        preferences.graceSeconds = row.asked;
        coordinator->updatePreferences(preferences);
        EXPECT_EQ(coordinator->preferences().graceSeconds, row.kept);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].graceSeconds, row.kept);
        EXPECT_EQ(coordinator->machine().preferences().graceSeconds, row.kept);
    }
    // This reads the last configuration line, which belongs to the last row; a row added after
    // "within" changes the graceSeconds expected here.
    EXPECT_EQ(details("configuration").back(),
              "mode=monitor; native=true; browser=true; providers=meet,teams,zoom; graceSeconds=75.0; "
              "freshnessSeconds=70.0");
}

TEST_F(DetectionCoordinatorTest, EvidenceIsRejectedForTheFirstFailingCheck) {
    // Columns: the row's name, the preferences, the evidence and its age,
    // and the reason (none: accepted).
    struct Row {
        const char* name;
        std::function<void(DetectionPreferences&)> prefer;
        MeetingEvidence evidence;
        double age;
        std::optional<std::string> reason;
    };
    // Every row carries the same observation date, so the result depends on the age passed to
    // receive. The limit is exclusive: 70 is refused and 69.9 accepted against a freshness of 70.
    // Minus zero passes because it compares equal to zero. Not-a-number needs its own test, since
    // comparing it with either bound yields false and two plain range checks would let it through.
    const Date now = wallClock;
    const std::vector<Row> rows = {
        {"off", [](DetectionPreferences& p) { p.mode = DetectionMode::off; }, meetTab(MeetingSignal::joined, now), 0,
         "Detection is off"},
        {"provider disabled", [](DetectionPreferences& p) { p.enabledProviders = {MeetingProvider::zoom}; },
         meetTab(MeetingSignal::joined, now), 0, "Provider disabled"},
        {"browser switched off", [](DetectionPreferences& p) { p.browserDetection = false; },
         meetTab(MeetingSignal::joined, now), 0, "Adapter disabled"},
        {"native switched off", [](DetectionPreferences& p) { p.nativeDetection = false; },
         zoomWindow(MeetingSignal::joined, now), 0, "Adapter disabled"},
        {"age of the freshness", [](DetectionPreferences&) {}, meetTab(MeetingSignal::joined, now), 70,
         "Stale or invalid evidence age"},
        {"negative age", [](DetectionPreferences&) {}, meetTab(MeetingSignal::joined, now), -1,
         "Stale or invalid evidence age"},
        {"age not a number", [](DetectionPreferences&) {}, meetTab(MeetingSignal::joined, now),
         std::numeric_limits<double>::quiet_NaN(), "Stale or invalid evidence age"},
        {"minus zero", [](DetectionPreferences&) {}, meetTab(MeetingSignal::joined, now), -0.0, std::nullopt},
        {"just fresh", [](DetectionPreferences&) {}, meetTab(MeetingSignal::joined, now), 69.9, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetectionPreferences preferences;
        preferences.mode = DetectionMode::monitor;
        // The row's change goes in before the coordinator is made, so it is in force from the
        // first evidence and no later update of the preferences takes part.
        row.prefer(preferences);
        make(preferences);
        coordinator->receive(row.evidence, row.age);
        // Comparing the whole list checks the count as well as the text: one refusal gives one
        // line, and accepted evidence gives none.
        EXPECT_EQ(details("evidence_rejected"),
                  row.reason ? std::vector<std::string>{*row.reason} : std::vector<std::string>{});
        EXPECT_EQ(coordinator->candidates().size(), row.reason ? 0u : 1u);
    }
}

TEST_F(DetectionCoordinatorTest, BrowserEvidenceOlderThanItsChannelsLastIsOutOfOrder) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    // With the age 0, the observation time remembered for this channel is the present clock, call
    // it t. The later steps are measured against it.
    coordinator->receive(meetTab(MeetingSignal::candidate, wallClock), 0);
    EXPECT_EQ(coordinator->browserStatus(), "Connected · recent meeting evidence");
    EXPECT_EQ(coordinator->lastBrowserEvidence(), wallClock);
    clock += 10;
    // Observed 5 s before the receipt of the same channel.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 15);
    // The clock is at t + 10 and the age is 15, so the observation falls at t - 5, before the
    // remembered t. Its age is well under the freshness limit, so order is the sole reason to
    // refuse it.
    EXPECT_EQ(details("evidence_rejected"), std::vector<std::string>{"Out-of-order browser evidence"});
    // Observed at the same instant: accepted.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 10);
    // The age 10 at t + 10 gives exactly t. Equal times pass, so the check must refuse strictly
    // older evidence; the one line counted here is the earlier refusal.
    EXPECT_EQ(details("evidence_rejected").size(), 1u);
    ASSERT_EQ(coordinator->candidates().size(), 1u);
    // The accepted evidence updated the existing candidate from candidate to joined instead of
    // adding a second one.
    EXPECT_EQ(coordinator->candidates()[0].signal, MeetingSignal::joined);
}

TEST_F(DetectionCoordinatorTest, AnInboxRecordIsAsOldAsTheOlderOfItsTwoClocksSay) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    // From the future on both clocks: received with the age 0.
    const Date later{wallClock.secondsSince1970 + 100};
    // Both the host uptime and the evidence date lie 100 s ahead, so each clock yields an age of
    // -100. Passed on unchanged, that would be refused as a negative age; it has to be raised to 0
    // first.
    StoredDetection future{"x", wallClock, clock + 100, meetTab(MeetingSignal::joined, later)};
    coordinator->receiveBrowserRecord(future);
    EXPECT_TRUE(details("evidence_rejected").empty());
    // The time kept is that of the receipt, not the date inside the evidence, which would be 100 s
    // later.
    EXPECT_EQ(coordinator->lastBrowserEvidence(), wallClock);

    // Fresh by its host uptime, 80 s old by its date: too old.
    StoredDetection old{"y", wallClock, clock, meetTab(MeetingSignal::joined, Date{wallClock.secondsSince1970 - 80})};
    // The ages are 0 by uptime and 80 by date. The larger one counts, and 80 is past the freshness
    // of 70. Trusting uptime alone would accept this record.
    coordinator->receiveBrowserRecord(old);
    EXPECT_EQ(details("evidence_rejected"), std::vector<std::string>{"Stale or invalid evidence age"});
}

TEST_F(DetectionCoordinatorTest, NativeEvidenceLeavesTheBrowserStateAlone) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    coordinator->receive(zoomWindow(MeetingSignal::joined, wallClock), 0);
    EXPECT_EQ(coordinator->browserStatus(), "Browser extension optional");
    EXPECT_EQ(coordinator->lastBrowserEvidence(), std::nullopt);
    // Shows that the evidence was accepted, so the browser state above stayed as it was for
    // another reason than a refusal.
    EXPECT_EQ(coordinator->candidates().size(), 1u);
}

TEST_F(DetectionCoordinatorTest, AnUnchangedDiagnosticIsJournalledOnceAMinutePerOccurrence) {
    makeAutomatic();
    coordinator->record("native_status", "Scanning");
    clock += 59.9;
    coordinator->record("native_status", "Scanning");
    EXPECT_EQ(details("native_status").size(), 1u);
    // A different detail is journalled at once, and going back to "Scanning" is journalled as
    // well, although less than a minute has passed since its first line. The filter therefore
    // compares with the latest detail of the kind, not with all details of the last minute.
    coordinator->record("native_status", "Paused");
    coordinator->record("native_status", "Scanning");
    EXPECT_EQ(details("native_status"), (std::vector<std::string>{"Scanning", "Paused", "Scanning"}));
    // The minute counts from the last journalled line, the "Scanning" just above, and a full 60
    // seconds is enough.
    clock += 60;
    coordinator->record("native_status", "Scanning");
    EXPECT_EQ(details("native_status").size(), 4u);
    // Another occurrence: the same detail counts again at once.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 0);
    ASSERT_TRUE(coordinator->active());
    coordinator->record("native_status", "Scanning");
    EXPECT_EQ(details("native_status").size(), 5u);
    EXPECT_EQ(coordinator->recentEvents().front().occurrenceID, coordinator->active()->id);
}

TEST_F(DetectionCoordinatorTest, RecentEventsKeepTheNewestEighty) {
    makeAutomatic();
    // Each detail differs from the one before, so the repetition filter drops none of them even
    // though the clock stands still.
    for (int index = 0; index < 100; ++index) {
        coordinator->record("audio_scan", "scan " + std::to_string(index));
    }
    ASSERT_EQ(coordinator->recentEvents().size(), 80u);
    // Newest first: of the scans 0 to 99 the last eighty remain, from 99 at the front down to 20
    // at the back.
    EXPECT_EQ(coordinator->recentEvents().front().detail, "scan 99");
    EXPECT_EQ(coordinator->recentEvents().back().detail, "scan 20");
    // Journal writes are queued, so the file may be incomplete until the queue is drained.
    drainJournal();
    // The journal keeps them all.
    const std::string daily = readFile(journalRoot() / DetectionJournal::dailyFileName(wallClock));
    EXPECT_EQ(std::count(daily.begin(), daily.end(), '\n'), 100);
}

TEST_F(DetectionCoordinatorTest, StartingTwiceStartsOnce) {
    std::vector<bool> hotkeys;
    makeAutomatic();
    // Set before start, since starting is what reports that the hotkey is wanted.
    coordinator->hotkeyChanged = [&](bool wanted) { hotkeys.push_back(wanted); };
    EXPECT_FALSE(coordinator->checkingHealth());
    coordinator->start();
    coordinator->start();
    EXPECT_TRUE(coordinator->activated());
    EXPECT_TRUE(coordinator->checkingHealth());
    EXPECT_FALSE(coordinator->ticking()); // nothing held that needs the clock
    EXPECT_EQ(details("startup").size(), 1u);
    EXPECT_TRUE(details("startup")[0].starts_with("Mirvak detection started; version=")) << details("startup")[0];
    EXPECT_NE(details("startup")[0].find("; os="), std::string::npos);
    EXPECT_TRUE(details("startup")[0].ends_with("; mode=automatic"));
    // The observer counts are the firm proof that the second start did nothing: a repeated startup
    // line with the same detail would be swallowed by the repetition filter anyway.
    EXPECT_EQ(observers.browserStarts, 1);
    EXPECT_EQ(observers.nativeStarts, 1);
    EXPECT_EQ(observers.callStarts, 1);
    // The pair holds native detection first and browser detection second.
    EXPECT_EQ(observers.nativeConfigurations, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(hotkeys, std::vector<bool>{true});

    // A held candidate is something that changes with time, so the tick begins with the evidence
    // and not with the start.
    coordinator->receive(meetTab(MeetingSignal::candidate, wallClock), 0);
    EXPECT_TRUE(coordinator->ticking());

    coordinator->stop();
    EXPECT_FALSE(coordinator->activated());
    EXPECT_FALSE(coordinator->ticking());
    EXPECT_FALSE(coordinator->checkingHealth());
    EXPECT_EQ(observers.browserStops, 1);
    EXPECT_EQ(observers.nativeStops, 1);
    EXPECT_EQ(observers.callStops, 1);
    EXPECT_EQ(hotkeys, (std::vector<bool>{true, false}));
    EXPECT_EQ(details("shutdown"), std::vector<std::string>{"Detection stopped"});
    // The preferences stay as they were.
    EXPECT_EQ(coordinator->preferences().mode, DetectionMode::automatic);

    // Started again a minute later (an unchanged detail within the minute
    // is journalled once).
    clock += 60;
    // Stopping must leave the coordinator able to start again, with observers started anew, which
    // is why the preferences may not be switched to off by a stop.
    coordinator->start();
    EXPECT_EQ(observers.browserStarts, 2);
    EXPECT_EQ(details("startup").size(), 2u);
}

TEST_F(DetectionCoordinatorTest, StoppingDuringADetectedRecordingHandsItToTheUser) {
    makeAutomatic();
    coordinator->start();
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 0);
    // The start reaches the recorder through queued work, so the test serves the queue until the
    // operation is waiting, then completes it.
    ASSERT_TRUE(serveUntil([&] { return !recorder->waiting.empty(); }));
    recorder->finish();
    ASSERT_EQ(recorder->detectionID, coordinator->active()->id);

    coordinator->stop();
    EXPECT_EQ(recorder->detectionID, std::nullopt);
    EXPECT_EQ(recorder->clears, 1);
    // The recording runs on while its detection ID is cleared once: it is no longer tied to an
    // occurrence, and later detection events have no claim to end it.
    EXPECT_TRUE(recorder->recording);
    EXPECT_TRUE(coordinator->pending().empty());
    // Serves whatever the stop may have queued, so that a late request to the recorder would show
    // up in the list below.
    serve();
    EXPECT_EQ(recorder->kinds(), std::vector<std::string>{"start"}); // no stop was asked for
}

TEST_F(DetectionCoordinatorTest, SwitchingOffDropsReceiptsSuggestionsAndObservers) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    coordinator->start();
    // Leaves a browser receipt at the present clock, which the end of the test relies on having
    // been forgotten.
    coordinator->receive(meetTab(MeetingSignal::candidate, wallClock), 0);
    // Zoom's microphone active for three seconds: a suggestion.
    const std::vector<AudioProcessSample> zoom{{4321, "us.zoom.xos", true}};
    coordinator->receiveAudioScan(zoom, clock, "zoom input");
    // The suggestion needs the microphone seen active over 3 seconds: the first scan starts the
    // count and this one completes it.
    coordinator->receiveAudioScan(zoom, clock + 3, "zoom input");
    ASSERT_EQ(coordinator->possibleCalls().size(), 1u);
    EXPECT_EQ(details("possible_call").back(), "suggestions=1");

    preferences.mode = DetectionMode::off;
    coordinator->updatePreferences(preferences);
    EXPECT_TRUE(coordinator->possibleCalls().empty());
    EXPECT_EQ(coordinator->lastBrowserEvidence(), std::nullopt);
    EXPECT_EQ(coordinator->browserStatus(), "Browser detection disabled");
    EXPECT_EQ(coordinator->nativeStatus(), "Native detection disabled");
    EXPECT_FALSE(coordinator->hasBrowserObserver());
    EXPECT_FALSE(coordinator->hasNativeObserver());
    EXPECT_FALSE(coordinator->hasPossibleCallObserver());
    EXPECT_EQ(observers.browserStops, 1);
    EXPECT_EQ(observers.nativeStops, 1);
    EXPECT_EQ(observers.callStops, 1);
    // With detection off a scan is ignored, although the microphone has by now been active for 4
    // seconds.
    coordinator->receiveAudioScan(zoom, clock + 4, "zoom input");
    EXPECT_TRUE(coordinator->possibleCalls().empty());

    // Back on: the receipt is gone (an older observation is accepted) and
    // the new call detector starts its count afresh.
    preferences.mode = DetectionMode::monitor;
    coordinator->updatePreferences(preferences);
    EXPECT_EQ(observers.browserStarts, 2);
    clock += 10;
    // Counting from the first receipt at t, the clock is t + 10 and the age 20, so this was
    // observed at t - 10. A surviving receipt would refuse it as out of order.
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 20);
    EXPECT_TRUE(details("evidence_rejected").empty());
    // Ten seconds have passed since the first scan. Had the old count survived, this single scan
    // would bring the suggestion back at once.
    coordinator->receiveAudioScan(zoom, clock, "zoom input");
    EXPECT_TRUE(coordinator->possibleCalls().empty());
}

TEST_F(DetectionCoordinatorTest, TurningBrowserDetectionOffKeepsTheNativeObserverWithoutBrowsers) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    coordinator->start();
    const std::vector<AudioProcessSample> both{{4321, "us.zoom.xos", true}, {99, "com.google.Chrome", true}};
    coordinator->receiveAudioScan(both, clock, "");
    coordinator->receiveAudioScan(both, clock + 3, "");
    ASSERT_EQ(coordinator->possibleCalls().size(), 2u);

    preferences.browserDetection = false;
    coordinator->updatePreferences(preferences);
    EXPECT_TRUE(coordinator->hasNativeObserver());
    // The native observer also serves native detection, so it is reconfigured and refreshed in
    // place instead of being stopped and started.
    EXPECT_EQ(observers.nativeStops, 0);
    EXPECT_EQ(observers.nativeRefreshes, 1);
    EXPECT_EQ(observers.nativeConfigurations.back(), std::make_pair(true, false));
    EXPECT_FALSE(coordinator->hasBrowserObserver());
    // The browser's suggestion goes with the setting, while Zoom's remains without a new scan or
    // another 3 seconds of waiting.
    ASSERT_EQ(coordinator->possibleCalls().size(), 1u);
    EXPECT_EQ(coordinator->possibleCalls()[0].bundleID, "us.zoom.xos");
}

TEST_F(DetectionCoordinatorTest, NoSuggestionsWhileRecordingOrForAMeetingAlreadySeen) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    coordinator->start();
    const std::vector<AudioProcessSample> zoom{{4321, "us.zoom.xos", true}};
    recorder->recording = true;
    coordinator->receiveAudioScan(zoom, clock, "");
    // Three seconds of microphone use would normally give a suggestion; the running recording
    // holds it back.
    coordinator->receiveAudioScan(zoom, clock + 3, "");
    EXPECT_TRUE(coordinator->possibleCalls().empty());

    recorder->recording = false;
    // Evidence now names the Zoom meeting itself, so a guess from the same application's
    // microphone would only repeat it.
    coordinator->receive(zoomWindow(MeetingSignal::joined, wallClock), 0);
    coordinator->receiveAudioScan(zoom, clock + 4, "");
    EXPECT_TRUE(coordinator->possibleCalls().empty());
}

TEST_F(DetectionCoordinatorTest, ObserverCallbacksArriveAsQueuedCallsAndNotOnceTheCoordinatorIsGone) {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    make(preferences);
    coordinator->start();
    // The callbacks are called from a second thread, as an observer would. Evidence comes last, so
    // that when its candidate appears the two status calls queued before it have been handled too.
    std::thread observerQueue([&] {
        observers.native.status("Watching Zoom");
        observers.browser.failure("Inbox is unreadable");
        observers.native.evidence(zoomWindow(MeetingSignal::joined, wallClock));
    });
    // Joining first means the calls have all returned before the checks below, so unchanged state
    // shows they were queued and not merely late. It also keeps the test from reading while the
    // thread runs.
    observerQueue.join();
    // Nothing changes on the observers' thread.
    EXPECT_EQ(coordinator->nativeStatus(), "Not enabled");
    EXPECT_TRUE(coordinator->candidates().empty());
    ASSERT_TRUE(serveUntil([&] { return !coordinator->candidates().empty(); }));
    EXPECT_EQ(coordinator->nativeStatus(), "Watching Zoom");
    EXPECT_EQ(coordinator->browserStatus(), "Bridge error: Inbox is unreadable");
    EXPECT_EQ(details("browser_status").back(), "Bridge error: Inbox is unreadable");

    // The copy stays callable after the coordinator is destroyed, like a callback an observer
    // still holds.
    auto callback = observers.native.status;
    coordinator.reset();
    callback("After the end");
    // There is nothing left to compare: the test passes if neither the call nor the work it may
    // have queued touches the destroyed coordinator.
    serve();
}

TEST_F(DetectionCoordinatorTest, ReadinessIsKeptWithItsReasonAndBlocksStarts) {
    makeAutomatic();
    coordinator->setRecordingReadiness(false, "Finish recording setup");
    EXPECT_EQ(coordinator->readinessReason(), "Finish recording setup");
    coordinator->receive(meetTab(MeetingSignal::joined, wallClock), 0);
    EXPECT_FALSE(coordinator->active());
    // Becoming ready clears the reason whatever text is passed. It also takes up the joined
    // evidence already held, so the occurrence starts without new evidence arriving.
    coordinator->setRecordingReadiness(true, "ignored");
    EXPECT_EQ(coordinator->readinessReason(), std::nullopt);
    ASSERT_TRUE(coordinator->active());
    // Nothing has been served yet, so the recorder has not completed the start and the phase is
    // still starting.
    EXPECT_EQ(coordinator->active()->phase, DetectionPhase::starting);
}

} // namespace
} // namespace mirvak::test
