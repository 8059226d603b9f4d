// Recording control as the user drives it: the manual start, pause and stop
// (the worker is told and finishes by itself), the finalisation of a paused
// recording, and the resume that starts a new capture epoch.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/capture/CaptureLifecycleJournal.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

} // namespace

// --- Manual start -----------------------------------------------------------------------

void RecorderStore::startRecording(bool setupTest, std::optional<RecordingOptions> givenOptions,
                                   bool presentsSetup) {
    const RecordingOptions options = givenOptions ? *givenOptions : recordingOptions();
    if (auto invalid = options.validationMessage()) {
        setProblem(MirvakProblem::make("Can’t Start Recording", *invalid));
        return;
    }
    if (isQuitting_ || isRecording()) {
        return;
    }
    bool ready = false;
    if (setupTest) {
        const SetupReadiness readiness = onboarding_->readiness(std::nullopt, options);
        const bool screen = !readiness.requirements.includeScreenCapture.value_or(true)
                            || (readiness.access.screenCapture() && readiness.access.sourcesVerified());
        const bool microphone = !readiness.requirements.includeMicrophone
                                || (readiness.access.microphoneAuthorized()
                                    && readiness.access.selectedMicrophoneAvailable);
        ready = screen && microphone;
    } else {
        ready = onboarding_->allowsRecording(true, activeMicrophoneIDs(), options);
    }
    if (!ready) {
        if (presentsSetup) {
            // Only the setup comes forward: what the user had selected,
            // opened or chosen stays as it was.
            presentRecordingSetup();
        } else {
            setProblem(MirvakProblem::make("Mirvak Couldn’t Finish That", startRefusalMessage(options)));
        }
        return;
    }
    // The user is past the guides: a start closes them.
    onboarding_->browserGuideDismissed();
    onboarding_->endPermissionGuide();
    if (phase_ == "Checking permissions") {
        return;
    }
    if (options.requiresWindow() && !windowID_) {
        return;
    }

    const Uuid reservation = reserveStart();
    setShowsStartShortcutHint(false);
    setPhase("Checking permissions");
    if (detection_) {
        detection_->setManualCaptureBusy(true);
    }
    resolveRecordingInputs(options);

    std::string title = title_;
    const bool typed = !isBlank(title);
    if (!typed) {
        title = "Untitled meeting";
        for (const WindowChoice& window : windows_) {
            if (windowID_ && window.id == *windowID_) {
                // A window's title names the browser or meeting tool too
                // ("Quarterly budget review — Mozilla Firefox"); the meeting
                // is named after what the window shows.
                title = MeetingSeriesBuilder::cleanTitle(window.title);
                break;
            }
        }
    }
    Meeting manifest = newRecordingManifest(std::move(title), options);
    manifest.titleEditedByUser = typed;

    try {
        const fs::path folder = createRecordingFolder(manifest);
        if (committedRecordingBytes_ != 0) {
            setCommittedRecordingBytes(0);
        }
        setActiveDirectory(folder);
        setSelection(manifest.id());
        launchWorker(folder, windowID_, manifest.quality);
        unstartedFolder_ = folder;
        if (setupTest) {
            setIsSetupTest(true);
            setLastSetupTestID(manifest.id());
            armSetupTestTimer(folder);
        }
        reloadArchive(false);
    } catch (const std::exception& error) {
        startFailed(describe(error));
    }
    releaseStartReservation(reservation);
}

void RecorderStore::startRecordingOfChosenWindow(std::function<void(const std::string& reason)> refused) {
    const RecordingOptions options = recordingOptions();
    const std::optional<std::uint32_t> windowID = windowID_;
    // Without a window to look for, or with a setup that blocks the start,
    // the start itself answers (it presents the setup or does nothing).
    if (isRecording() || !options.requiresWindow() || !windowID ||
        !onboarding_->allowsRecording(true, activeMicrophoneIDs(), options)) {
        startRecording(false, std::nullopt, true);
        return;
    }
    QPointer<RecorderStore> self(this);
    verifySelectedWindow(windowID, title_, std::nullopt, [self, windowID, refused](std::exception_ptr failure) {
        if (!self) {
            return;
        }
        if (!failure) {
            // After the check's own notifications, as the other starts run.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) {
                        self->startRecording(false, std::nullopt, true);
                    }
                },
                Qt::QueuedConnection);
            return;
        }
        if (isCancellation(failure)) {
            return;
        }
        const std::vector<WindowChoice>& listed = self->onboarding_->windows();
        const bool closed = std::none_of(listed.begin(), listed.end(),
                                         [&](const WindowChoice& window) { return window.id == *windowID; });
        if (closed && self->windowID_ == windowID) {
            // Its card must not go on showing a window that is gone.
            self->setWindowID(std::nullopt);
        }
        const std::string reason = closed ? std::string(closedWindowRefusal) : describe(failure);
        if (refused) {
            refused(reason);
        } else {
            self->setProblem(MirvakProblem::make(std::string(refusedStartTitle), reason));
        }
    });
}

void RecorderStore::startFailed(const std::string& message) {
    setProblem(MirvakProblem::make("Recording Couldn’t Start", message));
    // A capture that could not start may have lost its access: the setup
    // no longer counts the sources as verified.
    onboarding_->captureFailedVerification(message);
    setPhase("Ready");
    if (detection_) {
        detection_->setManualCaptureBusy(false);
    }
    if (activeDirectory_) {
        try {
            archive_.recover(*activeDirectory_);
        } catch (const std::exception&) {
            // The folder stays as it is; the listing shows what it can.
        }
        setActiveDirectory(std::nullopt);
        reloadArchive(false);
    }
}

// --- Pause and stop ---------------------------------------------------------------------------

void RecorderStore::stop(bool pausing) {
    if (currentDetectionID_) {
        // A detected recording belongs to the detector, which answers with
        // its own pause or stop, as long as it still follows it. One it
        // dropped (its stop failed) would otherwise never stop: the user's
        // command then goes to the worker.
        const bool followed = detection_ && detection_->active() && detection_->active()->id == *currentDetectionID_;
        if (followed) {
            if (pausing) {
                detection_->userPaused();
            } else {
                detection_->userStopped();
            }
            return;
        }
        setCurrentDetectionID(std::nullopt);
    }
    requestStop(pausing, "user");
}

void RecorderStore::requestStop(bool pausing, std::string_view reason) {
    setSpeakerWorkerStarted(false);
    stopBrowserCapture();
    setRequestedStopReason(lifecycleStopCause(reason));
    recordWorkerEvent("stop_requested", {{"reason", *requestedStopReason_},
                                         {"pause", pausing ? "true" : "false"},
                                         {"wasPaused", isPaused_ ? "true" : "false"},
                                         {"workerPresent", process_ ? "true" : "false"}});
    setStartReservation(std::nullopt);
    if (!process_ && !isPaused_) {
        setPhase("Ready");
        if (detection_) {
            detection_->setManualCaptureBusy(false);
        }
    }
    setRequestedStop(true);
    if (isPaused_) {
        finalizePausedRecording();
        return;
    }
    if (process_) {
        sendCommand(pausing);
    }
}

void RecorderStore::sendCommand(bool pausing) {
    setPhase(pausing ? "Pausing" : "Stopping");
    recordingIndicator_->show(pausing ? RecordingIndicatorStatus::pausing : RecordingIndicatorStatus::stopping,
                              currentMeetingTitle(), environment_.uptime());
    // One write of a few bytes: below PIPE_BUF, so the worker reads the
    // command whole. Standard input stays open; its end means "stop as
    // incomplete" to the worker.
    try {
        process_->writeToStandardInput(pausing ? "pause\n" : "stop\n");
    } catch (const std::exception& error) {
        recordWorkerEvent("worker_command_write_failed", lifecycleErrorFields(error));
        setProblem(MirvakProblem::make(pausing ? "Couldn’t Pause Recording" : "Couldn’t Stop Recording",
                                       describe(error)));
    }
    enforceStopTimeout(process_);
}

void RecorderStore::finalizePausedRecording() {
    if (!activeDirectory_) {
        return;
    }
    const fs::path folder = *activeDirectory_;
    const std::string title = currentMeetingTitle();
    const double now = environment_.uptime();
    try {
        Meeting manifest = Archive::read(folder);
        manifest.state = manifest.warnings.empty() ? SessionState::finalized : SessionState::incomplete;
        Archive::save(manifest, folder);
        recordWorkerEvent("paused_archive_finalized",
                          {{"finalManifestState", std::string(toString(manifest.state))},
                           {"warningCount", std::to_string(manifest.warnings.size())}},
                          folder);
        const RecordingIndicatorStatus outcome = manifest.warnings.empty() ? RecordingIndicatorStatus::stopped
                                                 : manifest.segments.empty()
                                                     ? RecordingIndicatorStatus::failed
                                                     : RecordingIndicatorStatus::savedWithWarnings;
        recordingIndicator_->show(outcome, title, now);
    } catch (const std::exception& error) {
        setProblem(MirvakProblem::make("Couldn’t Save the Paused Recording", describe(error)));
        recordingIndicator_->show(RecordingIndicatorStatus::failed, title, now);
    }
    setIsPaused(false);
    setActiveDirectory(std::nullopt);
    setPhase("Ready");
    // The finished meeting's row is linked once the listing holds it.
    reloadArchive(false, [this, folder] { enrichWithCalendar(folder); });
    if (detection_) {
        detection_->setManualCaptureBusy(false);
    }
}

// --- Resume ---------------------------------------------------------------------------------------

void RecorderStore::resumeRecording() {
    if (isQuitting_ || !isPaused_ || !activeDirectory_) {
        return;
    }
    const RecordingOptions options = activeRecordingOptions_ ? *activeRecordingOptions_ : recordingOptions();
    if (!onboarding_->allowsRecording(true, activeMicrophoneIDs(), options)) {
        setProblem(MirvakProblem::make("Can’t Resume Recording",
                                       onboarding_->statusMessage()
                                           + " Restore access in the desktop’s settings, then choose Resume again."
                                             " Your paused recording is kept."));
        return;
    }
    const fs::path folder = *activeDirectory_;
    try {
        Meeting manifest = Archive::read(folder);
        manifest.state = SessionState::recording;
        Archive::event("resumed", "New capture epoch; pause remains a timeline gap", folder);
        Archive::save(manifest, folder);
        launchWorker(folder, windowID_, std::nullopt);
    } catch (const std::exception& error) {
        const std::string message = describe(error);
        setProblem(MirvakProblem::make("Couldn’t Resume Recording", message));
        onboarding_->captureFailedVerification(message);
    }
}

} // namespace mirvak
