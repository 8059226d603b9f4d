// The browser captures of the recording under way: speaker tags through the
// speaker-capture lease and chat capture, started with the worker, renewed
// with its health reports and stopped with every pause, stop, launch and
// exit.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/detection/ChatCapture.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/SpeakerCaptureCoordinator.h"
#include "MirvakCore/platform/UserDefaults.h"

namespace mirvak {

void RecorderStore::startBrowserCapture() {
    if (!speakerWorkerStarted_ || requestedStop_ || isPaused_ || !process_ || !activeDirectory_) {
        return;
    }
    if (!windowID_) {
        // Chat comes from the recorded window's application: without one
        // there is none to read, which the meeting's journal says once.
        if (chatWithoutWindowJournaled_ != workerGeneration_) {
            chatWithoutWindowJournaled_ = workerGeneration_;
            recordWorkerEvent("chat_capture",
                              {{"status", "waiting"},
                               {"detail", "No window is recorded, so no meeting application's chat is read."}});
        }
        return;
    }
    const bool speakerTags = environment_.defaults->boolean("speakers.enabled").value_or(true);
    const std::optional<MeetingEvidence> evidence =
        currentDetectionID_ ? detectionEvidence(*currentDetectionID_) : std::nullopt;
    // Neither is waited for: both run on their own queues.
    (void)speakerCapture_->start(speakerTags, *activeDirectory_, workerGeneration_, evidence, *windowID_);
    (void)chatCapture_->bind(*activeDirectory_, workerGeneration_, evidence, *windowID_);
}

std::optional<MeetingEvidence> RecorderStore::detectionEvidence(const std::string& detectionID) const {
    if (!detection_) {
        return std::nullopt;
    }
    const std::optional<DetectionOccurrence>& active = detection_->active();
    if (!active || active->id != detectionID) {
        return std::nullopt;
    }
    return active->evidence;
}

void RecorderStore::stopBrowserCapture() {
    (void)speakerCapture_->stop();
    (void)chatCapture_->stop();
}

} // namespace mirvak
