// Recordings that detection drives: the automatic start of a detected
// meeting, its pause, resume and stop, and the wait for the worker's exit
// they share. These never show an alert; every refusal is the error their
// completion receives, for the detection coordinator to judge.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection/DetectionTargetChanged.h"
#include "Mirvak/detection/DetectionWindowUnavailable.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/platform/CaptureWindowList.h"
#include "Mirvak/recorder/ContinueOnGuiThread.h"
#include "MirvakCore/archive/library/manifest/DetectionMetadata.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/detection/DetectionWindowMatcher.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/platform/Error.h"

#include <QPointer>
#include <QTimer>

#include <future>
#include <memory>
#include <utility>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Wraps the message in an exception_ptr without throwing, so a refusal reaches a completion in the
// same form as a caught failure.
std::exception_ptr refusal(std::string message) {
    return std::make_exception_ptr(DetectionInputError::invalid(std::move(message)));
}


} // namespace

std::future<std::uint32_t> RecorderStore::resolveDetectedWindow(const DetectionOccurrence& occurrence) {
    // A resolver that has been set replaces the whole lookup, including the thread it runs on.
    if (detectedWindowResolver) {
        return detectedWindowResolver(occurrence);
    }
    // The X server is asked off the GUI thread: a server that hangs must
    // not freeze the application.
    return std::async(std::launch::async, [target = occurrence.evidence.target] {
        const std::optional<std::uint32_t> window = DetectionWindowMatcher::resolve(target, CaptureWindowList::all());
        // Thrown inside the task, so the future carries it and it surfaces at get() on the GUI
        // thread.
        if (!window) {
            throw DetectionWindowUnavailable();
        }
        return *window;
    });
}

namespace {

// The window an occurrence is recorded from, or none when the options need
// no window, handed to `proceed` on the GUI thread (perhaps at once); a
// failed lookup goes to `fail` instead.
void withDetectedWindow(RecorderStore& store, const DetectionOccurrence& occurrence, bool requiresWindow,
                        std::function<void(std::optional<std::uint32_t>)> proceed,
                        std::function<void(std::exception_ptr)> fail) {
    // This path calls `proceed` before the function returns, so callers must have their
    // reservation and IDs in place before calling.
    if (!requiresWindow) {
        proceed(std::nullopt);
        return;
    }
    std::future<std::uint32_t> lookup;
    // A resolver can throw before it hands back a future; that failure goes to `fail` just as one
    // from the lookup itself does.
    try {
        lookup = store.resolveDetectedWindow(occurrence);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    continueOnGuiThread(&store, std::move(lookup),
                        [proceed = std::move(proceed), fail = std::move(fail)](std::future<std::uint32_t> found) {
                            std::uint32_t window = 0;
                            try {
                                window = found.get();
                            } catch (...) {
                                fail(std::current_exception());
                                return;
                            }
                            proceed(window);
                        });
}

} // namespace

// --- Automatic start ----------------------------------------------------------------

void RecorderStore::startDetectedRecording(const DetectionOccurrence& occurrence, Completion done) {
    // Read once and carried through the lookup: the checks here, the later permission check and
    // the new manifest all use these same options, even if the settings change in between.
    const RecordingOptions options = recordingOptions();
    if (auto invalid = options.validationMessage()) {
        done(refusal(*invalid));
        return;
    }
    if (isQuitting_) {
        done(refusal("Mirvak is quitting"));
        return;
    }
    if (!onboarding_->allowsRecording(false, activeMicrophoneIDs(), options)) {
        done(refusal(onboarding_->statusMessage()));
        return;
    }
    if (isRecording()) {
        done(refusal("Another recording is already active"));
        return;
    }
    // An unset access check counts as no access. Options that need no window skip this check
    // altogether.
    if (options.requiresWindow() && !(captureAccessCheck_ && captureAccessCheck_())) {
        done(refusal("Verify screen recording and system audio in Settings → General → Recording permissions "
                     "before enabling automatic recording."));
        return;
    }
    if (options.microphone && !environment_.microphoneAuthorized()) {
        done(refusal("Microphone access is required. Review Recording permissions in Settings → General; automatic "
                     "detection will not repeatedly prompt."));
        return;
    }
    // The window lookup may finish much later. The reservation marks this attempt, so `proceed`
    // can tell whether it is still the current one when it finally runs.
    const Uuid reservation = reserveStart();
    // Set before the window is known, so that a pause or stop for this occurrence arriving during
    // the lookup passes the ID comparison in pauseForDetection or stopForDetection instead of
    // being answered as already done.
    setCurrentDetectionID(occurrence.id);

    QPointer<RecorderStore> self(this);
    // The way out for success and failure alike. The store is cleaned up first, so `done` sees the
    // reservation released, and `done` is called even when the store no longer exists.
    auto finish = [self, reservation, id = occurrence.id, done](std::exception_ptr error) {
        if (self) {
            self->finishDetectedStart(reservation, id);
        }
        done(error);
    };
    auto proceed = [self, occurrence, options, reservation, finish](std::optional<std::uint32_t> window) {
        if (!self) {
            return;
        }
        RecorderStore& store = *self;
        // The checks made before the lookup may no longer hold. A quit, a different reservation, a
        // running worker or a pause each end this attempt before a folder has been created.
        if (store.isQuitting_ || store.startReservation_ != reservation || store.process_ || store.isPaused_) {
            finish(refusal("Capture preparation was cancelled"));
            return;
        }
        // Permissions and the detected target are looked at again, since either can change during
        // the lookup. Both cases reach the completion as DetectionTargetChanged, not as a refusal
        // with a message.
        if (!store.onboarding_->allowsRecording(false, store.activeMicrophoneIDs(), options) || !store.detection_
            || !store.detection_->automaticTargetIsCurrent(occurrence)) {
            finish(std::make_exception_ptr(DetectionTargetChanged()));
            return;
        }
        store.resolveRecordingInputs(options);
        // Named as a manual start names a window's meeting; the evidence
        // keeps the title as the window showed it.
        Meeting manifest =
            store.newRecordingManifest(MeetingSeriesBuilder::cleanTitle(occurrence.evidence.title), options);
        manifest.detection = DetectionMetadata(occurrence);
        fs::path folder;
        try {
            folder = store.createRecordingFolder(manifest);
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        // The directory must be set before `finish` runs: finishDetectedStart keeps the detection
        // ID only while there is an active directory.
        store.setCurrentDetectionID(occurrence.id);
        store.setActiveDirectory(folder);
        store.setSelection(manifest.id());
        store.setWindowID(window);
        try {
            store.launchWorker(folder, window, manifest.quality);
        } catch (...) {
            // Kept first, because the recovery below has a try block of its own and the completion
            // must receive the launch error, not one from the recovery.
            const std::exception_ptr error = std::current_exception();
            store.onboarding_->captureFailedVerification(describe(error));
            try {
                store.archive_.recover(folder);
            } catch (const std::exception&) {
                // The folder stays as it is; the listing shows what it can.
            }
            // Both are cleared so that the store no longer counts the folder as the recording
            // under way. The reload then lists the folder as the recovery left it.
            store.setCurrentDetectionID(std::nullopt);
            store.setActiveDirectory(std::nullopt);
            store.reloadArchive(false);
            finish(error);
            return;
        }
        store.unstartedFolder_ = folder;
        store.reloadArchive(false);
        finish(nullptr);
    };
    withDetectedWindow(*this, occurrence, options.requiresWindow(), proceed, finish);
}

// Serves both outcomes of a start. If the lookup for "A" fails, no directory is active and the ID
// "A" is cleared; after a launch the directory is set and "A" stays for later pauses and stops. An
// ID that has meanwhile changed to "B" is left alone.
void RecorderStore::finishDetectedStart(const Uuid& reservation, const std::string& detectionID) {
    releaseStartReservation(reservation);
    if (!activeDirectory_ && currentDetectionID_ == detectionID) {
        setCurrentDetectionID(std::nullopt);
    }
}

// --- Pause, stop and the wait for the worker -----------------------------------------

void RecorderStore::waitForWorkerExit(Completion done) {
    // Measured on the environment's uptime, so a change of the wall clock neither shortens nor
    // stretches the wait.
    const double start = environment_.uptime();
    QPointer<RecorderStore> self(this);
    // The function holds only a weak pointer to itself; a strong one would be a cycle that never
    // frees it. Between turns the pending timer is its owner.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [self, start, done, weakPoll = std::weak_ptr<std::function<void()>>(poll)] {
        if (!self) {
            done(std::make_exception_ptr(CancellationError()));
            return;
        }
        // Looked at before the time limit, so a worker found gone on the last turn still counts as
        // success. The first turn runs at once: with no worker running, `done` is called before
        // waitForWorkerExit returns.
        if (!self->process_) {
            done(nullptr);
            return;
        }
        if (!(self->environment_.uptime() < start + workerExitWaitLimit)) {
            done(refusal("Capture worker did not stop; automatic transition is blocked"));
            return;
        }
        auto again = weakPoll.lock();
        // The timer's function holds the poll for the next turn.
        QTimer::singleShot(workerExitPollInterval, self.data(), [again] { (*again)(); });
    };
    (*poll)();
}

void RecorderStore::pauseForDetection(const std::string& detectionID, DetectionPause reason, Completion done) {
    // A request for a recording that is not the current one succeeds without doing anything, as
    // does one for a recording already paused, so repeating a pause is harmless.
    if (currentDetectionID_ != detectionID) {
        done(nullptr);
        return;
    }
    if (isPaused_) {
        done(nullptr);
        return;
    }
    requestStop(true, "detection_pause_" + std::string(toString(reason)));
    QPointer<RecorderStore> self(this);
    waitForWorkerExit([self, done](std::exception_ptr error) {
        if (error) {
            done(error);
            return;
        }
        // The worker's exit alone does not prove a pause, since it may have ended for another
        // reason. Success is reported only if the store is actually in the paused state.
        if (!self || !self->isPaused_) {
            done(refusal("Capture could not be paused; check recording health"));
            return;
        }
        done(nullptr);
    });
}

void RecorderStore::stopForDetection(const std::string& detectionID, const std::string& reason, Completion done) {
    if (currentDetectionID_ != detectionID) {
        done(nullptr);
        return;
    }
    // Read before requestStop, so the branch below goes by the state in which the stop found the
    // recording.
    const bool wasPaused = isPaused_;
    requestStop(false, reason);
    // A paused recording has no worker whose exit must be awaited: the detection ID is dropped
    // here and the completion runs at once.
    if (wasPaused) {
        setCurrentDetectionID(std::nullopt);
        done(nullptr);
        return;
    }
    waitForWorkerExit(std::move(done));
}

// --- Resume -------------------------------------------------------------------------------

void RecorderStore::resumeForDetection(const DetectionOccurrence& occurrence, Completion done) {
    if (isQuitting_) {
        done(refusal("Mirvak is quitting"));
        return;
    }
    // The options of the recording under way come before the present settings, so a setting
    // changed during the pause does not alter what the resumed recording captures.
    const auto currentOptions = [this] {
        return activeRecordingOptions_ ? *activeRecordingOptions_ : recordingOptions();
    };
    if (!onboarding_->allowsRecording(false, activeMicrophoneIDs(), currentOptions())) {
        done(refusal(onboarding_->statusMessage()));
        return;
    }
    if (currentDetectionID_ != occurrence.id || !isPaused_ || !activeDirectory_) {
        done(refusal("Paused recording is unavailable; start a new recording"));
        return;
    }
    // Remembered so that `proceed` can compare it with the active directory after the lookup, and
    // does not resume into another recording's folder.
    const fs::path folder = *activeDirectory_;
    if (startReservation_) {
        done(refusal("Capture preparation is already in progress"));
        return;
    }
    const Uuid reservation = reserveStart();
    QPointer<RecorderStore> self(this);
    // Releases only the reservation. Unlike a failed start, a failed resume leaves the detection
    // ID and the active directory in place.
    auto finish = [self, reservation, done](std::exception_ptr error) {
        if (self) {
            self->releaseStartReservation(reservation);
        }
        done(error);
    };
    const RecordingOptions options = currentOptions();
    auto proceed = [self, occurrence, folder, reservation, finish](std::optional<std::uint32_t> window) {
        if (!self) {
            return;
        }
        RecorderStore& store = *self;
        // The mirror of the check in a start: here the store must still be paused, and on the same
        // occurrence and folder as before the lookup.
        if (store.isQuitting_ || store.startReservation_ != reservation || store.process_ || !store.isPaused_
            || store.currentDetectionID_ != occurrence.id || store.activeDirectory_ != folder) {
            finish(refusal("Capture resume was cancelled"));
            return;
        }
        const RecordingOptions options =
            store.activeRecordingOptions_ ? *store.activeRecordingOptions_ : store.recordingOptions();
        if (!store.onboarding_->allowsRecording(false, store.activeMicrophoneIDs(), options) || !store.detection_
            || !store.detection_->automaticTargetIsCurrent(occurrence)) {
            finish(std::make_exception_ptr(DetectionTargetChanged()));
            return;
        }
        // The manifest is read afresh from the folder, and the resume is journaled before the new
        // state is saved. If any of the three steps throws, no worker is launched.
        try {
            Meeting manifest = Archive::read(folder);
            manifest.state = SessionState::recording;
            Archive::event("resumed", "Detection resumed capture in selected source; same session clock, explicit gap",
                           folder);
            Archive::save(manifest, folder);
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        store.setWindowID(window);
        try {
            store.launchWorker(folder, window, std::nullopt);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            store.onboarding_->captureFailedVerification(describe(error));
            finish(error);
            return;
        }
        finish(nullptr);
    };
    // As in a start, without a required window this runs `proceed` immediately, so `done` may be
    // called before resumeForDetection returns.
    withDetectedWindow(*this, occurrence, options.requiresWindow(), proceed, finish);
}

} // namespace mirvak
