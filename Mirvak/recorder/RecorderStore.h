#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/ArchiveOrganizationSnapshot.h"
#include "Mirvak/catalog/CollectionChange.h"
#include "Mirvak/catalog/PlaybackRequest.h"
#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/MicrophoneSelection.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/recorder/ArchiveSection.h"
#include "Mirvak/recorder/MirvakProblem.h"
#include "Mirvak/recorder/MomentReviewRequest.h"
#include "Mirvak/recorder/MomentShortcut.h"
#include "Mirvak/recorder/RecorderEnvironment.h"
#include "Mirvak/recorder/RecordingIndicator.h"
#include "Mirvak/recorder/RecordingNoteComposer.h"
#include "Mirvak/recorder/ReviewMeetingSequence.h"
#include "Mirvak/search/SavedNoteSearchHit.h"
#include "Mirvak/search/DesktopSearchActivityRoute.h"
#include "MirvakCore/analytics/MeetingDigest.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/capture/CaptureRequest.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/detection/DetectionPause.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"
#include "MirvakCore/archive/library/manifest/MeetingProvider.h"
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/manifest/RecordingQuality.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/archive/transcripts/TranscriptSearchHit.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/llm/LiveTranscriptHistory.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Uuid.h"
#include "MirvakCore/processing/SummaryPreferences.h"
#include "MirvakCore/search/ArchiveFilter.h"
#include "MirvakCore/surfaces/MirvakDeepLink.h"

#include <QObject>

class QTimer;

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <stop_token>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mirvak {

class CalendarCoordinator;
class CalendarMatcher;
class CatalogService;
class ChatCapture;
class SpeakerCaptureCoordinator;
class ChildProcess;
class CloudUploadCoordinator;
class DetectionCoordinator;
class DetectionRecording;
class ExploreModel;
class LiveAssistantSession;
class LiveInsightsSession;
class LoginItemController;
struct MicrophoneCommand;
class MeetingBriefModel;
class MirvakUpdater;
class OnboardingCoordinator;
class PermissionGuidePanel;
class PlaybackPositionStore;
class PostRecordingRequestPersisting;
class ProcessingCoordinator;
class SavedNoteSearchService;
class SemanticSearchModel;
struct SemanticSearchResult;
class DesktopSearchCoordinator;
class SerialExecutor;
class TrackerNotifier;
class UndoRegistrar;
class UserDefaults;
class WorkerSupervision;

// The application's central recording state: what is about to be recorded
// and how, the recording in progress, the archive as the views list it,
// and the coordinators of the other subsystems, which it owns.
//
// Threading: a GUI-thread object. Every field is read and written on the
// GUI thread. Services that run elsewhere (the catalog service, which also
// writes calendar links) return futures; their results come back as
// queued calls (continueOnGuiThread) that find the store gone harmlessly.
// The capture worker is watched by a thread of its own (WorkerSupervision),
// which posts each message and then the exit, tagged with the worker's
// generation, as queued calls; the watchdog and the stop timeout are timers
// of this thread.
//
// Notification: one signal, `changed()`. A write emits it only when the new
// value differs from the stored one; lists the views redraw wholesale
// (entries, health, search hits, the organisation and the pending rows)
// and function values always notify. A side effect attached to a field
// (saving a setting, rescheduling the search, telling processing whether a
// capture is busy, the selection rule) runs on every write, also a silent
// one.
class RecorderStore : public QObject {
    Q_OBJECT

public:
    // The library start-up's constructor: only `archive` is required; an
    // absent coordinator is made here. The standard environment.
    explicit RecorderStore(Archive archive, std::shared_ptr<OnboardingCoordinator> onboarding = {},
                           std::shared_ptr<LoginItemController> loginItem = {},
                           std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests = {},
                           QObject* parent = nullptr);
    // The same with the surroundings chosen by the caller.
    RecorderStore(Archive archive, RecorderEnvironment environment,
                  std::shared_ptr<OnboardingCoordinator> onboarding = {},
                  std::shared_ptr<LoginItemController> loginItem = {},
                  std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests = {},
                  QObject* parent = nullptr);
    ~RecorderStore() override;

    // --- Capture choices and settings --------------------------------------
    const RecordingQuality& recordingQuality() const { return recordingQuality_; }
    void setRecordingQuality(RecordingQuality quality); // saved on every write
    const std::optional<RecordingOptions>& activeRecordingOptions() const { return activeRecordingOptions_; }
    void setActiveRecordingOptions(std::optional<RecordingOptions> options);
    const std::vector<WindowChoice>& windows() const { return windows_; }
    void setWindows(std::vector<WindowChoice> windows);
    const std::optional<std::uint32_t>& windowID() const { return windowID_; }
    void setWindowID(std::optional<std::uint32_t> windowID);
    const std::vector<MicrophoneChoice>& microphones() const { return microphones_; }
    void setMicrophones(std::vector<MicrophoneChoice> microphones);
    const std::set<std::string>& selectedMics() const { return selectedMics_; }
    void setSelectedMics(std::set<std::string> ids); // saved, sorted, on every write
    const std::string& primaryMic() const { return primaryMic_; }
    void setPrimaryMic(std::string id); // saved on every write
    const std::map<std::string, std::string>& microphoneNames() const { return microphoneNames_; }
    void setMicrophoneNames(std::map<std::string, std::string> names);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    bool loadingSources() const { return loadingSources_; }
    void setLoadingSources(bool loading);
    bool showsStartShortcutHint() const { return showsStartShortcutHint_; }
    void setShowsStartShortcutHint(bool shows);

    // --- Window choice and verification -------------------------------------
    // How an operation that waits ends: with nothing, or with the error it
    // failed with (organising calls: the caller shows it).
    using Completion = std::function<void(std::exception_ptr failure)>;
    // The check the recording setup runs just before a manual start: the
    // options must be valid, nothing may be recording, no other check may
    // run; then the desktop's windows and access are looked at afresh (the
    // only wait) and, when a window is needed, the chosen one must still be
    // listed. Only a successful check stores the window list, `windowID`
    // and the trimmed title. Fails with a DetectionInputError whose message
    // the view shows, or with CancellationError when `stop` was requested
    // during the wait (the wait itself runs to its end first). Never starts
    // a recording. `done` runs on the GUI thread, perhaps inside this call.
    void verifySelectedWindow(std::optional<std::uint32_t> windowID, std::string title,
                              std::optional<RecordingOptions> options, Completion done,
                              std::stop_token stop = {});
    // Copies the setup's current windows and microphones (after a fresh
    // look at them) into the store, forgets a chosen window that is gone and
    // saves the microphone names. With setup incomplete or access missing
    // it presents the recording setup instead; while recording or already
    // loading it does nothing. `done` runs on the GUI thread when it ends.
    void refreshSources(std::function<void()> done = {});

    // --- Microphone choice and switching -------------------------------------
    // The microphone in use as the views show it: the setup's choice while
    // idle; during a recording what it captures (off without one).
    MicrophoneSelection currentMicrophoneID() const;
    // False while quitting, while a start is being prepared, and during a
    // recording without microphone, being stopped or starting its capture.
    bool canChangeMicrophone() const;
    // Switches the microphone; ignored when it cannot change now. During a
    // recording the choice must be allowed and connected, and a running
    // worker is told at once; the choice is stored only once the worker was
    // told. Problems go to `problem`; nothing is thrown.
    void selectMicrophone(const MicrophoneSelection& selection);
    // Writes the command as one line to the running worker's standard
    // input; throws PosixError (EBADF) when there is no worker to tell, or
    // the write's error.
    void sendMicrophoneCommand(const MicrophoneCommand& command);

    // --- Recordings detection drives -------------------------------------------
    // These show no alert: every refusal and failure is the error `done`
    // receives (on the GUI thread, perhaps inside the call), for detection
    // to judge. Each checks again after its only wait (the window lookup,
    // or the worker's exit) whatever it checked before.
    //
    // Starts recording a detected meeting with the current options:
    // refuses invalid options, quitting, a setup not ready for automatic
    // recording, another recording or start, missing window capture or
    // microphone access; then reserves the start, looks the meeting's window
    // up when the options need one, and fails with "Capture preparation was
    // cancelled" when a stop, pause or quit came meanwhile, or with
    // DetectionTargetChanged when the occurrence is no longer the one to
    // record. The manifest carries the evidence's title and the detection.
    void startDetectedRecording(const DetectionOccurrence& occurrence, Completion done);
    // Pauses the recording of `detectionID` and ends once the worker has
    // exited and the recording is paused; nothing for another occurrence or
    // a recording already paused.
    void pauseForDetection(const std::string& detectionID, DetectionPause reason, Completion done);
    // Continues the paused recording of the occurrence with a new worker,
    // recording the occurrence's window as looked up now.
    void resumeForDetection(const DetectionOccurrence& occurrence, Completion done);
    // Stops the recording of `detectionID`: a paused one at once, a running
    // one once its worker has exited.
    void stopForDetection(const std::string& detectionID, const std::string& reason, Completion done);
    // Ends when no worker runs any more, polling every 50 ms; fails after
    // 22 s of host uptime (longer than the stop timeout, so a worker that
    // ignores its command is terminated and reconciled first).
    void waitForWorkerExit(Completion done);
    static constexpr double workerExitWaitLimit = 22.0;
    static constexpr std::chrono::milliseconds workerExitPollInterval{50};
    // The window a detected meeting is recorded from: the resolver's when
    // one is set, else the X server's client windows matched against the
    // evidence's target (DetectionWindowUnavailable when none matches).
    std::future<std::uint32_t> resolveDetectedWindow(const DetectionOccurrence& occurrence);
    // Replaces only that lookup.
    std::function<std::future<std::uint32_t>(const DetectionOccurrence&)> detectedWindowResolver;

    // --- Browser captures -------------------------------------------------------
    // Starts or renews speaker and chat capture of the recording under way,
    // once its worker has started and while it runs unpaused with a window;
    // called on the worker's start and on each health report. Posts and
    // never waits. Speaker tags follow "speakers.enabled" (on when absent);
    // chat capture does not.
    void startBrowserCapture();
    // The evidence of detection's active occurrence when it has this id.
    std::optional<MeetingEvidence> detectionEvidence(const std::string& detectionID) const;
    SpeakerCaptureCoordinator& speakerCapture() const { return *speakerCapture_; }
    ChatCapture& chatCapture() const { return *chatCapture_; }

    // --- Setup and onboarding ----------------------------------------------
    // Shows the recording setup (the setup's permissions step once it was
    // completed); nothing while recording.
    void presentRecordingSetup();
    // Opens the settings window at the named tab; installed by the shell.
    std::function<void(const std::string& tab)> openSettings;
    // Whether the desktop lets Mirvak post notifications (answered on the
    // GUI thread, perhaps later), and opening the desktop's notification
    // settings; installed by the shell from its notification centre.
    std::function<void(std::function<void(bool allowed)> answer)> readNotificationAuthorization;
    std::function<void()> openNotificationSettings;
    // Returns the main window to the new-recording screen (no meeting
    // selected, the archive not in front) and dismisses the setup window.
    void showNewRecording();
    // The setup's ten-second test: while the setup is shown and nothing
    // records, looks at the desktop afresh and, when screen and microphone
    // access hold and the setup still lists the window, records it as a
    // real recording titled "Setup test" that stops itself after
    // `setupTestDuration` with the reason "setup_test_complete". Does
    // nothing otherwise; a failed start is reported as the manual start
    // reports it. `done` runs on the GUI thread once the attempt is over.
    // A test whose worker refuses it leaves setupTestRefusal() set and the
    // title field as the user had it before the test.
    void startSetupTest(std::uint32_t windowID, std::function<void()> done = {});
    static constexpr std::chrono::seconds setupTestDuration{10};
    // Shows, updates or hides the guide panel: shown while the setup may
    // present itself, guides a permission or the browser connection, is on
    // screen, and nothing records or quits; hidden otherwise.
    void updatePermissionGuidePanel();
    // Quits and starts the application again, for a permission that takes
    // effect only in a new process. Ignored while recording, while quitting
    // and while the setup is busy. Otherwise: quitting begins (the guide
    // panel hides), the quit check runs (an unsaved note keeps the
    // application open and the panel returns), then a detached shell runs
    // `relaunchScript` with this process's id and the application's
    // executable and terminationRequested() is emitted. A shell that cannot
    // be started is the problem "Couldn’t Reopen Mirvak": quitting is
    // called off and the panel returns.
    void relaunch();
    // The relaunch's shell script: $1 the old process's id, $2 the program.
    // It polls every 0.2 s until that process is gone, then replaces itself
    // with the program; after 150 polls (about 30 s) it gives up with
    // status 1 and starts nothing.
    static constexpr const char* relaunchScript =
        "attempts=0; while kill -0 \"$1\" 2>/dev/null; do attempts=$((attempts + 1)); "
        "[ \"$attempts\" -lt 150 ] || exit 1; sleep 0.2; done; exec \"$2\"";
    // The panel, once it was first shown.
    PermissionGuidePanel* permissionGuidePanel() const { return permissionGuidePanel_.get(); }
    bool allowsSetupPresentation() const { return allowsSetupPresentation_; }
    // Whether the desktop shows the application's tray icon now: the texts
    // that say where the controls are read it (without a tray they live in
    // the window and the launcher icon's menu). Set by the application.
    bool trayIconShown() const { return trayIconShown_; }
    void setTrayIconShown(bool shown);
    // Opens the introduction again at its first step, unless recording:
    // setup may present itself again and the coordinator reopens it (its
    // window comes to the front). False when nothing was done.
    bool reopenIntroduction();
    void setAllowsSetupPresentation(bool allows);
    const std::optional<OnboardingConfiguration>& appliedSetup() const { return appliedSetup_; }
    void setAppliedSetup(std::optional<OnboardingConfiguration> setup);
    bool isSetupTest() const { return isSetupTest_; }
    void setIsSetupTest(bool isSetupTest);
    const std::optional<std::string>& lastSetupTestID() const { return lastSetupTestID_; }
    void setLastSetupTestID(std::optional<std::string> id);
    // Why the worker refused the latest setup test before it recorded
    // anything (the alert's message); cleared by the next test's attempt.
    const std::optional<std::string>& setupTestRefusal() const { return setupTestRefusal_; }
    void setSetupTestRefusal(std::optional<std::string> reason);

    // --- Recording control and worker supervision --------------------------
    const std::shared_ptr<ChildProcess>& process() const { return process_; }
    void setProcess(std::shared_ptr<ChildProcess> process); // updates captureBusy
    const std::optional<Uuid>& startReservation() const { return startReservation_; }
    void setStartReservation(std::optional<Uuid> reservation); // updates captureBusy
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool paused); // updates captureBusy
    const std::optional<std::filesystem::path>& activeDirectory() const { return activeDirectory_; }
    void setActiveDirectory(std::optional<std::filesystem::path> directory);
    const std::optional<std::string>& currentDetectionID() const { return currentDetectionID_; }
    void setCurrentDetectionID(std::optional<std::string> id);
    const Uuid& workerGeneration() const { return workerGeneration_; }
    void setWorkerGeneration(Uuid generation);
    bool requestedStop() const { return requestedStop_; }
    void setRequestedStop(bool requested);
    const std::optional<std::string>& requestedStopReason() const { return requestedStopReason_; }
    void setRequestedStopReason(std::optional<std::string> reason);
    const std::optional<std::string>& workerError() const { return workerError_; }
    void setWorkerError(std::optional<std::string> error);
    const Date& lastMessage() const { return lastMessage_; }
    void setLastMessage(Date date);
    const Date& startupTime() const { return startupTime_; }
    void setStartupTime(Date date);
    bool workerUnresponsive() const { return workerUnresponsive_; }
    void setWorkerUnresponsive(bool unresponsive);
    bool speakerWorkerStarted() const { return speakerWorkerStarted_; }
    void setSpeakerWorkerStarted(bool started);
    // Whether window capture is allowed now, without asking anybody.
    const std::function<bool()>& captureAccessCheck() const { return captureAccessCheck_; }
    void setCaptureAccessCheck(std::function<bool()> check); // always notifies

    // --- Recording: start, pause, resume, stop ---------------------------------
    // The start a person asked for (setup view, menus, automation, the
    // setup test). Failures become `problem`; nothing is thrown. With
    // `presentsSetup`, a start that the setup's readiness refuses opens the
    // recording setup instead of an alert.
    void startRecording(bool setupTest = false, std::optional<RecordingOptions> options = std::nullopt,
                        bool presentsSetup = true);
    // The start of the menus, the palette and the hot key, with the
    // current options: the chosen window is first looked for on the desktop
    // (as verifySelectedWindow looks), so that a window closed meanwhile
    // leaves no empty meeting behind; one that closed is no longer chosen.
    // A refusal's reason goes to `refused`, or becomes `problem` without
    // one. A setup that blocks the start is presented, as startRecording
    // presents it.
    void startRecordingOfChosenWindow(std::function<void(const std::string& reason)> refused = {});
    static constexpr std::string_view closedWindowRefusal =
        "The window chosen to record has closed. Choose another window in New Recording, then start again.";
    static constexpr std::string_view refusedStartTitle = "Can’t Start Recording";
    // The user's Pause (true) or Stop (false).
    void stop(bool pausing);
    // The one request behind every pause and stop: tells a running worker
    // ("pause\n" or "stop\n") and arms the stop timeout, or finalises a
    // paused recording at once. `reason` is journalled by its code. Never
    // throws, never waits.
    void requestStop(bool pausing, std::string_view reason);
    // Continues a paused recording with a new worker for the same folder:
    // a new capture epoch. Failures become `problem`; the recording then
    // stays paused.
    void resumeRecording();

    // --- Capture worker -----------------------------------------------------------
    // How long a worker may take to finish a pause or stop before it is
    // terminated, and how long after that before it is killed. The kill
    // comes only after detection's wait for the worker has given up
    // (`workerExitWaitLimit` after the request): a worker that outlives its
    // termination is first refused as one that did not stop, then ended.
    static constexpr std::chrono::seconds stopTimeout{15};
    static constexpr std::chrono::seconds killAfterTerminate{10};
    // How often the watchdog looks, and the silence and age after which a
    // worker counts as unresponsive (both strictly exceeded).
    static constexpr std::chrono::milliseconds watchdogInterval{2000};
    static constexpr double unresponsiveSilenceSeconds = 10.0;
    static constexpr double unresponsiveAgeSeconds = 20.0;
    // A track whose last sample is older than this (host uptime) is stale.
    static constexpr double staleTrackSeconds = 5.0;

    // Starts a capture worker for a meeting folder whose manifest exists.
    // With a quality, a new request; without, the folder's previous request
    // adapted for a resume. Steps and what each failure leaves changed:
    //   quitting or a worker present: throws, nothing changed;
    //   manifest unreadable: throws the archive's error, nothing changed;
    //   previous request unreadable: throws; generation and per-worker
    //     state reset, "worker_launch_requested" journalled;
    //   request not written, worker.log not opened: throws (the file
    //     error); the same plus the live-transcript fields;
    //   process not started: "worker_launch_failed" journalled, throws.
    // After any failure `process`, `phase`, the watchdog, `startupTime` and
    // `lastMessage` are unchanged. The caller owns `activeDirectory`, the
    // reservation and the alert.
    void launchWorker(const std::filesystem::path& directory, std::optional<std::uint32_t> windowID,
                      std::optional<RecordingQuality> quality);
    // The folder's previous request with this window and the selected
    // microphones; its stored options become `activeRecordingOptions`.
    CaptureRequest previousCaptureRequest(const std::filesystem::path& directory,
                                          std::optional<std::uint32_t> windowID);
    // One entry of the recorder's lifecycle journal in `directory`, else in
    // `activeDirectory`; adds `generation`, `workerPID` (while a worker is
    // set) and `detectionID`. Never fails.
    void recordWorkerEvent(std::string_view kind, std::map<std::string, std::string> fields,
                           const std::optional<std::filesystem::path>& directory = std::nullopt);
    // Applies one message of the worker of `generation` (stale ones are
    // ignored).
    void handleWorkerMessage(const WorkerMessage& message, const Uuid& generation);
    // One tick of the watchdog.
    void watchdogFired();
    // Reconciles the end of the worker of `generation`: reads (and if
    // needed repairs) the manifest, decides the outcome, journals
    // "worker_terminated" and returns the recorder to paused or idle.
    void handleWorkerExit(const ExitStatus& status, const Uuid& generation);
    // The title of the meeting being recorded, for notices.
    std::string currentMeetingTitle() const;
    RecordingIndicator& recordingIndicator() const { return *recordingIndicator_; }

    // --- Live status of the recording ----------------------------------------
    const std::string& phase() const { return phase_; }
    void setPhase(std::string phase);
    const std::optional<MirvakProblem>& problem() const { return problem_; }
    void setProblem(std::optional<MirvakProblem> problem);
    const std::vector<TrackHealth>& health() const { return health_; }
    void setHealth(std::vector<TrackHealth> health); // always notifies
    std::int64_t committedRecordingBytes() const { return committedRecordingBytes_; }
    void setCommittedRecordingBytes(std::int64_t bytes);
    const LiveTranscriptHistory& liveTranscript() const { return liveTranscript_; }
    void setLiveTranscript(LiveTranscriptHistory history); // always notifies
    // Adds or revises one row; always notifies.
    void appendLiveTranscript(const LiveTranscriptUpdate& update);
    const std::string& liveTranscriptStatus() const { return liveTranscriptStatus_; }
    void setLiveTranscriptStatus(std::string status);
    const std::optional<std::filesystem::path>& liveTranscriptDirectory() const { return liveTranscriptDirectory_; }
    void setLiveTranscriptDirectory(std::optional<std::filesystem::path> directory);

    // --- Archive list and organisation ---------------------------------------
    const std::vector<ArchiveEntry>& entries() const { return *entries_; }
    // The same rows, shared: the archive browser's lists point into them,
    // which keeps a listing alive while a presentation still shows it.
    const std::shared_ptr<const std::vector<ArchiveEntry>>& sharedEntries() const { return entries_; }
    std::int64_t archiveRevision() const { return archiveRevision_; }
    std::int64_t archiveTitleRevision() const { return archiveTitleRevision_; }
    const std::vector<std::string>& archiveProblems() const { return archiveProblems_; }
    const std::optional<std::string>& catalogProblem() const { return catalogProblem_; }
    void setCatalogProblem(std::optional<std::string> problem);
    const ArchiveSection& archiveSection() const { return archiveSection_; }
    void setArchiveSection(ArchiveSection section);
    const ArchiveOrganizationSnapshot& organization() const { return organization_; }
    bool organizationLoading() const { return organizationLoading_; }
    bool organizationLoaded() const { return organizationLoaded_; }
    std::int64_t organizationRevision() const { return organizationRevision_; }
    bool collectionMutationPending() const { return collectionMutationPending_; }
    const std::optional<ArchiveEntry>& pendingNewCollectionEntry() const { return pendingNewCollectionEntry_; }
    const std::optional<std::string>& restoringMeetingID() const { return restoringMeetingID_; }
    const std::optional<ArchiveEntry>& pendingTrashEntry() const { return pendingTrashEntry_; }
    bool isTrashingMeeting() const { return isTrashingMeeting_; }
    const std::optional<ArchiveEntry>& pendingRenameEntry() const { return pendingRenameEntry_; }
    bool isRenamingMeeting() const { return isRenamingMeeting_; }

    // --- Search and filters (every write reschedules the search) -------------
    const std::string& search() const { return search_; }
    void setSearch(std::string text);
    const std::optional<MeetingProvider>& archiveProvider() const { return archiveProvider_; }
    void setArchiveProvider(std::optional<MeetingProvider> provider);
    bool archiveDatesEnabled() const { return archiveDatesEnabled_; }
    void setArchiveDatesEnabled(bool enabled);
    const Date& archiveFrom() const { return archiveFrom_; }
    void setArchiveFrom(Date date);
    const Date& archiveThrough() const { return archiveThrough_; }
    void setArchiveThrough(Date date);
    const std::vector<TranscriptSearchHit>& searchHits() const { return searchHits_; }
    void setSearchHits(std::vector<TranscriptSearchHit> hits); // always notifies

    // --- Sections, rows and the window title ---------------------------------
    // The sidebar title of `archiveSection`.
    std::string archiveSectionTitle() const;
    // The rows of the section: a collection's members in list order (none
    // when no collection has its id), else every row.
    std::vector<ArchiveEntry> sectionEntries() const;
    // The provider and whole-day range of the filter controls, in the
    // user's current calendar.
    ArchiveFilter archiveFilter() const;
    // The section's rows the provider and day filter accepts, in order:
    // the meetings a search covers before the organisation filter (the
    // scope of meaning search).
    std::vector<ArchiveEntry> semanticSearchScope() const;
    // The same tests row by row, for views that walk `entries` without
    // copying them: the row belongs to the section; and to the scope with
    // `filter` (archiveFilter(), built once per walk).
    bool inSection(const ArchiveEntry& entry) const;
    bool inSearchScope(const ArchiveEntry& entry, const ArchiveFilter& filter) const;
    // With a search text (`anyText`), the row's title or calendar event
    // holds it: its key (archiveSearchKey of the trimmed text, built once
    // per walk) is in the row's key. Without one, every row matches.
    static bool matchesSearchText(const ArchiveEntry& entry, const std::string& queryKey, bool anyText);
    // The section's rows the filter accepts whose title or calendar event
    // holds the trimmed search text (case and accents ignored).
    std::vector<ArchiveEntry> visibleEntries() const;
    // "Recording", the selected meeting's title, the section's title or
    // "New Recording".
    std::string navigationTitle() const;
    // How long typing must pause before the transcript and saved-note
    // searches run.
    static constexpr std::chrono::milliseconds searchPause{180};
    // A search or open under way: cancelling sets its flag (a late result
    // is then dropped); `finished` is set when its result came back, used
    // or dropped.
    struct SearchTask {
        bool cancelled = false;
        bool finished = false;
        // Handed to the service the task waits for, so that a superseded
        // search stops there too instead of reading on.
        std::stop_source stop;
        void cancel() {
            cancelled = true;
            stop.request_stop();
        }
    };
    // The newest transcript search, also once it finished or was cancelled.
    std::shared_ptr<const SearchTask> searchTask() const { return searchTask_; }
    // The newest transcript search is waiting for its pause or the catalog.
    bool transcriptSearchPending() const;
    // Opens a transcript hit's meeting with playback 3 s before the hit.
    void openSearchHit(const TranscriptSearchHit& hit);
    // Opens a meaning-search passage's meeting with playback 1 s before
    // the passage (never before 0); nothing while recording or when no
    // listed row has the meeting.
    void openSemanticResult(const SemanticSearchResult& result);
    // Opens an action item's moment 2 s early, or the meeting's review when
    // the item has no usable offset.
    void openActionItem(const ActionItem& item, const ArchiveEntry& row);
    // Opens a moment found by Explore: stops the Explore clip player, then
    // plays the meeting on `sourceID` from 2 s before `offset` (from 0 under
    // 2 s) when `offset` is finite and above 0, clearing the review sequence
    // and the moment request; otherwise opens its review without a sequence
    // and without a playback request. Nothing more while recording or when
    // the meeting is not listed.
    void openExploreMoment(const std::string& meetingID, const std::string& sourceID, double offset);
    // Opens a meeting from Explore: stops the Explore clip player, then opens
    // its review with `sequence` turned into the listed entries of those ids
    // in that order (unlisted ids skipped, possibly leaving it empty), or
    // with no sequence when `sequence` is empty. Nothing when the meeting is
    // not listed; openReview refuses while recording.
    void openExploreMeeting(const std::string& meetingID, const std::vector<std::string>& sequence);

    // --- Collections -------------------------------------------------------------
    // No recording, no other organising action, and the row listed with the
    // same identity and finished.
    bool canOrganize(const ArchiveEntry& entry) const;
    // Opens the new-collection form for the entry, unless one is open or
    // the entry cannot be organised.
    void beginNewCollection(const ArchiveEntry& entry);
    // The form closed.
    void setPendingNewCollectionEntry(std::optional<ArchiveEntry> entry); // always notifies
    // Creates a collection holding the entry's meeting. Refused (nothing
    // changed) with CatalogError::invalid when the entry cannot be
    // organised; the service's error is passed on unchanged.
    void createCollection(std::string name, const ArchiveEntry& entry, Completion done = {});
    // One collection edit; `done(true)` when applied. A second edit while
    // one runs answers false at once; a failed one raises "Couldn’t Update
    // Collection".
    void updateCollections(CollectionChange change, std::function<void(bool applied)> done = {});

    // --- Rename, Trash and restore ----------------------------------------------
    bool canRename(const ArchiveEntry& entry) const;
    void beginRename(const ArchiveEntry& entry);
    void setPendingRenameEntry(std::optional<ArchiveEntry> entry); // always notifies
    // Renames the meeting; `done` gets the index warning, or the failure.
    void rename(const ArchiveEntry& entry, std::string title,
                std::function<void(std::optional<std::string> warning, std::exception_ptr failure)> done = {});
    bool canTrash(const ArchiveEntry& entry) const;
    void beginTrash(const ArchiveEntry& entry);
    // Moves the meeting to the Trash; with `undo`, registers "Move to
    // Trash" whose handler restores it. Failures become `problem`. `done`
    // runs at the end in every case; `moved`, before it, only when the
    // meeting went to the Trash, with its row there.
    void moveToTrash(const ArchiveEntry& entry, UndoRegistrar* undo, std::function<void()> done = {},
                     std::function<void(const ArchiveEntry& trashed)> moved = {});
    // The move itself, for a request beginTrash accepted; `done` gets the
    // meeting's row in the Trash, none when it stayed.
    void performTrash(const ArchiveEntry& entry, std::function<void(std::optional<ArchiveEntry>)> done);
    void finishTrash(const std::optional<std::string>& trashedMeetingID);
    // The undo handler's work: a restore, started and not awaited.
    void restoreAfterUndo(const ArchiveEntry& trashed);
    // Brings a meeting of the Trash back; ignored while recording, trashing
    // or restoring. Failures become `problem`.
    void restoreFromTrash(const ArchiveEntry& trashed, std::function<void()> done = {});

    // --- Review navigation ---------------------------------------------------
    bool archivePresented() const { return archivePresented_; }
    void setArchivePresented(bool presented);
    const std::optional<std::string>& selection() const { return selection_; }
    // Runs the selection rule: a review sequence or moment review request
    // for another meeting is dropped; selecting a meeting leaves the
    // archive browser.
    void setSelection(std::optional<std::string> meetingID);
    const std::optional<ReviewMeetingSequence>& reviewSequence() const { return reviewSequence_; }
    void setReviewSequence(std::optional<ReviewMeetingSequence> sequence);
    const std::optional<PlaybackRequest>& playbackRequest() const { return playbackRequest_; }
    void setPlaybackRequest(std::optional<PlaybackRequest> request);
    const std::optional<MomentReviewRequest>& momentReviewRequest() const { return momentReviewRequest_; }
    void setMomentReviewRequest(std::optional<MomentReviewRequest> request);
    // Leaves the review: no selection, no pending playback, the archive
    // browser in front. Nothing while recording.
    void showArchive();
    // The selection may move: no recording, no quit, no organising action
    // or open form, no unsaved or saving note on the selected meeting.
    bool canChangeSelection() const;
    void select(std::optional<std::string> meetingID) { setSelection(std::move(meetingID)); }
    // Drops pending playback and moment requests and any saved-note open
    // under way.
    void clearReviewRequests();
    // Opens a listed meeting for review; with `sequence` (rows in display
    // order), the review steps through its finished meetings.
    void openReview(const ArchiveEntry& entry, std::optional<std::vector<ArchiveEntry>> sequence = std::nullopt);
    // The neighbour the review would step to; changes nothing.
    std::optional<ArchiveEntry> adjacentReviewEntry(ReviewMeetingDirection direction) const;
    // Steps the review, when the caller still shows this sequence and
    // meeting.
    void reviewAdjacent(ReviewMeetingDirection direction, const Uuid& sequenceID, const std::string& currentID);
    // Result codes of handleDeepLink.
    static constexpr int deepLinkApplied = 0;
    static constexpr int deepLinkMeetingNotListed = 1;
    static constexpr int deepLinkRecording = 2;
    static constexpr int deepLinkNotNow = 3;
    int handleDeepLink(const MirvakDeepLink& link);
    // The listed rows of the digest's meetings, in its order.
    std::vector<ArchiveEntry> digestReviewEntries(const MeetingDigest& digest) const;
    void openDigestMeeting(const std::string& meetingID, const MeetingDigest& digest);
    void openDigestHighlight(const MeetingDigest::Highlight& highlight, const MeetingDigest& digest);

    // --- Saved-note search ---------------------------------------------------
    const SavedNoteSearchResults& savedNoteResults() const { return savedNoteResults_; }
    bool isSearchingSavedNotes() const { return isSearchingSavedNotes_; }
    std::shared_ptr<const SearchTask> savedNoteSearchTask() const { return savedNoteSearchTask_; }
    std::shared_ptr<const SearchTask> savedNoteOpenTask() const { return savedNoteOpenTask_; }
    static constexpr std::int64_t savedNoteSearchLimit = 200;
    // Restarts the saved-note search from the search text, section and
    // filters.
    void refreshSearch();
    // Opens a hit of the current results in the review, once the service
    // confirmed it; a stale outcome is dropped.
    void openSavedNote(const SavedNoteSearchHit& hit);

    // --- Moments and notes ---------------------------------------------------
    std::int64_t momentsRevision() const { return momentsRevision_; }
    std::int64_t pendingMomentWrites() const { return pendingMomentWrites_; }
    const std::optional<MomentMarker>& lastMarkedMoment() const { return lastMarkedMoment_; }
    const std::optional<std::string>& momentProblem() const { return momentProblem_; }
    const MomentShortcut& momentShortcut() const { return momentShortcut_; }
    void setMomentShortcut(MomentShortcut shortcut);
    // Registers a new shortcut with the desktop; installed by the shell.
    std::function<void(const MomentShortcut&)> applyMomentShortcut;
    // The row of the recording in progress.
    std::optional<ArchiveEntry> activeEntry() const;
    // A worker runs, not paused, stopping or quitting, the row is listed and
    // the indicator shows recording or degraded.
    bool canMarkMoment() const;
    // Marks a moment at `hostTime` (host uptime seconds, taken when the
    // user acted); false when no moment can be marked now.
    bool markMoment(double hostTime);
    // The same for callers that wait: `done` gets "Mark Moment requires an
    // active recording." or the write's own failure.
    void markMomentAndWait(double hostTime, Completion done);
    // A note or moment changed: views reload; the saved-note search too.
    void momentsDidChange();
    // How long a transient moment notice stays.
    static constexpr std::chrono::milliseconds momentNoticeDuration{2500};

    // --- Notes and quitting --------------------------------------------------
    // The note composer of the entry's meeting, made on first use and kept.
    RecordingNoteComposer& noteComposer(const ArchiveEntry& entry);
    // Whether the meeting has a composer with an unsaved or saving note.
    bool hasNoteInProgress(const std::string& meetingID) const;
    // How long a quit waits for moment and note writes still running, and
    // how often it looks.
    static constexpr double quitWriteWaitSeconds = 10.0;
    static constexpr std::chrono::milliseconds quitWritePoll{20};
    // Decides whether the application may quit, then calls `done`: false
    // when an unsaved note or a write that did not end keeps it open (the
    // problem says which), true otherwise (isQuitting stays set).
    void prepareToQuit(std::function<void(bool mayQuit)> done);

    // --- Application state and widgets --------------------------------------
    bool isQuitting() const { return isQuitting_; }
    void setIsQuitting(bool quitting);
    bool widgetShowMeetingTitles() const { return widgetShowMeetingTitles_; }
    void setWidgetShowMeetingTitles(bool shows); // saved on every write
    const std::optional<std::string>& widgetProblem() const { return widgetProblem_; }
    void setWidgetProblem(std::optional<std::string> problem);
    // (Re)starts the wait after which the heap's freed pages are handed
    // back to the system, off the GUI thread. For whoever has just let go
    // of a large working set (a catalog refresh, a page of Explore over a
    // big library): the allocator would keep those pages, and they would
    // count as resident memory. Restarting the wait folds a burst of such
    // moments into one release.
    void releaseFreedMemoryWhenQuiet();

    // --- Owned services and coordinators ---------------------------------------
    const Archive& archive() const { return archive_; }
    CatalogService& catalogService() const { return *catalogService_; }
    // Where post-recording requests are written: the store a caller
    // supplied, else the catalog service.
    const std::shared_ptr<PostRecordingRequestPersisting>& postRecordingRequests() const {
        return postRecordingRequests_;
    }
    PlaybackPositionStore& playbackPositionStore() const { return *playbackPositionStore_; }
    SavedNoteSearchService& savedNoteSearchService() const { return *savedNoteSearchService_; }
    DesktopSearchCoordinator& desktopSearch() const { return *desktopSearch_; }
    // What a result of the desktop's search asks for. A meeting (its id
    // compared ignoring case) opens in the review; a query shows the
    // archive's Meetings searching for it. Answers true when that happened;
    // otherwise an alert says why ("Meeting Not Found", which also removes
    // the stale item while indexing is on; "Can’t Open Meeting"; "Can’t
    // Search Meetings") and nothing else changes.
    bool openDesktopSearchRoute(const DesktopSearchActivityRoute& route);
    MirvakUpdater& updates() const { return *updates_; }
    CalendarCoordinator& calendars() const { return *calendars_; }
    LoginItemController& loginItem() const { return *loginItem_; }
    OnboardingCoordinator& onboarding() const { return *onboarding_; }
    // Present after construction; callers still check.
    DetectionCoordinator* detection() const { return detection_.get(); }
    ProcessingCoordinator* processing() const { return processing_.get(); }
    UserDefaults& defaults() const { return *environment_.defaults; }
    const RecorderEnvironment& environment() const { return environment_; }

    // Made on first use and kept for the store's life.
    CloudUploadCoordinator& cloudUploads();
    SemanticSearchModel& semanticSearch();
    ExploreModel& explore();
    LiveAssistantSession& liveAssistant();
    LiveInsightsSession& liveInsights();
    MeetingBriefModel& briefs();

    // --- Meeting briefs (RecorderStoreBriefs.cpp) ---------------------------------
    // The event a brief beside `entry` is about: its linked event when that
    // one is eligible, else the clear live event of the calendars around
    // its start, with the provider and meeting id its detection saw.
    std::optional<CalendarEvent> briefEvent(const ArchiveEntry& entry, Date now) const;
    // The events that may be the meeting of `entry` now.
    std::vector<CalendarEvent> briefCandidates(const ArchiveEntry& entry, Date now) const;

    // --- Derived values --------------------------------------------------------
    // A capture worker runs, or the recording is paused, or a start holds
    // its reservation.
    bool isRecording() const;
    // The microphones of the recording while a worker runs or it is paused.
    std::optional<std::set<std::string>> activeMicrophoneIDs() const;

    // --- Recording options and start checks -----------------------------------
    // Derived afresh on every read from the quality, the setup
    // configuration and, for transcription not chosen in the setup, the
    // processing settings.
    RecordingOptions recordingOptions() const;
    // Stores video in the quality (saved) and the rest in the setup
    // configuration (persisted there).
    void setRecordingOptions(const RecordingOptions& options);
    bool isReadyToRecord(const RecordingOptions& options) const;
    // The first reason the options cannot be recorded now, in the order the
    // setup view shows them; nothing when they can.
    std::optional<std::string> recordingSetupProblem(const RecordingOptions& options) const;
    // What a start refused by the setup's readiness tells the user: the
    // setup problem of the options, or, when none applies, the setup's
    // status line.
    std::string startRefusalMessage(const RecordingOptions& options) const;
    // Brings the approved and primary microphones and their names in line
    // with the options (or, without options, with the setup).
    void resolveRecordingInputs(const std::optional<RecordingOptions>& options);
    // The first manifest of a new recording, after resolveRecordingInputs;
    // also makes `options` the active options.
    Meeting newRecordingManifest(std::string title, const RecordingOptions& options);
    // The probes an automatic start makes before it reserves, since it does
    // not trust the setup's stored access alone: window capture when the
    // options need the window, microphone access when they record one.
    // Asks nobody.
    bool permitsAutomaticStart(const RecordingOptions& options) const;
    // Takes a fresh start reservation and returns it.
    Uuid reserveStart();
    // Clears the reservation only while it is still `reservation`.
    void releaseStartReservation(const std::optional<Uuid>& reservation);

    // --- Archive listing --------------------------------------------------------
    // Re-reads the whole library into `entries`; with `recovering`, first
    // repairs interrupted recordings (only the construction's load does).
    // The reading runs on a thread of its own and the rows land later, as
    // one queued call; `then` runs on the GUI thread once a listing that
    // started after this call has landed (or found the store gone: then
    // never). A reload asked while one runs makes exactly one more run
    // after it, for all such requests.
    void reloadArchive(bool recovering, std::function<void()> then = {});
    // The first listing has landed (until then `entries` is empty because
    // nothing was read yet, not because the library is empty).
    bool archiveLoaded() const { return archiveLoaded_; }
    // Runs `work` once the first listing has landed (now, when it has): what
    // names a meeting (a link, a search result) given before then would
    // find nothing yet.
    void whenArchiveLoaded(std::function<void()> work);
    // Links a finished meeting to its calendar event and replaces its row.
    void enrichWithCalendar(const std::filesystem::path& directory);
    // Starts a transcript search for the current text and filters and,
    // with the flag, refreshes the saved-note search.
    void scheduleSearch(bool refreshingSavedNotes);
    // Loads the collections and the Trash.
    void loadOrganization();

    // --- Processing one finished meeting on request ---------------------------
    // No Trash move or restore runs, the meeting is listed under the same
    // folder and finished, and it is not the folder being recorded.
    bool canRequestPostRecordingProcessing(const ArchiveEntry& entry) const;
    // Writes the request into the manifest through `postRecordingRequests`
    // (nothing is written when the stored request has the same
    // fingerprint), then replaces the listed row, counts an archive change
    // and reloads the organisation. `confirmedSummary` is the settings the
    // user consented to; its fingerprint goes with the request. `done`
    // gets the coordinator, or the failure (refusals are CatalogError),
    // on the GUI thread, perhaps inside this call.
    void recordPostRecordingRequest(const ArchiveEntry& entry, std::optional<SummaryPreferences> confirmedSummary,
                                    std::function<void(ProcessingCoordinator*, std::exception_ptr)> done);
    // Records the request and asks the coordinator to process the meeting;
    // fails without asking when the confirmed settings are no longer the
    // current ones.
    void requestPostRecordingProcessing(const ArchiveEntry& entry, std::optional<SummaryPreferences> confirmedSummary,
                                        Completion done);
    // Queues the failed jobs again. With automatic processing on the
    // coordinator retries them on its own (its failures become its
    // problem); otherwise the request is recorded again first. A stored
    // request confirmed for other summary settings is refused.
    void retryPostRecordingProcessing(const ArchiveEntry& entry, std::vector<std::string> jobIDs, Completion done);

    // --- Setup synchronisation with detection ----------------------------------
    void applySetup();
    void applyDetectionPreferences(const DetectionPreferences& preferences);

signals:
    void changed();
    // A relaunch has started its successor and asks the application to
    // terminate along its usual quit path.
    void terminationRequested();
    // The transcript search is to run again for the current text and
    // filters; `refreshingSavedNotes` says whether the saved-note search
    // restarts too.
    void searchScheduled(bool refreshingSavedNotes);
    // The saved-note search is to run again over the new rows.
    void savedNoteSearchRequested();

private:
    // The one way fields are written: stores `value`, runs `effect` (on
    // every write, also a silent one) and emits changed() when the value
    // differed.
    template <class T, class Effect>
    void write(T& field, std::type_identity_t<T> value, Effect&& effect) {
        const bool differs = !(field == value);
        field = std::move(value);
        effect();
        if (differs) {
            emit changed();
        }
    }
    template <class T>
    void write(T& field, std::type_identity_t<T> value) {
        write(field, std::move(value), [] {});
    }
    // The same for fields whose every write notifies: lists redrawn
    // wholesale, rows and function values.
    template <class T>
    void writeAlways(T& field, std::type_identity_t<T> value) {
        field = std::move(value);
        emit changed();
    }

    // Brings the setup's window and microphone lists up to date, one check
    // at a time: with a check already running (or setup shutting down) it
    // goes on with the lists as they are; otherwise it marks the setup as
    // checking, waits for a refresh already running, runs one of its own
    // and clears the mark. `then` runs on the GUI thread, perhaps inside
    // this call.
    void refreshOnboardingSources(std::function<void()> then);
    // Stops the setup test recorded in `folder` after setupTestDuration,
    // provided it is still that test.
    void armSetupTestTimer(const std::filesystem::path& folder);
    // A relaunch whose shell did not start: quitting is called off, the
    // problem says why and the guide panel returns.
    void failRelaunch(const std::string& description);
    // The end of every automatic start after its reservation.
    void finishDetectedStart(const Uuid& reservation, const std::string& detectionID);
    // Withdraws both browser captures without waiting.
    void stopBrowserCapture();
    void construct(std::shared_ptr<OnboardingCoordinator> onboarding, std::shared_ptr<LoginItemController> loginItem,
                   std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests);
    void loadMicrophoneChoices();
    void setUpDetection();
    void installOnboardingCallbacks();
    void setUpProcessing();
    void updateCaptureBusy();
    void applySelectionRule();
    void openManualSetup();
    void processingSettled(const std::set<std::string>& meetingIDs);
    void refreshCatalog();
    void refreshSavedNoteSearch();
    const ArchiveEntry* firstRowWithID(const std::string& meetingID) const;
    void applyReturnedCollections(ArchiveCollections collections, bool afterUpdate);
    bool listedUnderSameFolder(const ArchiveEntry& entry) const;
    bool allowedBesideActiveRecording(const ArchiveEntry& entry) const;
    void reportTrashFailure(const std::string& message);
    void trashSucceeded(const ArchiveEntry& entry, const std::filesystem::path& trashFolder,
                        const std::function<void(std::optional<ArchiveEntry>)>& done);
    void requestPlayback(const std::string& meetingID, std::string sourceID, double start);
    void saveMarkedMoment(const ArchiveEntry& entry, double hostTime, Completion done);
    void waitForMomentWrites(double since, std::function<void(bool)> done);
    void finishQuitCheck(std::function<void(bool)> done);
    void addPendingMomentWrites(std::int64_t delta);
    void setIsSearchingSavedNotes(bool searching);
    bool filterIncludes(const ArchiveFilter& filter, const ArchiveEntry& entry) const;
    void replaceEntries(std::vector<ArchiveEntry> entries);
    struct ArchiveListing;
    // The meetings of recordings this process started. The start-up repair
    // runs on the listing thread and may still be at work when a recording
    // starts: it leaves these meetings alone. A meeting is claimed before
    // its folder is created, so the walk never finds it unclaimed.
    struct RecordingClaims {
        std::mutex mutex;
        std::set<std::string> meetingIDs;
        void claim(const std::string& meetingID);
        bool claimed(const std::string& meetingID);
    };
    // What the listing thread keeps from one listing to the next: the
    // manifests and folders it read, and the rows it built from them, which
    // a listing that finds nothing changed hands on as they are.
    struct ListingMemory {
        Archive::ManifestCache manifests;
        std::shared_ptr<const std::vector<ArchiveEntry>> rows;
    };
    // Ends with `CancellationError` once a stop is requested on `stop` (the
    // store is going away): between two folders of the sweep, two entries
    // of the walk or two recovered meetings. Rows are kept only from a
    // listing that ended.
    static ArchiveListing listLibrary(const Archive& archive, bool recovering, ListingMemory& memory,
                                      RecordingClaims& claims, std::stop_token stop);
    // Creates the folder of a recording this process starts, claimed first.
    std::filesystem::path createRecordingFolder(const Meeting& manifest);
    void startListing(bool recovering, std::vector<std::function<void()>> waiters);
    void applyListing(ArchiveListing listing);
    void setArchiveProblems(std::vector<std::string> problems);
    void calendarLinkWritten(const std::string& meetingID, ArchiveEntry row);
    bool processingEnabled() const;
    void decideLiveTranscription(CaptureRequest& request);
    void armWatchdog();
    void sendCommand(bool pausing);
    void finalizePausedRecording();
    void enforceStopTimeout(std::weak_ptr<ChildProcess> process);
    void stopTimedOut(const std::weak_ptr<ChildProcess>& process);
    bool isCurrentRunningWorker(const std::shared_ptr<ChildProcess>& process) const;
    void startFailed(const std::string& message);

    RecorderEnvironment environment_;
    Archive archive_;

    RecordingQuality recordingQuality_;
    std::optional<RecordingOptions> activeRecordingOptions_;
    std::vector<WindowChoice> windows_;
    std::optional<std::uint32_t> windowID_;
    std::vector<MicrophoneChoice> microphones_;
    std::set<std::string> selectedMics_;
    std::string primaryMic_;
    std::map<std::string, std::string> microphoneNames_;
    std::string title_;
    bool loadingSources_ = false;
    bool showsStartShortcutHint_ = false;

    bool allowsSetupPresentation_ = true;
    bool trayIconShown_ = false;
    std::optional<OnboardingConfiguration> appliedSetup_;
    bool isSetupTest_ = false;
    std::optional<std::string> lastSetupTestID_;
    std::optional<std::string> setupTestRefusal_;
    // What the title field held when the running setup test replaced it
    // with the test's own title.
    std::string titleBeforeSetupTest_;

    std::shared_ptr<ChildProcess> process_;
    std::optional<Uuid> startReservation_;
    bool isPaused_ = false;
    std::optional<std::filesystem::path> activeDirectory_;
    // The folder a start made for the running worker, until that worker
    // reports its start. Before then nothing of the user's is in it, so a
    // worker that refuses to start (too little free space) leaves no
    // meeting behind.
    std::optional<std::filesystem::path> unstartedFolder_;
    std::optional<std::string> currentDetectionID_;
    Uuid workerGeneration_ = Uuid::random();
    bool requestedStop_ = false;
    std::optional<std::string> requestedStopReason_;
    std::optional<std::string> workerError_;
    Date lastMessage_ = Date::now();
    Date startupTime_ = lastMessage_;
    bool workerUnresponsive_ = false;
    // The recorder itself terminated the worker after its stop timeout:
    // its end says nothing about access to the screen or the sound.
    bool workerTerminatedAfterStopTimeout_ = false;
    // The worker generation whose recording was journaled as keeping no
    // chat for want of a recorded window.
    std::optional<Uuid> chatWithoutWindowJournaled_;
    bool speakerWorkerStarted_ = false;
    std::function<bool()> captureAccessCheck_;
    // The worker's watcher, the watchdog, and the host uptime of the launch
    // and of the last sign of life: silence is measured on that clock, so
    // a change of the wall clock never makes a worker look silent.
    std::shared_ptr<WorkerSupervision> supervision_;
    QTimer* watchdog_ = nullptr;
    double startupUptime_ = 0;
    double lastMessageUptime_ = 0;

    std::string phase_ = "Ready";
    std::optional<MirvakProblem> problem_;
    std::vector<TrackHealth> health_;
    std::int64_t committedRecordingBytes_ = 0;
    LiveTranscriptHistory liveTranscript_;
    std::string liveTranscriptStatus_ = "Live transcription is off";
    std::optional<std::filesystem::path> liveTranscriptDirectory_;

    // Never null; replaced whole, never edited, since the browser shares it.
    std::shared_ptr<const std::vector<ArchiveEntry>> entries_ = std::make_shared<const std::vector<ArchiveEntry>>();
    bool archiveLoaded_ = false;
    std::vector<std::function<void()>> archiveLoadedWaiters_;
    // The library is read on `listingExecutor_`, one listing at a time;
    // what it read is kept for the next one.
    std::unique_ptr<SerialExecutor> listingExecutor_;
    std::shared_ptr<ListingMemory> listingMemory_ = std::make_shared<ListingMemory>();
    // Restarted by each catalog refresh: once the library's listing and
    // catalog have been quiet this long, the memory their work let go is
    // handed back to the system on the listing thread.
    QTimer* freedMemoryRelease_ = nullptr;
    static constexpr int freedMemoryReleaseDelayMilliseconds = 5'000;
    std::shared_ptr<RecordingClaims> recordingClaims_ = std::make_shared<RecordingClaims>();
    bool listingRunning_ = false;
    bool listingQueued_ = false;
    bool queuedRecovering_ = false;
    std::vector<std::function<void()>> queuedListingWaiters_;
    std::int64_t listingGeneration_ = 0;
    std::int64_t archiveRevision_ = 0;
    std::int64_t archiveTitleRevision_ = 0;
    std::vector<std::string> archiveProblems_;
    std::optional<std::string> catalogProblem_;
    ArchiveSection archiveSection_;
    ArchiveOrganizationSnapshot organization_;
    bool organizationLoading_ = false;
    bool organizationLoaded_ = false;
    std::int64_t organizationRevision_ = 0;
    bool collectionMutationPending_ = false;
    std::optional<ArchiveEntry> pendingNewCollectionEntry_;
    std::optional<std::string> restoringMeetingID_;
    std::optional<ArchiveEntry> pendingTrashEntry_;
    bool isTrashingMeeting_ = false;
    std::optional<ArchiveEntry> pendingRenameEntry_;
    bool isRenamingMeeting_ = false;

    std::string search_;
    std::optional<MeetingProvider> archiveProvider_;
    bool archiveDatesEnabled_ = false;
    Date archiveFrom_ = lastMessage_;
    Date archiveThrough_ = lastMessage_;
    std::vector<TranscriptSearchHit> searchHits_;
    std::shared_ptr<SearchTask> searchTask_;

    bool archivePresented_ = true;
    std::optional<std::string> selection_;
    std::optional<ReviewMeetingSequence> reviewSequence_;
    std::optional<PlaybackRequest> playbackRequest_;
    std::optional<MomentReviewRequest> momentReviewRequest_;

    std::int64_t momentsRevision_ = 0;
    std::int64_t pendingMomentWrites_ = 0;
    std::optional<MomentMarker> lastMarkedMoment_;
    std::optional<std::string> momentProblem_;
    MomentShortcut momentShortcut_;
    std::map<std::string, std::shared_ptr<RecordingNoteComposer>> recordingNoteComposers_;

    SavedNoteSearchResults savedNoteResults_;
    bool isSearchingSavedNotes_ = false;
    std::shared_ptr<SearchTask> savedNoteSearchTask_;
    std::shared_ptr<SearchTask> savedNoteOpenTask_;
    std::int64_t savedNoteSearchGeneration_ = 0;
    std::int64_t savedNoteOpenGeneration_ = 0;

    bool isQuitting_ = false;
    bool widgetShowMeetingTitles_ = false;
    std::optional<std::string> widgetProblem_;

    RecordingIndicator* recordingIndicator_ = nullptr;
    std::shared_ptr<MirvakUpdater> updates_;
    std::shared_ptr<LoginItemController> loginItem_;
    std::shared_ptr<OnboardingCoordinator> onboarding_;
    std::shared_ptr<CalendarCoordinator> calendars_;
    std::shared_ptr<CatalogService> catalogService_;
    std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests_;
    std::unique_ptr<PlaybackPositionStore> playbackPositionStore_;
    std::shared_ptr<SavedNoteSearchService> savedNoteSearchService_;
    std::shared_ptr<DesktopSearchCoordinator> desktopSearch_;
    std::shared_ptr<DetectionCoordinator> detection_;
    // What detection holds of this store, weakly: it goes when the store
    // goes.
    std::shared_ptr<DetectionRecording> detectionLink_;
    std::shared_ptr<ProcessingCoordinator> processing_;
    std::shared_ptr<PermissionGuidePanel> permissionGuidePanel_;
    std::shared_ptr<SpeakerCaptureCoordinator> speakerCapture_;
    std::shared_ptr<ChatCapture> chatCapture_;

    std::shared_ptr<CloudUploadCoordinator> cloudUploads_;
    std::shared_ptr<SemanticSearchModel> semanticSearch_;
    std::shared_ptr<ExploreModel> explore_;
    std::shared_ptr<LiveAssistantSession> liveAssistant_;
    std::shared_ptr<LiveInsightsSession> liveInsights_;
    std::shared_ptr<MeetingBriefModel> briefs_;
};

} // namespace mirvak
