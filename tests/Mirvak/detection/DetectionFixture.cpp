#include "tests/Mirvak/detection/DetectionFixture.h"

#include "tests/support/RemoveAfterWriters.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace mirvak::test {

namespace fs = std::filesystem;

// The call is copied into `calls` before it is moved into `waiting`; the other order would log an
// emptied call. `calls` keeps the full history, while `waiting` shrinks with each finish().
void ScriptedRecording::record(Call call) {
    calls.push_back(call);
    waiting.push_back(std::move(call));
}

void ScriptedRecording::startDetectedRecording(const DetectionOccurrence& occurrence, Completion done) {
    record({"start", occurrence.id, occurrence, {}, std::move(done)});
}

void ScriptedRecording::pauseForDetection(const std::string& id, DetectionPause reason, Completion done) {
    record({"pause", id, std::nullopt, std::string(toString(reason)), std::move(done)});
}

void ScriptedRecording::resumeForDetection(const DetectionOccurrence& occurrence, Completion done) {
    record({"resume", occurrence.id, occurrence, {}, std::move(done)});
}

void ScriptedRecording::stopForDetection(const std::string& id, const std::string& reason, Completion done) {
    record({"stop", id, std::nullopt, reason, std::move(done)});
}

// An error leaves the recorder's state as it was, and so do a pause, a resume and a stop for an id
// other than the current one. In each case the completion still runs.
void ScriptedRecording::finish(std::exception_ptr error) {
    // A failed ASSERT returns from this function, so front() is not reached on an empty list.
    ASSERT_FALSE(waiting.empty());
    // The call leaves `waiting` before its completion runs, so a completion that asks for another
    // operation appends to a list that no longer holds this one.
    Call call = std::move(waiting.front());
    waiting.erase(waiting.begin());
    if (!error) {
        if (call.kind == "start") {
            detectionID = call.id;
            directory = folder;
            recording = true;
        } else if (call.kind == "stop" && detectionID == call.id) {
            detectionID.reset();
            directory.reset();
            recording = false;
        }
    }
    // Runs last, so that a completion that queries the recorder sees the state after the
    // operation, for example isRecording() already true after a start.
    call.done(error);
}

// Reads `calls`, not `waiting`, so finished operations are listed too.
std::vector<std::string> ScriptedRecording::kinds() const {
    std::vector<std::string> result;
    for (const Call& call : calls) {
        result.push_back(call.kind);
    }
    return result;
}

namespace {

// Observers that count their starts and stops into the fixture's counts.
class CountingBrowserObserver : public BrowserEvidenceObserver {
public:
    explicit CountingBrowserObserver(ObserverCounts& counts) : counts_(counts) {}
    void start() override { ++counts_.browserStarts; }
    void stop() override { ++counts_.browserStops; }

private:
    // Refers to the fixture's own counts, so the totals run on over all coordinators of one test
    // and the fixture must outlive the observer.
    ObserverCounts& counts_;
};

class CountingNativeObserver : public NativeMeetingObserver {
public:
    explicit CountingNativeObserver(ObserverCounts& counts) : counts_(counts) {}
    void configure(bool desktopApps, bool browsers) override {
        // Every configuration is kept in order as a pair of desktop apps and browsers, so a test
        // can check the sequence and not just the last one.
        counts_.nativeConfigurations.emplace_back(desktopApps, browsers);
    }
    void start() override { ++counts_.nativeStarts; }
    void refresh() override { ++counts_.nativeRefreshes; }
    void stop() override { ++counts_.nativeStops; }

private:
    ObserverCounts& counts_;
};

class CountingCallObserver : public PossibleCallObserver {
public:
    explicit CountingCallObserver(ObserverCounts& counts) : counts_(counts) {}
    void start() override { ++counts_.callStarts; }
    void stop() override { ++counts_.callStops; }

private:
    ObserverCounts& counts_;
};

} // namespace

DetectionFixture::DetectionFixture() { recorder->folder = folder.path() / "Meeting"; }

DetectionCoordinator::Services DetectionFixture::services() {
    DetectionCoordinator::Services services;
    // The clocks are read at each call, so a test moves time by assigning `clock` or `wallClock`
    // after the coordinator is built.
    services.clock = [this] { return clock; };
    services.wallClock = [this] { return wallClock; };
    services.savePreferences = [this](const DetectionPreferences& preferences) { saved.push_back(preferences); };
    // Gives ID-1, ID-2 and so on. The counter belongs to the fixture, so a second coordinator in
    // the same test continues the numbering.
    services.identifiers = [this] { return "ID-" + std::to_string(++nextID); };
    services.inboxRoot = folder.path() / "Inbox";
    services.makeBrowserObserver = [this](DetectionInbox inbox, BrowserEvidenceObserver::Callbacks callbacks) {
        EXPECT_EQ(inbox.root(), folder.path() / "Inbox");
        // Keeps the callbacks where the test can call them. Building another coordinator replaces
        // them, so they belong to the newest one.
        observers.browser = std::move(callbacks);
        return std::make_shared<CountingBrowserObserver>(observers);
    };
    services.makeNativeObserver = [this](NativeMeetingObserver::Callbacks callbacks) {
        observers.native = std::move(callbacks);
        return std::make_shared<CountingNativeObserver>(observers);
    };
    services.makePossibleCallObserver = [this](PossibleCallObserver::SampleCallback samples) {
        observers.samples = std::move(samples);
        return std::make_shared<CountingCallObserver>(observers);
    };
    services.screenCaptureAvailable = [this] { return screenCapture; };
    // These values are taken when services() runs, unlike those behind lambdas, so a test sets
    // `bundle` before it calls make().
    services.configHome = configHome;
    services.dataHome = dataHome;
    services.bundle = bundle;
    services.extensionOrigins = [] { return std::vector<std::string>{"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}; };
    services.openFolder = [this](const fs::path& opened) { openedFolders.push_back(opened); };
    return services;
}

std::shared_ptr<DetectionCoordinator> DetectionFixture::make(DetectionPreferences preferences) {
    auto journal = std::make_shared<DetectionJournal>(journalRoot(), journalQueue);
    coordinator = std::make_shared<DetectionCoordinator>(std::move(preferences), std::move(journal), recorder,
                                                         services());
    // Assigned after construction, so the constructor cannot have read `trusted` through it; the
    // health tests run a check or start the coordinator afterwards.
    coordinator->accessibilityTrusted = [this] { return trusted; };
    return coordinator;
}

std::shared_ptr<DetectionCoordinator> DetectionFixture::makeAutomatic() {
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::automatic;
    return make(preferences);
}

DetectionFixture::~DetectionFixture() {
    // The temporary folder goes once the journal that writes into it has
    // written its last lines (those of a coordinator's stop included).
    if (coordinator) {
        // Holds the journal on its own, because resetting the coordinator may drop the last other
        // reference before the wait.
        const std::shared_ptr<DetectionJournal> journal = coordinator->journal();
        coordinator.reset();
        journal->waitForWrites();
    }
}

void DetectionFixture::drainJournal() {
    if (coordinator) {
        coordinator->journal()->waitForWrites();
    } else {
        // The journals a test makes itself share this queue.
        journalQueue->submit([] {}).get();
    }
}

void DetectionFixture::removeJournalledFolder(const fs::path& path) {
    removeAfterWriters(path, {[this] { drainJournal(); }});
}

bool DetectionFixture::serveUntil(const std::function<bool()>& done) { return processEventsUntil(done); }

void DetectionFixture::serve() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Each kind goes in at the front, which turns the coordinator's newest-first list around: c, b, a
// becomes a, b, c. details() does the same, so its back() is the latest event.
std::vector<std::string> DetectionFixture::recentKinds() const {
    std::vector<std::string> kinds;
    for (const DetectionEvent& event : coordinator->recentEvents()) {
        kinds.insert(kinds.begin(), event.kind);
    }
    return kinds;
}

std::vector<std::string> DetectionFixture::details(const std::string& kind) const {
    std::vector<std::string> found;
    for (const DetectionEvent& event : coordinator->recentEvents()) {
        if (event.kind == kind) {
            found.insert(found.begin(), event.detail);
        }
    }
    return found;
}

// The source name and window number are fixed, so two calls that differ only in `tabActive`
// describe one tab moving between front and background.
MeetingEvidence meetTab(MeetingSignal signal, Date observedAt, const std::string& meetingID, bool tabActive) {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 7;
    target.title = "Meet - " + meetingID;
    target.tabActive = tabActive;
    return MeetingEvidence("browser:chrome:tab-7", MeetingProvider::meet, meetingID, signal, "Weekly sync",
                           "meet-dom/2.1.1", "reported by the tab", target, observedAt);
}

// The default meeting id makes the key "zoom:123456" that the suppression test looks for.
MeetingEvidence zoomWindow(MeetingSignal signal, Date observedAt, const std::string& meetingID) {
    DetectionTarget target;
    target.bundleID = "us.zoom.xos";
    target.processID = 4321;
    target.windowID = 0x600007;
    target.title = "Zoom Meeting";
    target.tabActive = true;
    return MeetingEvidence("native:4321:w1", MeetingProvider::zoom, meetingID, signal, "Zoom Meeting",
                           "zoom-ax/2.2.0", "in-call controls", target, observedAt);
}

} // namespace mirvak::test
