#pragma once

#include "Mirvak/detection/BrowserEvidenceObserver.h"
#include "Mirvak/detection/DetectionJournal.h"
#include "Mirvak/detection/DetectionRecording.h"
#include "Mirvak/detection/NativeMeetingObserver.h"
#include "Mirvak/detection/PossibleCallObserver.h"
#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/detection/AudioProcessSample.h"
#include "MirvakCore/detection/DetectionAction.h"
#include "MirvakCore/detection/DetectionEvent.h"
#include "MirvakCore/detection/DetectionPreferences.h"
#include "MirvakCore/detection/MeetingDetector.h"
#include "MirvakCore/detection/PossibleCall.h"
#include "MirvakCore/detection/PossibleCallDetector.h"
#include "MirvakCore/detection/StoredDetection.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SystemLog.h"

#include <QObject>

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace mirvak {

class UserDefaults;

// The application side of meeting detection. It owns the one
// `MeetingDetector` and is the only code that changes it: evidence from the
// observers, the passing of time (a one-second tick while the detector
// needs the clock), and what the recorder and the user do go in; after each
// step `synchronize()` publishes the detector's state, journals its events
// and queues its actions, which `executePending()` carries out through the
// recorder one at a time. It also keeps the user's detection preferences,
// starts and stops the observers they ask for, journals its own
// observations (`record`) and keeps the possible-call suggestions.
//
// Threads. A model of the GUI thread: every member is called there. The
// observers and the journal call back from their own threads; those calls
// reach the coordinator as queued calls that hold it weakly and do nothing
// once it is gone. The coordinator must be owned by a `std::shared_ptr`
// (the recorder keeps it so): callbacks and the action loop hold it through
// one. `changed()` is emitted when a published field takes another value.
//
// Time. `clock` is the host uptime in seconds (the clock of inbox records
// and of the manifest's `hostStart`); wall-clock dates only stamp journal
// events and `lastBrowserEvidence`.
class DetectionCoordinator : public QObject, public std::enable_shared_from_this<DetectionCoordinator> {
    Q_OBJECT

public:
    // What the coordinator takes from its surroundings; an empty member
    // takes the standard choice. The three observer makers have none: each
    // must be given and must return an observer.
    struct Services {
        std::function<double()> clock;   // hostUptime()
        std::function<Date()> wallClock; // Date::now()
        // Persists preferences; nothing is stored when empty.
        std::function<void(const DetectionPreferences&)> savePreferences;
        // Names occurrences and journal events of the detector; random
        // UUIDs when empty.
        MeetingDetector::IdentifierSource identifiers;
        // The inbox the browser observer watches; DetectionInbox::defaultRoot().
        std::filesystem::path inboxRoot;
        std::function<std::shared_ptr<BrowserEvidenceObserver>(DetectionInbox, BrowserEvidenceObserver::Callbacks)>
            makeBrowserObserver;
        std::function<std::shared_ptr<NativeMeetingObserver>(NativeMeetingObserver::Callbacks)> makeNativeObserver;
        std::function<std::shared_ptr<PossibleCallObserver>(PossibleCallObserver::SampleCallback)>
            makePossibleCallObserver;
        // Whether windows can be captured (an X display with Composite),
        // read by each health check; false when empty.
        std::function<bool()> screenCaptureAvailable;
        // The folders the browsers' host manifests live under and the
        // launchers go to; xdg::configHome() and xdg::dataHome().
        std::filesystem::path configHome;
        std::filesystem::path dataHome;
        // The application's executable and resources;
        // ApplicationBundle::running().
        std::optional<ApplicationBundle> bundle;
        // The extension origins an installed host lets in; the product's
        // and those named in the user defaults when empty.
        std::function<std::vector<std::string>()> extensionOrigins;
        // Shows a folder in the file manager; the desktop's handler of
        // file URLs when empty.
        std::function<void(const std::filesystem::path&)> openFolder;
    };

    static constexpr int tickIntervalMilliseconds = 1000;
    static constexpr int healthIntervalMilliseconds = 15000;
    static constexpr std::size_t recentEventLimit = 80;
    static constexpr double repetitionSeconds = 60;
    static constexpr std::size_t diagnosticValueLimit = 255;
    static constexpr std::size_t browserReceiptLimit = 128;
    static constexpr int windowRetryLimit = 3;
    static constexpr double windowRetryDelay = 3.0;

    // Builds no observer, timer or task. Throws std::invalid_argument naming
    // the observer maker that `services` lacks.
    DetectionCoordinator(DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                         std::weak_ptr<DetectionRecording> recorder = {}, Services services = {});
    ~DetectionCoordinator() override;

    // The stored preferences, or the defaults when none decode.
    static DetectionPreferences loadPreferences(const UserDefaults& defaults);
    static void writePreferences(const DetectionPreferences& preferences, UserDefaults& defaults);

    // --- Published state --------------------------------------------------------------
    const DetectionPreferences& preferences() const { return preferences_; }
    // Virtual for test doubles that script the occurrence, the candidates
    // and the meetings the user stopped.
    virtual const std::optional<DetectionOccurrence>& active() const { return active_; }
    virtual const std::vector<MeetingEvidence>& candidates() const { return candidates_; }
    // The coordinator's time now, on the scale of an occurrence's
    // `endDeadline` (what the recording views count down with).
    double clock() const { return now(); }
    virtual const std::set<std::string>& suppressedKeys() const { return suppressedKeys_; }
    // Newest first, at most 80.
    const std::vector<DetectionEvent>& recentEvents() const { return recentEvents_; }
    const std::string& nativeStatus() const { return nativeStatus_; }
    // Whether the native observer last found the accessibility bus named
    // but not answering. No access can be granted then: the health leads
    // with the bus and asks for no access.
    bool accessibilityBusSilent() const;
    // The health's issue, and the recorder's reason, while it does not
    // answer.
    static constexpr const char* silentBusIssue =
        "The accessibility bus does not answer, so Zoom, Teams and Google Meet cannot be detected. Detection resumes "
        "by itself once the bus answers.";
    static constexpr const char* silentBusReason = "The accessibility bus does not answer";
    const std::string& browserStatus() const { return browserStatus_; }
    const std::optional<Date>& lastBrowserEvidence() const { return lastBrowserEvidence_; }
    // The outcome of the last setup action, such as a hot key that could
    // not be registered.
    const std::optional<std::string>& setupMessage() const { return setupMessage_; }
    void setSetupMessage(std::optional<std::string> message);
    const std::optional<std::string>& journalProblem() const { return journalProblem_; }
    void setJournalProblem(std::optional<std::string> problem);
    bool isExecuting() const { return isExecuting_; }
    const std::vector<DetectionAction>& pending() const { return pending_; }
    const std::map<std::string, std::filesystem::path>& sessionDirectories() const { return sessionDirectories_; }
    const std::optional<double>& retryDeadline() const { return retryDeadline_; }
    int windowRetries() const { return windowRetries_; }
    const std::optional<std::string>& retryOccurrenceID() const { return retryOccurrenceID_; }
    const std::vector<std::string>& setupIssues() const { return setupIssues_; }
    const std::string& recordingBlockReason() const { return recordingBlockReason_; }
    bool activated() const { return activated_; }
    const std::vector<PossibleCall>& possibleCalls() const { return possibleCalls_; }
    const std::optional<std::string>& readinessReason() const { return readinessReason_; }
    const MeetingDetector& machine() const { return machine_; }
    const std::shared_ptr<DetectionJournal>& journal() const { return journal_; }
    const std::weak_ptr<DetectionRecording>& recorder() const { return recorder_; }
    // Whether the one-second tick and the health check are scheduled.
    bool ticking() const { return timer_ != nullptr; }
    bool checkingHealth() const { return healthTimer_ != nullptr; }
    bool hasBrowserObserver() const { return browserObserver_ != nullptr; }
    bool hasNativeObserver() const { return nativeObserver_ != nullptr; }
    bool hasPossibleCallObserver() const { return possibleCallObserver_ != nullptr; }

    // --- Life -------------------------------------------------------------------------
    // Journals "startup" and the configuration, starts the observers the
    // preferences ask for and the health check. Nothing when started.
    void start();
    // Hands a detected recording under way to the user, switches the
    // detector off for this run (the preferences stay), drops queued
    // actions, journals "shutdown", ends the timers and observers.
    void stop();

    // Bounds the grace interval (60…120 s, 90 when not finite), stores,
    // saves and applies the preferences.
    virtual void updatePreferences(DetectionPreferences preferences);
    // Whether the recorder allows automatic recording now, and why not.
    virtual void setRecordingReadiness(bool allowed, std::string reason);

    // --- Reports of the recorder and commands of the user ----------------------------
    void captureStarted(const std::string& occurrenceID);
    void captureHealth(const std::string& occurrenceID, const std::optional<std::string>& problem);
    void capturePaused(const std::string& occurrenceID);
    void captureStopped(const std::string& occurrenceID);
    void captureFailed(const std::string& occurrenceID, const std::string& detail);
    void setManualCaptureBusy(bool busy);
    void userPaused();
    void userStopped();
    virtual void userResumed();
    // Lets a meeting the user stopped record again (a key of
    // `suppressedKeys`).
    void allowRecording(const std::string& key);
    void retryCapture();

    // Whether an automatic start or resume being prepared for `occurrence`
    // may still go on: it is the active occurrence, recording is allowed in
    // automatic mode, it is starting or recovering, its tab is in front,
    // and its target is unchanged.
    virtual bool automaticTargetIsCurrent(const DetectionOccurrence& occurrence) const;
    // The same without the comparison of targets.
    bool canCaptureAutomatically(const std::string& occurrenceID) const;
    // The meeting folder of an occurrence: the recorder's while it records
    // that occurrence, else the folder its automatic start created, as long
    // as that folder is there (a start refused before recording anything
    // leaves no meeting).
    std::optional<std::filesystem::path> meetingFolder(const std::string& occurrenceID) const;

    // --- Diagnostics -------------------------------------------------------------------
    // Journals one observation of the coordinator (a snake_case kind and a
    // sentence); an unchanged detail of the same kind for the same
    // occurrence at most once a minute. The system log gets the kind only:
    // details may name meetings.
    void record(const std::string& kind, const std::string& detail);
    // The setup's diagnostic events, journalled as `record` does.
    void setDiagnostic(const std::string& kind, const std::string& detail) { record(kind, detail); }

    // --- Evidence ---------------------------------------------------------------------
    // One observation, made `age` seconds ago; rejected ones are journalled
    // with the reason and change nothing else.
    void receive(const MeetingEvidence& evidence, double age);
    // A record of the inbox; its age is the larger of its two clocks' ages.
    void receiveBrowserRecord(const StoredDetection& record);
    void receiveAudioScan(const std::vector<AudioProcessSample>& samples, double time, const std::string& detail);

    // One step of the clock: the detector's, then a due capture retry.
    void tick();
    // Recomputes the setup issues and the browser staleness text from the
    // preferences, the permissions and the installed bridges, and journals
    // one "health" line. Changes nothing else.
    void refreshHealth();
    // The one-line summary of the menu-bar menu and the status box.
    std::string statusText() const;
    // Why an automatic recording would not start now (or what it does),
    // stored in `recordingBlockReason` and journalled.
    void updateRecordingDecision();
    // The line under a possible call: why nothing records it yet.
    std::string waitingText(const PossibleCall& call) const;
    // Silences the suggestions of one application for its current audio
    // activity.
    void dismissPossibleCall(const std::string& bundleID);

    // --- Setup actions (outcomes in `setupMessage`) -----------------------------------
    // Installs the native-messaging host for "chrome", "edge" or "brave".
    void installBridge(const std::string& browser);
    // The extension folder among the application's resources, when it
    // holds a manifest.
    std::optional<std::filesystem::path> extensionResourceFolder() const;
    void showBrowserExtensionFolder();
    // Asks for a file through `chooseDiagnosticsLocation`, then writes the
    // redacted report there through the journal; the outcome arrives in
    // `setupMessage` once the file is written. Nothing without a chooser
    // or when the user cancels.
    void exportDiagnostics();

    // Opens the manual recording setup; installed by the recorder.
    std::function<void()> openManualSetup;
    // Registers (true) or unregisters (false) the global recording hot
    // key; installed by the shell.
    std::function<void(bool wanted)> hotkeyChanged;
    // The process's accessibility trust as last measured (the setup
    // permissions' cached value); untrusted when not installed. Installed
    // by the recorder.
    std::function<bool()> accessibilityTrusted;
    // Told when `accessibilityBusSilent` changes; installed by the
    // recorder, whose readiness reason follows it.
    std::function<void()> accessibilityBusChanged;
    // The save dialog of the diagnostics export: the chosen file, or
    // nothing when cancelled. Installed by the shell.
    std::function<std::optional<std::filesystem::path>()> chooseDiagnosticsLocation;

signals:
    void changed();

protected:
    // Copies the detector's state out, journals its events, queues its
    // actions and starts the action loop when it is idle.
    void synchronize();

private:
    struct Diagnostic {
        std::string detail;
        double time = 0;
    };

    template <class T>
    void write(T& field, std::type_identity_t<T> value) {
        if (!(field == value)) {
            field = std::move(value);
            emit changed();
        }
    }

    double now() const { return services_.clock(); }
    // Stores and journals the native observer's status; the health follows
    // a bus that stops or starts answering.
    void setNativeStatus(std::string status);
    std::optional<std::string> activeID() const;
    bool allowsPossibleCall(const PossibleCall& call) const;
    void logConfiguration();
    void configureObservers();
    void configurePossibleCallObserver();
    void configureBrowserObserver();
    void configureNativeObserver();
    void pushRecentEvent(DetectionEvent event);
    // The setup browsers whose host manifest is installed, sorted.
    std::vector<std::string> installedBridges() const;
    std::optional<double> newestBrowserReceipt() const;
    std::string decisionText() const;
    void updateTickTimer();
    void startActionLoop();
    std::string startupDetail() const;
    // Posts `work` to the GUI thread as a call that runs only while this
    // coordinator exists.
    void post(std::function<void(DetectionCoordinator&)> work);
    // The same from any thread, touching nothing of the coordinator there.
    static void postTo(QObject* relay, std::weak_ptr<DetectionCoordinator> weak,
                       std::function<void(DetectionCoordinator&)> work);

    // The action loop.
    void executePending();
    void runLoop();
    void carryOut(const DetectionAction& action, const std::shared_ptr<DetectionRecording>& recorder);
    void startOrResume(const DetectionOccurrence& occurrence, bool resumeOnly,
                       const std::shared_ptr<DetectionRecording>& recorder);
    void handled();
    void skipped();
    void failed(const std::string& occurrenceID, const std::exception_ptr& error);
    DetectionRecording::Completion completion(std::function<void()> success, std::string occurrenceID);

    DetectionPreferences preferences_;
    std::optional<DetectionOccurrence> active_;
    std::vector<MeetingEvidence> candidates_;
    std::set<std::string> suppressedKeys_;
    std::vector<DetectionEvent> recentEvents_;
    std::string nativeStatus_ = "Not enabled";
    std::string browserStatus_ = "Browser extension optional";
    std::optional<Date> lastBrowserEvidence_;
    std::optional<std::string> setupMessage_;
    std::optional<std::string> journalProblem_;
    bool isExecuting_ = false;
    MeetingDetector machine_;
    std::weak_ptr<DetectionRecording> recorder_;
    Services services_;
    std::shared_ptr<DetectionJournal> journal_;
    // The GUI thread's relay of queued calls, taken at construction.
    QObject* relay_;
    std::map<std::string, std::filesystem::path> sessionDirectories_;
    std::vector<DetectionAction> pending_;
    QTimer* timer_ = nullptr;
    QTimer* healthTimer_ = nullptr;
    std::map<std::string, Diagnostic> diagnosticValues_;
    std::map<std::string, double> browserReceipts_;
    std::vector<std::string> setupIssues_;
    std::string recordingBlockReason_ = "Detection is off";
    bool activated_ = false;
    std::shared_ptr<PossibleCallObserver> possibleCallObserver_;
    PossibleCallDetector possibleCallDetector_;
    std::vector<PossibleCall> possibleCalls_;
    std::shared_ptr<NativeMeetingObserver> nativeObserver_;
    std::shared_ptr<BrowserEvidenceObserver> browserObserver_;
    std::optional<double> retryDeadline_;
    int windowRetries_ = 0;
    std::optional<std::string> retryOccurrenceID_;
    std::optional<std::string> readinessReason_;

    // The loop's own state: inside `runLoop`, and waiting for a recorder
    // operation (whose completion may come inside the call).
    bool looping_ = false;
    bool awaiting_ = false;
    SystemLog log_{"Detection"};
};

} // namespace mirvak
