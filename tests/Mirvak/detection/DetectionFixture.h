#pragma once

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection/DetectionJournal.h"
#include "Mirvak/detection/DetectionRecording.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {

// A recorder whose detection operations wait until the test completes them
// (`finish`), and which then behaves as the recorder does: a successful
// start records into `folder` under the occurrence's id, a stop ends the
// recording and forgets the id, a pause pauses it.
class ScriptedRecording : public DetectionRecording {
public:
    struct Call {
        std::string kind; // "start", "resume", "pause" or "stop"
        std::string id;
        std::optional<DetectionOccurrence> occurrence;
        std::string reason;
        Completion done;
    };

    std::optional<std::filesystem::path> activeDirectory() const override { return directory; }
    std::optional<std::string> currentDetectionID() const override { return detectionID; }
    bool isRecording() const override { return recording; }
    void clearCurrentDetectionID() override {
        ++clears;
        detectionID.reset();
    }
    void startDetectedRecording(const DetectionOccurrence& occurrence, Completion done) override;
    void pauseForDetection(const std::string& id, DetectionPause reason, Completion done) override;
    void resumeForDetection(const DetectionOccurrence& occurrence, Completion done) override;
    void stopForDetection(const std::string& id, const std::string& reason, Completion done) override;

    // Completes the oldest call still waiting, with `error` or success.
    void finish(std::exception_ptr error = nullptr);
    std::vector<std::string> kinds() const;

    std::filesystem::path folder;
    std::optional<std::filesystem::path> directory;
    std::optional<std::string> detectionID;
    bool recording = false;
    int clears = 0;
    std::vector<Call> calls;   // every call, in order
    std::vector<Call> waiting; // calls not yet finished

private:
    void record(Call call);
};

// Observers that only count what the coordinator asks of them.
struct ObserverCounts {
    int browserStarts = 0;
    int browserStops = 0;
    int nativeStarts = 0;
    int nativeStops = 0;
    int nativeRefreshes = 0;
    std::vector<std::pair<bool, bool>> nativeConfigurations;
    int callStarts = 0;
    int callStops = 0;
    BrowserEvidenceObserver::Callbacks browser;
    NativeMeetingObserver::Callbacks native;
    PossibleCallObserver::SampleCallback samples;
};

// A coordinator over a journal in a temporary folder, a scripted recorder,
// counting observers and a clock the test sets.
class DetectionFixture : public testing::Test {
protected:
    DetectionFixture();

    // The services `make` builds its coordinator with: the test's clocks,
    // counting observers, and the health inputs below.
    DetectionCoordinator::Services services();
    std::shared_ptr<DetectionCoordinator> make(DetectionPreferences preferences);
    std::shared_ptr<DetectionCoordinator> makeAutomatic();
    ~DetectionFixture() override;

    // Waits until every journal write queued so far has run.
    void drainJournal();
    // Removes a folder the journal may still be writing into, once it has
    // written what was queued so far.
    void removeJournalledFolder(const std::filesystem::path& path);
    // Serves queued calls (the action loop's start, callbacks) until `done`.
    static bool serveUntil(const std::function<bool()>& done);
    // Serves the calls queued so far.
    static void serve();
    std::filesystem::path journalRoot() const { return folder.path() / "Journal"; }
    // The kinds of the coordinator's recent events, oldest first.
    std::vector<std::string> recentKinds() const;
    // The details of the recent events of one kind, oldest first.
    std::vector<std::string> details(const std::string& kind) const;

    TemporaryFolder folder;
    double clock = 1000;
    Date wallClock = Date::now();
    std::shared_ptr<SerialExecutor> journalQueue = std::make_shared<SerialExecutor>();
    std::shared_ptr<ScriptedRecording> recorder = std::make_shared<ScriptedRecording>();
    std::vector<DetectionPreferences> saved;
    ObserverCounts observers;
    int nextID = 0;
    std::shared_ptr<DetectionCoordinator> coordinator;
    // Health inputs and the setup actions' surroundings.
    bool trusted = true;
    bool screenCapture = true;
    std::filesystem::path configHome = folder.path() / "config";
    std::filesystem::path dataHome = folder.path() / "data";
    ApplicationBundle bundle;
    std::vector<std::filesystem::path> openedFolders;
};

// Evidence of a meeting, observed at `observedAt`.
MeetingEvidence meetTab(MeetingSignal signal, Date observedAt, const std::string& meetingID = "abc-defg-hij",
                        bool tabActive = true);
MeetingEvidence zoomWindow(MeetingSignal signal, Date observedAt, const std::string& meetingID = "123456");

} // namespace mirvak::test
