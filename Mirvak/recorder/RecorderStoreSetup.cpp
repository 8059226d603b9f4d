// What a recording will capture and whether it may start: the options
// derived from the stored settings, the start checks with their messages,
// the microphones to record, the first manifest, the start reservation, and
// keeping detection in step with the setup.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <utility>

namespace mirvak {
namespace {

// An unset requirement counts as required. Permission alone is not enough: with capture granted
// but the sources not verified, the condition fails.
bool screenCondition(const SetupReadiness& readiness) {
    return !readiness.requirements.includeScreenCapture.value_or(true)
           || (readiness.access.screenCapture() && readiness.access.sourcesVerified());
}

// Holds when no microphone is asked for; otherwise both the permission and a selected microphone
// that is available are needed.
bool microphoneCondition(const SetupReadiness& readiness) {
    return !readiness.requirements.includeMicrophone
           || (readiness.access.microphoneAuthorized() && readiness.access.selectedMicrophoneAvailable);
}

// Accessibility matters as soon as one kind of meeting detection is on. With both off the
// condition holds without it.
bool detectionCondition(const SetupReadiness& readiness) {
    return !(readiness.requirements.nativeMeetings || readiness.requirements.browserMeetings)
           || readiness.access.accessibility();
}

// The smallest id in ascending text order; the set is ordered that way.
std::string smallestID(const std::set<std::string>& ids) { return ids.empty() ? std::string() : *ids.begin(); }

} // namespace

bool RecorderStore::processingEnabled() const { return ProcessingPreferences::load(*environment_.defaults).enabled; }

// Gathers the options from three places: video from the recording quality, transcription from the
// processing preference where the setup has not decided it, and the rest from the setup. Unset
// application audio means on.
RecordingOptions RecorderStore::recordingOptions() const {
    const OnboardingConfiguration& setup = onboarding_->configuration();
    RecordingOptions options;
    options.video = recordingQuality_.recordsVideo;
    options.microphone = setup.requirements.includeMicrophone;
    options.applicationAudio = setup.applicationAudio.value_or(true);
    options.transcription = setup.transcription ? *setup.transcription : processingEnabled();
    return options;
}

// The way back from recordingOptions, splitting the options over quality and setup. Transcription
// is stored as a definite value, so from then on the processing preference no longer decides it.
void RecorderStore::setRecordingOptions(const RecordingOptions& options) {
    RecordingQuality quality = recordingQuality_;
    quality.recordsVideo = options.video;
    // The quality's setter saves it, also when only another option changed.
    setRecordingQuality(std::move(quality));
    OnboardingConfiguration setup = onboarding_->configuration();
    setup.requirements.includeMicrophone = options.microphone;
    // Application audio needs screen capture access too, so turning video off while audio stays on
    // keeps the requirement.
    setup.requirements.includeScreenCapture = options.video || options.applicationAudio;
    setup.applicationAudio = options.applicationAudio;
    setup.transcription = options.transcription;
    onboarding_->update(std::move(setup));
}

// A message from validation means the options themselves cannot be recorded, whatever access is
// granted. Detection's accessibility is left out on purpose of the check: a recording started by
// hand does not depend on it, while applySetup adds it for detection.
bool RecorderStore::isReadyToRecord(const RecordingOptions& options) const {
    if (options.validationMessage()) {
        return false;
    }
    const SetupReadiness readiness = onboarding_->readiness(std::nullopt, options);
    return readiness.completed() && screenCondition(readiness) && microphoneCondition(readiness);
}

// Returns the first problem found, so the order decides what the user is told: invalid options, a
// failed check, screen access, microphone permission, microphone choice, unfinished setup. Each
// access is asked for only if the options need it.
std::optional<std::string> RecorderStore::recordingSetupProblem(const RecordingOptions& options) const {
    if (auto invalid = options.validationMessage()) {
        return invalid;
    }
    // Access measured by a check that could not run tells nothing of the
    // desktop: what failed is told instead of a permission to grant.
    if (auto failed = onboarding_->permissions().startFailure()) {
        return failed;
    }
    const SetupAccess& access = onboarding_->access();
    if (options.requiresWindow() && !(access.screenCapture() && access.sourcesVerified())) {
        return "Verify screen recording and system audio in Recording permissions.";
    }
    if (options.microphone && !access.microphoneAuthorized()) {
        return "Microphone permission is required for this recording.";
    }
    if (options.microphone && onboarding_->selectedMicrophone().empty()) {
        return "Choose an available microphone.";
    }
    if (!onboarding_->configuration().completed) {
        return "Finish recording setup.";
    }
    return std::nullopt;
}

std::string RecorderStore::startRefusalMessage(const RecordingOptions& options) const {
    if (auto problem = recordingSetupProblem(options)) {
        return *problem;
    }
    // Readiness covers more than the checks above, so a start may be refused with no problem named
    // there; the setup's own status then serves as the message.
    return onboarding_->statusMessage();
}

// Brings the selected, known and primary microphones in line with the setup. Given options
// override the setup on whether a microphone is used at all; if not, the selection and the primary
// both end up empty.
void RecorderStore::resolveRecordingInputs(const std::optional<RecordingOptions>& options) {
    const bool microphone =
        options ? options->microphone : onboarding_->configuration().requirements.includeMicrophone;
    std::set<std::string> ids;
    if (microphone) {
        for (const MicrophoneChoice& choice : onboarding_->selectedMicrophone()) {
            ids.insert(choice.id);
        }
    }
    if (selectedMics_ != ids) {
        setSelectedMics(ids);
    }
    setMicrophones(onboarding_->microphones());
    std::map<std::string, std::string> names = microphoneNames_;
    for (const MicrophoneChoice& choice : microphones_) {
        // Names of microphones that went away stay: recordings still
        // refer to them.
        names[choice.id] = choice.name;
    }
    setMicrophoneNames(std::move(names));
    // A primary that is still selected is kept. Otherwise the system default takes over if it is
    // among the selected, and failing that the smallest id: with a and b selected, a default of b
    // gives b, a default of d gives a.
    if (!ids.contains(primaryMic_)) {
        const std::optional<std::string>& systemDefault = onboarding_->systemMicrophoneID();
        std::string primary = systemDefault && ids.contains(*systemDefault) ? *systemDefault : smallestID(ids);
        if (primary != primaryMic_) {
            setPrimaryMic(std::move(primary));
        }
    }
}

// Builds the meeting from the microphones as they are selected now, so resolveRecordingInputs has
// to have run for the same options beforehand.
Meeting RecorderStore::newRecordingManifest(std::string title, const RecordingOptions& options) {
    const std::vector<Source> sources = options.sources(!selectedMics_.empty());
    const std::string primaryDevice = selectedMics_.contains(primaryMic_) ? primaryMic_ : smallestID(selectedMics_);
    std::optional<std::string> primarySource;
    if (!primaryDevice.empty()) {
        // The source is named by this fixed id and not by the device's. The device found above
        // just decides whether there is a primary source at all.
        primarySource = "microphone";
    }
    Meeting meeting(std::move(title), environment_.uptime(), sources, primarySource);
    meeting.automaticMicrophones = true;
    meeting.recordingOptions = options;
    RecordingQuality quality = recordingQuality_.normalized();
    // Set after normalizing, so the options of this recording have the last word on video over the
    // stored quality.
    quality.recordsVideo = options.video;
    meeting.quality = quality;
    // Kept so that applySetup measures readiness against what this recording uses, even if the
    // setup is changed while it runs.
    setActiveRecordingOptions(options);
    return meeting;
}

bool RecorderStore::permitsAutomaticStart(const RecordingOptions& options) const {
    // A missing access check counts as access refused, so an automatic start that needs a window
    // does not go ahead without one.
    if (options.requiresWindow() && !(captureAccessCheck_ && captureAccessCheck_())) {
        return false;
    }
    if (options.microphone && !environment_.microphoneAuthorized()) {
        return false;
    }
    return true;
}

// Each reservation gets a new id and replaces the one before, whose holder can then no longer
// release it.
Uuid RecorderStore::reserveStart() {
    Uuid reservation = Uuid::random();
    setStartReservation(reservation);
    return reservation;
}

void RecorderStore::releaseStartReservation(const std::optional<Uuid>& reservation) {
    // Only the current holder's id clears the reservation. If A was replaced by B, a late release
    // of A leaves B in place.
    if (startReservation_ == reservation) {
        setStartReservation(std::nullopt);
    }
}

// Carries the setup over to the store and to detection. The inputs are left alone during a
// recording, so that its microphones do not change under it.
void RecorderStore::applySetup() {
    const OnboardingConfiguration setup = onboarding_->configuration();
    if (!isRecording()) {
        resolveRecordingInputs(std::nullopt);
    }
    if (appliedSetup_ != setup) {
        // Recorded before detection is updated, so a call that came back here during the update
        // would find the setup already applied and not send it again.
        setAppliedSetup(setup);
        if (setup.completed && detection_) {
            DetectionPreferences preferences = detection_->preferences();
            preferences.mode = setup.mode;
            preferences.nativeDetection = setup.requirements.nativeMeetings;
            preferences.browserDetection = setup.requirements.browserMeetings;
            detection_->updatePreferences(std::move(preferences));
        }
    }
    // During a recording its own options count, not those the setup would give the next one.
    const RecordingOptions options =
        isRecording() && activeRecordingOptions_ ? *activeRecordingOptions_ : recordingOptions();
    const SetupReadiness readiness = onboarding_->readiness(activeMicrophoneIDs(), options);
    if (!detection_) {
        return;
    }
    // All four conditions must hold for detection, accessibility included, since it has to notice
    // meetings as well as record them.
    const bool ready = readiness.completed() && screenCondition(readiness) && microphoneCondition(readiness)
                       && detectionCondition(readiness);
    const bool presented = onboarding_->isPresented();
    std::string reason = presented ? std::string("Finish recording setup") : onboarding_->statusMessage();
    // Where detection's access is what is missing and the accessibility
    // bus does not answer, the bus is the cause: no access can be granted
    // on it.
    if (!presented && screenCondition(readiness) && microphoneCondition(readiness) && !detectionCondition(readiness) && detection_->accessibilityBusSilent()) {
        reason = DetectionCoordinator::silentBusReason;
    }
    // An open setup window holds detection back even when everything else is ready.
    detection_->setRecordingReadiness(ready && !presented, std::move(reason));
}

// The opposite direction to applySetup: changes made to detection are written into the setup.
void RecorderStore::applyDetectionPreferences(const DetectionPreferences& preferences) {
    OnboardingConfiguration setup = onboarding_->configuration();
    setup.requirements.nativeMeetings = preferences.nativeDetection;
    setup.requirements.browserMeetings = preferences.browserDetection;
    setup.mode = preferences.mode;
    onboarding_->update(std::move(setup));
    if (detection_) {
        // Passed on directly as well, because applySetup hands the setup to detection only once it
        // is completed, and then just the mode and the two detection switches.
        detection_->updatePreferences(preferences);
    }
}

} // namespace mirvak
