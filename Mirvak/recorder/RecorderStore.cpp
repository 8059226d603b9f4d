/*
 * Builds the recorder's central object and keeps its state: construct() loads stored settings,
 * creates services through the environment's factories and wires their callbacks back into the
 * store. Many of those callbacks hold it through a QPointer, because services are shared and may
 * outlive it. Setters built on write or writeAlways change the state, some with a hook that saves
 * a setting, schedules a search or tells processing whether capture is busy. Construction order
 * matters: onboarding comes before detection, which borrows its permissions, and processing comes
 * last, so that setters called earlier find no coordinator to notify.
 */
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/recorder/RecordingQualityPersistence.h"

#include "Mirvak/assistant/AIPreferences.h"
#include "Mirvak/assistant/LLMAPIKeyStore.h"
#include "Mirvak/assistant/LiveAssistantSession.h"
#include "Mirvak/assistant/LiveInsightsSession.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/calendar/MeetingBriefModel.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/catalog/PlaybackPositionService.h"
#include "Mirvak/catalog/PlaybackPositionStore.h"
#include "Mirvak/catalog/PostRecordingRequestPersisting.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection/DetectionJournal.h"
#include "Mirvak/detection/DetectionRecording.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/PermissionGuidePanel.h"
#include "Mirvak/processing/ProcessingCoordinator.h"
#include "Mirvak/processing/ProcessingRepository.h"
#include "Mirvak/processing/ProcessingRunner.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/TrackerNotifier.h"
#include "Mirvak/search/SavedNoteSearchService.h"
#include "Mirvak/search/SemanticSearchModel.h"
#include "Mirvak/search/DesktopSearchCoordinator.h"
#include "Mirvak/settings/LoginItemController.h"
#include "MirvakCore/llm/SummaryProviderHandOver.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "Mirvak/recorder/WorkerSupervision.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {
namespace {

// The keys under which choices are kept between runs. Renaming one makes the saved value
// unreachable, and loading then falls back to its default.
constexpr std::string_view approvedMicsKey = "capture.approvedMics";
constexpr std::string_view primaryMicKey = "capture.primaryMic";
constexpr std::string_view micNamesKey = "capture.micNames";
constexpr std::string_view widgetTitlesKey = "widgets.showMeetingTitles";

// A function-local static is initialized once, even when several threads log for the first time
// together.
const SystemLog& settingsLog() {
    // Never destroyed: threads that outlive main (a helper's watcher, a
    // worker's supervisor) may still log while the process exits.
    static const SystemLog* const log = new SystemLog("RecorderSettings");
    return *log;
}

// Settings are saved as a side effect of a field write, which cannot fail
// towards the view that made it; a failed save is logged and the value
// stays in memory for this session.
template <class F>
void saveSetting(std::string_view key, F save) {
    try {
        save();
    } catch (const std::exception& error) {
        // Only exceptions derived from std::exception end here. The key is part of the text, as in
        // "Setting capture.primaryMic could not be saved", followed by the reason.
        settingsLog().error(std::string("Setting ") + std::string(key) + " could not be saved: " + error.what());
    }
}

// The names under "capture.micNames" when every value is text; otherwise
// none at all, since a damaged map cannot be trusted entry by entry.
std::map<std::string, std::string> loadMicrophoneNames(const UserDefaults& defaults) {
    std::map<std::string, std::string> names;
    const auto stored = defaults.data(micNamesKey);
    // Nothing stored is no error and gives an empty map.
    if (!stored) {
        return names;
    }
    try {
        const nlohmann::json value = json::parse(*stored);
        // Valid JSON can still be a list or a number, so the shape is checked before the items are
        // read as pairs of id and name.
        if (!value.is_object()) {
            return {};
        }
        for (const auto& [id, name] : value.items()) {
            if (!name.is_string()) {
                // Returns a fresh map rather than names, which may already hold earlier entries:
                // {"a":"Desk","b":3} yields nothing at all, not just "Desk".
                return {};
            }
            names.emplace(id, name.get<std::string>());
        }
    } catch (const std::exception&) {
        // A parse that throws counts as damage too: the store then starts without names instead of
        // failing in its constructor.
        return {};
    }
    return names;
}

// Detection's view of the store, through which it holds the store weakly.
// An operation asked of a store that is gone ends with a cancellation.
class DetectionLink : public DetectionRecording {
public:
    // Runs while the store is still inside construct(), so it only keeps the pointer and calls
    // nothing on it.
    explicit DetectionLink(RecorderStore* store) : store_(store) {}
    std::optional<std::filesystem::path> activeDirectory() const override {
        return store_ ? store_->activeDirectory() : std::nullopt;
    }
    std::optional<std::string> currentDetectionID() const override {
        return store_ ? store_->currentDetectionID() : std::nullopt;
    }
    bool isRecording() const override { return store_ && store_->isRecording(); }
    void clearCurrentDetectionID() override {
        if (store_) {
            store_->setCurrentDetectionID(std::nullopt);
        }
    }
    void startDetectedRecording(const DetectionOccurrence& occurrence, Completion done) override {
        if (!store_) {
            // The completion runs here, before the call returns, so a caller must be ready for the
            // answer while still inside startDetectedRecording(). Pause, resume and stop answer
            // the same way without a store.
            return done(std::make_exception_ptr(CancellationError()));
        }
        // The completion is moved on, so from here the answer is up to the store.
        store_->startDetectedRecording(occurrence, std::move(done));
    }
    void pauseForDetection(const std::string& detectionID, DetectionPause reason, Completion done) override {
        if (!store_) {
            return done(std::make_exception_ptr(CancellationError()));
        }
        store_->pauseForDetection(detectionID, reason, std::move(done));
    }
    void resumeForDetection(const DetectionOccurrence& occurrence, Completion done) override {
        if (!store_) {
            return done(std::make_exception_ptr(CancellationError()));
        }
        store_->resumeForDetection(occurrence, std::move(done));
    }
    void stopForDetection(const std::string& detectionID, const std::string& reason, Completion done) override {
        if (!store_) {
            return done(std::make_exception_ptr(CancellationError()));
        }
        store_->stopForDetection(detectionID, reason, std::move(done));
    }

private:
    QPointer<RecorderStore> store_;
};

} // namespace

// Passes a default-constructed environment to the full constructor, so both forms share one path
// of initialization.
RecorderStore::RecorderStore(Archive archive, std::shared_ptr<OnboardingCoordinator> onboarding,
                             std::shared_ptr<LoginItemController> loginItem,
                             std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests, QObject* parent)
    : RecorderStore(std::move(archive), RecorderEnvironment(), std::move(onboarding), std::move(loginItem),
                    std::move(postRecordingRequests), parent) {}

// The environment is kept in its completed() form because construct() calls most of its factories
// without testing them. That call sits in the body, where environment_ and archive_ are already
// initialized, since both are used by it.
RecorderStore::RecorderStore(Archive archive, RecorderEnvironment environment,
                             std::shared_ptr<OnboardingCoordinator> onboarding,
                             std::shared_ptr<LoginItemController> loginItem,
                             std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests, QObject* parent)
    : QObject(parent), environment_(environment.completed()), archive_(std::move(archive)),
      listingExecutor_(std::make_unique<SerialExecutor>()) {
    construct(std::move(onboarding), std::move(loginItem), std::move(postRecordingRequests));
}

// Defaulted in this file, where the included headers make the service types complete; a unique_ptr
// cannot delete an incomplete type.
RecorderStore::~RecorderStore() = default;

void RecorderStore::construct(std::shared_ptr<OnboardingCoordinator> onboarding,
                              std::shared_ptr<LoginItemController> loginItem,
                              std::shared_ptr<PostRecordingRequestPersisting> postRecordingRequests) {
    // Dereferenced without a test, so a completed environment must carry defaults.
    UserDefaults& settings = *environment_.defaults;
    // The fields' own initial values cover the capture choices, the live
    // status and the archive list; what follows is the order in which the
    // stored settings and the owned services come in.
    recordingQuality_ = RecordingQualityPersistence::load(settings);
    updates_ = environment_.makeUpdater();
    // A setting that was never stored counts as false.
    widgetShowMeetingTitles_ = settings.boolean(widgetTitlesKey).value_or(false);
    momentShortcut_ = MomentShortcut::load(settings);
    captureAccessCheck_ = environment_.captureAccessCheck;
    // Created with the store as its parent, which deletes it under Qt's ownership rules, so the
    // raw pointer needs no delete.
    recordingIndicator_ = new RecordingIndicator(environment_.indicatorTimers, this);

    loginItem_ = loginItem ? std::move(loginItem) : std::make_shared<LoginItemController>();
    // Noted before the move below, which empties the parameter; the test further down could no
    // longer tell a given onboarding from one made here.
    const bool onboardingGiven = onboarding != nullptr;
    onboarding_ = onboardingGiven ? std::move(onboarding) : environment_.makeOnboarding(environment_.defaults);
    // What the permission checker already knows; its first refresh comes
    // when the application starts the coordinator.
    onboarding_->updateAccess();

    const std::filesystem::path supportRoot = Archive::supportRoot(archive_.root());
    calendars_ = environment_.makeCalendars(supportRoot);
    catalogService_ = environment_.makeCatalogService(archive_);
    // The catalog service also takes the post-recording requests when no other object is passed
    // in, so it has to be created first.
    postRecordingRequests_ = postRecordingRequests ? std::move(postRecordingRequests)
                                                   : std::shared_ptr<PostRecordingRequestPersisting>(catalogService_);
    playbackPositionStore_ = std::make_unique<PlaybackPositionStore>(std::make_shared<PlaybackPositionService>(
        archive_.root(), supportRoot / "playback-positions.json"));
    savedNoteSearchService_ = environment_.makeSavedNoteSearch(archive_.root());
    desktopSearch_ = environment_.makeDesktopSearch(archive_);
    speakerCapture_ = environment_.makeSpeakerCapture(environment_);
    chatCapture_ = environment_.makeChatCapture();
    // What becomes of the chat is journaled beside the meeting, so that a
    // recording without a chat says why.
    {
        // Each report travels through the relay, and self is tested only once the call arrives on
        // the GUI thread, since the store may be destroyed between the report and its delivery.
        QObject* relay = detail::guiThreadRelay();
        QPointer<RecorderStore> self(this);
        chatCapture_->setReport([relay, self](const std::filesystem::path& directory, const std::string& status,
                                              const std::string& detail) {
            // The queued call runs after the reporting function has returned, so directory, status
            // and detail are captured by value; the references would have expired by then.
            QMetaObject::invokeMethod(
                relay,
                [self, directory, status, detail] {
                    if (self) {
                        self->recordWorkerEvent("chat_capture", {{"status", status}, {"detail", detail}}, directory);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    loadMicrophoneChoices();
    reloadArchive(true);
    // Comes after onboarding_ exists, because the accessibility callback captures it, and before
    // applySetup(), so that the setup is first applied with detection in place.
    setUpDetection();
    installOnboardingCallbacks();
    // A configuration that arrives with a given onboarding is recorded as applied, and this has to
    // happen before applySetup() runs. An onboarding made here skips the step.
    if (onboardingGiven) {
        setAppliedSetup(onboarding_->configuration());
    }
    applySetup();
    // setUpDetection() leaves detection_ null when the factory returns no coordinator.
    if (detection_) {
        QPointer<RecorderStore> self(this);
        detection_->openManualSetup = [self] {
            if (self) {
                self->openManualSetup();
            }
        };
    }
    setUpProcessing();
}

// Absent settings give no approved microphones, an empty primary id and no names. The approved ids
// pass through a set, which sorts them and drops duplicates: a stored list of b, a, a becomes a,
// b.
void RecorderStore::loadMicrophoneChoices() {
    const UserDefaults& settings = *environment_.defaults;
    const auto approved = settings.stringArray(approvedMicsKey).value_or(std::vector<std::string>());
    setSelectedMics(std::set<std::string>(approved.begin(), approved.end()));
    setPrimaryMic(settings.string(primaryMicKey).value_or(""));
    setMicrophoneNames(loadMicrophoneNames(settings));
}

void RecorderStore::setUpDetection() {
    const DetectionPreferences preferences = DetectionCoordinator::loadPreferences(*environment_.defaults);
    auto journal = std::make_shared<DetectionJournal>(environment_.applicationSupportRoot / "Detection" / "Journal");
    detectionLink_ = std::make_shared<DetectionLink>(this);
    std::shared_ptr<DetectionCoordinator> coordinator =
        environment_.makeDetection(preferences, journal, detectionLink_);
    if (!coordinator) {
        // Detection is optional. Without a coordinator detection_ stays null, so users of the
        // pointer have to test it, as construct() and the diagnostic callback do.
        return;
    }
    // The journal may fail on its own queue; the coordinator records the
    // failure on the GUI thread, and only while it still exists.
    std::weak_ptr<DetectionCoordinator> weakCoordinator = coordinator;
    QObject* relay = detail::guiThreadRelay();
    journal->failure = [relay, weakCoordinator](const std::string& message) {
        QMetaObject::invokeMethod(
            relay,
            [weakCoordinator, message] {
                if (auto coordinator = weakCoordinator.lock()) {
                    coordinator->setJournalProblem(message);
                }
            },
            Qt::QueuedConnection);
    };
    // The setup's permission checks keep the accessibility trust current;
    // the health check reads their last answer instead of asking the bus.
    coordinator->accessibilityTrusted = [onboarding = onboarding_] {
        return onboarding->permissions().accessibilityTrusted();
    };
    // Queued: the readiness it leads to may reconfigure detection, which
    // tells of its bus again.
    coordinator->accessibilityBusChanged = [this] {
        QMetaObject::invokeMethod(
            this, [this] { applySetup(); }, Qt::QueuedConnection);
    };
    // Stored last, so whoever reaches the coordinator through detection_ finds its callbacks
    // installed.
    detection_ = std::move(coordinator);
}

// An onboarding passed to the constructor may be shared with its giver and outlive the store,
// hence the weak pointer in each callback. The callbacks run directly inside the onboarding's own
// call; nothing here queues them.
void RecorderStore::installOnboardingCallbacks() {
    QPointer<RecorderStore> self(this);
    onboarding_->guidePresentationChanged = [self] {
        if (self) {
            self->updatePermissionGuidePanel();
        }
    };
    onboarding_->finished = [self] {
        if (self) {
            self->setAppliedSetup(std::nullopt);
        }
    };
    onboarding_->changed = [self] {
        if (self) {
            self->applySetup();
        }
    };
    // Diagnostics are recorded by detection; when there is no coordinator they are dropped.
    onboarding_->diagnostic = [self](const std::string& name, const std::string& value) {
        if (self && self->detection_) {
            self->detection_->record(name, value);
        }
    };
}

namespace {

// A timer of the processing coordinator on this thread's event loop.
class CoordinatorTimer : public ProcessingCoordinator::Timer {
public:
    // The timer starts on construction and stops on destruction, since the QTimer is a member, so
    // whoever receives the object from makeTimer must keep it for as long as the action is wanted.
    // With 500 ms and repeating false the action runs once after half a second; with repeating
    // true it runs every half second.
    CoordinatorTimer(std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
        timer_.setInterval(interval);
        timer_.setSingleShot(!repeating);
        // The action runs on the thread the timer lives in, which needs a running event loop. The
        // connection owns the action and ends together with timer_.
        QObject::connect(&timer_, &QTimer::timeout, [action = std::move(action)] { action(); });
        timer_.start();
    }

private:
    QTimer timer_;
};

// The library's own job queue and worker runner; answers and exits come
// back to the GUI thread.
std::shared_ptr<ProcessingCoordinator> standardProcessing(const Archive& archive,
                                                          std::shared_ptr<UserDefaults> defaults) {
    QObject* relay = detail::guiThreadRelay();
    ProcessingCoordinator::Services services;
    // Queued even when the caller is already on the GUI thread, so posted work does not run inside
    // the call that posted it.
    services.post = [relay](std::function<void()> work) {
        QMetaObject::invokeMethod(relay, std::move(work), Qt::QueuedConnection);
    };
    // A cloud provider's summary is planned only with a key in the keyring.
    auto repository = std::make_shared<ProcessingRepository>(
        archive.root(), [](LLMProvider provider) { return LLMAPIKeyStore::shared(provider).read(); });
    // Reads services.post, which must therefore be assigned by now; an empty function would be
    // handed over otherwise. The catalog location comes from the same repository that serves as
    // the backend, so runner and queue agree on it.
    services.runner = std::make_shared<ProcessingRunner>(repository->catalogURL(), services.post);
    services.backend = repository;
    services.save = [defaults](const ProcessingPreferences& preferences) {
        // Without defaults nothing is written, and changed preferences last no longer than the
        // coordinator.
        if (defaults) {
            preferences.save(*defaults);
        }
    };
    services.makeTimer = [](std::chrono::milliseconds interval, bool repeating, std::function<void()> action) {
        return std::make_unique<CoordinatorTimer>(interval, repeating, std::move(action));
    };
    // Summaries go to the provider the AI settings name.
    const ProcessingPreferences preferences =
        defaults ? SummaryProviderHandOver::applying(ProcessingPreferences::load(*defaults),
                                                     AIPreferences::load(*defaults).configuration())
                 : ProcessingPreferences();
    // The services are moved out only after every callback has been filled in. The provider
    // hand-over above affects the preferences passed here; this function does not save the result.
    return std::make_shared<ProcessingCoordinator>(preferences, std::move(services));
}

} // namespace

// An environment may leave makeProcessing empty and get the standard queue, or return null from it
// and run without processing. In the second case no callbacks are installed, and
// updateCaptureBusy() skips the missing coordinator.
void RecorderStore::setUpProcessing() {
    processing_ = environment_.makeProcessing ? environment_.makeProcessing()
                                              : standardProcessing(archive_, environment_.defaults);
    if (!processing_) {
        return;
    }
    QPointer<RecorderStore> self(this);
    processing_->completed = [self] {
        if (self) {
            self->reloadArchive(false);
        }
    };
    processing_->processingSettled = [self](const std::set<std::string>& meetingIDs) {
        if (self) {
            self->processingSettled(meetingIDs);
        }
    };
    // A user who switches automatic transcription on expects the next
    // recordings to be transcribed, whatever the setup stored when it was
    // off (and the other way round): the new recordings' Transcription
    // option follows the switch.
    processing_->automaticProcessingSwitched = [self](bool enabled) {
        if (!self) {
            return;
        }
        OnboardingConfiguration setup = self->onboarding_->configuration();
        // Updates only on a difference: with transcription already true, switching to true again
        // leaves the setup alone. The change is made on a copy of the whole configuration, so the
        // other options keep their values.
        if (setup.transcription != enabled) {
            setup.transcription = enabled;
            self->onboarding_->update(std::move(setup));
        }
    };
}

// Does nothing during a recording, and that includes one that is paused or only reserved, since
// isRecording() covers both.
void RecorderStore::openManualSetup() {
    if (isRecording()) {
        return;
    }
    setSelection(std::nullopt);
    // Needed in addition to the line above: applySelectionRule() hides the archive only when a
    // meeting is selected, not when the selection is cleared.
    setArchivePresented(false);
    setAllowsSetupPresentation(true);
    // The setup opens with fresh lists and no window chosen; a setup that
    // is not ready is presented by the refresh instead.
    QPointer<RecorderStore> self(this);
    // The pointer is weak because the store may be gone by the time the refresh answers. The
    // window is cleared in that answer, so a choice made during the refresh does not remain.
    refreshSources([self] {
        if (self) {
            self->setWindowID(std::nullopt);
        }
    });
}

// Uploads need whole entries, so the ids are matched against the loaded list. If a and b have
// settled and the list holds a and c, the uploads get a, while the tracker notifier receives both
// ids.
void RecorderStore::processingSettled(const std::set<std::string>& meetingIDs) {
    std::vector<ArchiveEntry> settled;
    for (const ArchiveEntry& entry : entries()) {
        if (meetingIDs.contains(entry.id())) {
            settled.push_back(entry);
        }
    }
    // The returned task is the coordinator's business.
    cloudUploads().noteCompletedEntries(std::move(settled));
    environment_.trackerNotifier->noteProcessedMeetings(meetingIDs);
}

// --- Lazily created services ----------------------------------------------------

CloudUploadCoordinator& RecorderStore::cloudUploads() {
    // Created on first use and then kept, so later calls return the same object. The factory must
    // return one, because the pointer is dereferenced untested. No lock guards the check, so calls
    // belong on the store's own thread. The accessors below follow the same pattern.
    if (!cloudUploads_) {
        cloudUploads_ = environment_.makeCloudUploads(archive_.root());
    }
    return *cloudUploads_;
}

SemanticSearchModel& RecorderStore::semanticSearch() {
    if (!semanticSearch_) {
        semanticSearch_ = environment_.makeSemanticSearch(archive_.root());
    }
    return *semanticSearch_;
}

ExploreModel& RecorderStore::explore() {
    if (!explore_) {
        explore_ = environment_.makeExplore(archive_.root());
    }
    return *explore_;
}

LiveAssistantSession& RecorderStore::liveAssistant() {
    if (!liveAssistant_) {
        // This factory receives the store itself, not just the archive root. Calling it during
        // construct() would hand out a store that is only partly set up.
        liveAssistant_ = environment_.makeLiveAssistant(*this);
    }
    return *liveAssistant_;
}

LiveInsightsSession& RecorderStore::liveInsights() {
    if (!liveInsights_) {
        liveInsights_ = environment_.makeLiveInsights(*this);
    }
    return *liveInsights_;
}

MeetingBriefModel& RecorderStore::briefs() {
    if (!briefs_) {
        briefs_ = environment_.makeBriefs(*this);
    }
    return *briefs_;
}

// --- Derived values ----------------------------------------------------------------

bool RecorderStore::isRecording() const {
    // Covers the whole span of a recording: a start that is merely reserved, a running process,
    // and a pause, during which there need not be a process.
    return process_ != nullptr || isPaused_ || startReservation_.has_value();
}

std::optional<std::set<std::string>> RecorderStore::activeMicrophoneIDs() const {
    // Narrower than isRecording(): with only a reservation held, isRecording() is true while this
    // returns nullopt, because no capture has begun.
    if (process_ != nullptr || isPaused_) {
        return selectedMics_;
    }
    return std::nullopt;
}

// Derives the state afresh instead of taking it as an argument, so the setters of all three fields
// that isRecording() reads can share it. A change to one of those fields that bypasses its setter
// would leave processing with an outdated answer.
void RecorderStore::updateCaptureBusy() {
    if (processing_) {
        processing_->setCaptureBusy(isRecording());
    }
}

// --- Setters with side effects ---------------------------------------------------------

void RecorderStore::setRecordingQuality(RecordingQuality quality) {
    // Kept as written; saved normalized.
    write(recordingQuality_, std::move(quality),
          [this] { RecordingQualityPersistence::save(recordingQuality_, *environment_.defaults); });
}

void RecorderStore::setSelectedMics(std::set<std::string> ids) {
    // The hook saves from selectedMics_ itself and so relies on running after the field has taken
    // the new value.
    write(selectedMics_, std::move(ids), [this] {
        // A set iterates in ascending order: the stored list is sorted.
        saveSetting(approvedMicsKey, [this] {
            environment_.defaults->setStringArray(approvedMicsKey,
                                                  std::vector<std::string>(selectedMics_.begin(), selectedMics_.end()));
        });
    });
}

void RecorderStore::setPrimaryMic(std::string id) {
    // An empty id and a missing setting load alike, as an empty string.
    write(primaryMic_, std::move(id), [this] {
        saveSetting(primaryMicKey, [this] { environment_.defaults->setString(primaryMicKey, primaryMic_); });
    });
}

void RecorderStore::setWidgetShowMeetingTitles(bool shows) {
    write(widgetShowMeetingTitles_, shows, [this] {
        saveSetting(widgetTitlesKey,
                    [this] { environment_.defaults->setBoolean(widgetTitlesKey, widgetShowMeetingTitles_); });
    });
}

// Every change is reported at once, so the order of changes shows. Dropping the process before the
// pause flag is set makes isRecording() false in between, and processing is told that capture is
// idle.
void RecorderStore::setProcess(std::shared_ptr<ChildProcess> process) {
    write(process_, std::move(process), [this] { updateCaptureBusy(); });
}

// The same holds at the start: set the process first and clear the reservation afterwards, or
// there is a moment in which nothing counts as recording.
void RecorderStore::setStartReservation(std::optional<Uuid> reservation) {
    write(startReservation_, std::move(reservation), [this] { updateCaptureBusy(); });
}

void RecorderStore::setIsPaused(bool paused) {
    write(isPaused_, paused, [this] { updateCaptureBusy(); });
}

void RecorderStore::setSearch(std::string text) {
    // The text, the provider, the date switch and both dates all lead to scheduleSearch(), so a
    // new filter needs the same hook to affect the results.
    write(search_, std::move(text), [this] { scheduleSearch(true); });
}

void RecorderStore::setArchiveProvider(std::optional<MeetingProvider> provider) {
    write(archiveProvider_, provider, [this] { scheduleSearch(true); });
}

void RecorderStore::setArchiveDatesEnabled(bool enabled) {
    write(archiveDatesEnabled_, enabled, [this] { scheduleSearch(true); });
}

void RecorderStore::setArchiveFrom(Date date) {
    // The hook does not look at archiveDatesEnabled_, so changing a date schedules a search even
    // while the date filter is off.
    write(archiveFrom_, date, [this] { scheduleSearch(true); });
}

void RecorderStore::setArchiveThrough(Date date) {
    write(archiveThrough_, date, [this] { scheduleSearch(true); });
}

void RecorderStore::setSelection(std::optional<std::string> meetingID) {
    write(selection_, std::move(meetingID), [this] { applySelectionRule(); });
}

// Keeps the state that depends on the selection consistent with it. A review sequence or moment
// request for another meeting is dropped, and selecting a meeting hides the archive.
void RecorderStore::applySelectionRule() {
    // To step through a review, update the sequence before the selection. With the sequence at m1,
    // selecting m2 ends the review; with currentID already set to m2, the same selection keeps it.
    if (reviewSequence_ && reviewSequence_->currentID != selection_) {
        setReviewSequence(std::nullopt);
    }
    if (selection_) {
        setArchivePresented(false);
    }
    // A request that names a meeting also differs from an empty selection, so deselecting drops it
    // too.
    if (momentReviewRequest_ && momentReviewRequest_->meetingID != selection_) {
        setMomentReviewRequest(std::nullopt);
    }
}

// --- Plain setters ----------------------------------------------------------------------

void RecorderStore::setActiveRecordingOptions(std::optional<RecordingOptions> options) {
    // RecorderLiveAssistantRecording::transcribesLive() reads these options and answers nullopt
    // while none are set.
    write(activeRecordingOptions_, options);
}
// Window lists are replaced whole, and every replacement redraws.
void RecorderStore::setWindows(std::vector<WindowChoice> windows) { writeAlways(windows_, std::move(windows)); }
// An empty value means that no window is chosen, the state openManualSetup() returns to.
void RecorderStore::setWindowID(std::optional<std::uint32_t> windowID) { write(windowID_, windowID); }
void RecorderStore::setMicrophones(std::vector<MicrophoneChoice> microphones) {
    write(microphones_, std::move(microphones));
}
// Changes the names in memory only; no hook here writes them back under capture.micNames.
void RecorderStore::setMicrophoneNames(std::map<std::string, std::string> names) {
    write(microphoneNames_, std::move(names));
}
void RecorderStore::setTitle(std::string title) { write(title_, std::move(title)); }
void RecorderStore::setLoadingSources(bool loading) { write(loadingSources_, loading); }
void RecorderStore::setShowsStartShortcutHint(bool shows) { write(showsStartShortcutHint_, shows); }
void RecorderStore::setAllowsSetupPresentation(bool allows) { write(allowsSetupPresentation_, allows); }
void RecorderStore::setTrayIconShown(bool shown) { write(trayIconShown_, shown); }
bool RecorderStore::reopenIntroduction() {
    // A refusal leaves everything unchanged and returns false. Otherwise presentation is allowed
    // first, so that a callback fired from within the onboarding call already finds it permitted.
    if (isRecording()) {
        return false;
    }
    setAllowsSetupPresentation(true);
    onboarding().reopenIntroduction();
    return true;
}
void RecorderStore::setAppliedSetup(std::optional<OnboardingConfiguration> setup) {
    write(appliedSetup_, std::move(setup));
}
void RecorderStore::setIsSetupTest(bool isSetupTest) { write(isSetupTest_, isSetupTest); }
void RecorderStore::setLastSetupTestID(std::optional<std::string> id) { write(lastSetupTestID_, std::move(id)); }
void RecorderStore::setSetupTestRefusal(std::optional<std::string> reason) {
    write(setupTestRefusal_, std::move(reason));
}
void RecorderStore::setActiveDirectory(std::optional<std::filesystem::path> directory) {
    write(activeDirectory_, std::move(directory));
}
// isRecording() does not consult this id, so detection can clear it through DetectionLink without
// affecting whether a recording counts as active.
void RecorderStore::setCurrentDetectionID(std::optional<std::string> id) {
    write(currentDetectionID_, std::move(id));
}
void RecorderStore::setWorkerGeneration(Uuid generation) { write(workerGeneration_, std::move(generation)); }
void RecorderStore::setRequestedStop(bool requested) { write(requestedStop_, requested); }
void RecorderStore::setRequestedStopReason(std::optional<std::string> reason) {
    write(requestedStopReason_, std::move(reason));
}
void RecorderStore::setWorkerError(std::optional<std::string> error) { write(workerError_, std::move(error)); }
void RecorderStore::setLastMessage(Date date) { write(lastMessage_, date); }
void RecorderStore::setStartupTime(Date date) { write(startupTime_, date); }
void RecorderStore::setWorkerUnresponsive(bool unresponsive) { write(workerUnresponsive_, unresponsive); }
void RecorderStore::setSpeakerWorkerStarted(bool started) { write(speakerWorkerStarted_, started); }
// Two std::function objects cannot be compared for equality, so the new check is stored without
// asking whether it differs.
void RecorderStore::setCaptureAccessCheck(std::function<bool()> check) {
    writeAlways(captureAccessCheck_, std::move(check));
}
void RecorderStore::setPhase(std::string phase) { write(phase_, std::move(phase)); }
void RecorderStore::setProblem(std::optional<MirvakProblem> problem) { write(problem_, std::move(problem)); }
void RecorderStore::setHealth(std::vector<TrackHealth> health) { writeAlways(health_, std::move(health)); }
void RecorderStore::setCommittedRecordingBytes(std::int64_t bytes) { write(committedRecordingBytes_, bytes); }
void RecorderStore::setLiveTranscript(LiveTranscriptHistory history) {
    writeAlways(liveTranscript_, std::move(history));
}
// Adds the update in place instead of passing a whole new history through setLiveTranscript(). It
// therefore has to emit changed() itself, or observers would not hear of the new row.
void RecorderStore::appendLiveTranscript(const LiveTranscriptUpdate& update) {
    liveTranscript_.append(update);
    emit changed();
}
void RecorderStore::setLiveTranscriptStatus(std::string status) { write(liveTranscriptStatus_, std::move(status)); }
void RecorderStore::setLiveTranscriptDirectory(std::optional<std::filesystem::path> directory) {
    write(liveTranscriptDirectory_, std::move(directory));
}
void RecorderStore::setCatalogProblem(std::optional<std::string> problem) {
    write(catalogProblem_, std::move(problem));
}
void RecorderStore::setArchiveSection(ArchiveSection section) { write(archiveSection_, std::move(section)); }
void RecorderStore::setSearchHits(std::vector<TranscriptSearchHit> hits) {
    writeAlways(searchHits_, std::move(hits));
}
// Does not run applySelectionRule(), so an archive presented while a meeting is selected stays
// visible until the selection rule next runs.
void RecorderStore::setArchivePresented(bool presented) { write(archivePresented_, presented); }
void RecorderStore::setReviewSequence(std::optional<ReviewMeetingSequence> sequence) {
    write(reviewSequence_, std::move(sequence));
}
void RecorderStore::setPlaybackRequest(std::optional<PlaybackRequest> request) {
    write(playbackRequest_, std::move(request));
}
// Like the review sequence, a request may be placed before its meeting is selected. It is compared
// with the selection only when the rule runs, so setting it afterwards works as well.
void RecorderStore::setMomentReviewRequest(std::optional<MomentReviewRequest> request) {
    write(momentReviewRequest_, std::move(request));
}
// Replaces the value in memory only; unlike setPrimaryMic(), this setter passes no hook that saves
// it.
void RecorderStore::setMomentShortcut(MomentShortcut shortcut) { write(momentShortcut_, std::move(shortcut)); }
void RecorderStore::setIsQuitting(bool quitting) { write(isQuitting_, quitting); }
void RecorderStore::setWidgetProblem(std::optional<std::string> problem) {
    write(widgetProblem_, std::move(problem));
}

} // namespace mirvak
