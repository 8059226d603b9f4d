#pragma once

#include "Mirvak/detection/DetectionJournal.h"
#include "Mirvak/detection/DetectionRecording.h"
#include "MirvakCore/archive/library/DetectionOccurrence.h"
#include "MirvakCore/detection/DetectionPreferences.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mirvak {

class UserDefaults;

// The application side of meeting detection, as far as the recorder drives
// it: its preferences, whether recording may start and why not, whether a
// manual recording is busy, journal failures and setup diagnostics. This
// base records what it is told and observes nothing; detection proper
// extends it. GUI thread only.
class DetectionCoordinator {
public:
    DetectionCoordinator(DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal)
        : preferences_(std::move(preferences)), journal_(std::move(journal)) {}
    virtual ~DetectionCoordinator() = default;

    static DetectionPreferences loadPreferences(const UserDefaults& defaults) {
        return DetectionPreferences::load(defaults);
    }

    const DetectionPreferences& preferences() const { return preferences_; }
    const std::shared_ptr<DetectionJournal>& journal() const { return journal_; }

    // Makes the preferences current; a grace below 60 seconds is raised.
    virtual void apply(DetectionPreferences preferences) {
        preferences.normalize();
        preferences_ = std::move(preferences);
        if (hotkeyChanged) {
            hotkeyChanged(preferences_.globalHotkey);
        }
    }
    // Recording allowed, or the message why not (kept as the readiness
    // reason only when not allowed).
    virtual void setReadiness(bool allowed, std::string reason) {
        readinessReason_ = allowed ? std::nullopt : std::optional<std::string>(std::move(reason));
    }
    const std::optional<std::string>& readinessReason() const { return readinessReason_; }

    virtual void setManualCaptureBusy(bool busy) { manualCaptureBusy_ = busy; }
    bool manualCaptureBusy() const { return manualCaptureBusy_; }

    // A write of the journal failed.
    virtual void journalFailed(const std::string& message) { journalProblem_ = message; }
    const std::optional<std::string>& journalProblem() const { return journalProblem_; }

    // The occurrence detection acts on now, if any.
    const std::optional<DetectionOccurrence>& active() const { return active_; }
    void setActive(std::optional<DetectionOccurrence> occurrence) { active_ = std::move(occurrence); }
    // The detector's time source, on the scale of an occurrence's
    // `endDeadline`: host uptime in seconds unless replaced.
    std::function<double()> clock = [] { return hostUptime(); };
    // Whether an automatic start or resume for `occurrence` should still go
    // on: it is the active occurrence, recording is allowed in automatic
    // mode, and its target window or tab is unchanged.
    virtual bool automaticTargetIsCurrent(const DetectionOccurrence& occurrence) const {
        return active_ && active_->id == occurrence.id && !readinessReason_
               && preferences_.mode == DetectionMode::automatic
               && active_->evidence.target == occurrence.evidence.target;
    }

    // A diagnostic value from the setup.
    virtual void setDiagnostic(const std::string& name, const std::string& value) {
        (void)name;
        (void)value;
    }

    // The recorder this coordinator drives, held weakly.
    void setRecorder(std::weak_ptr<DetectionRecording> recorder) { recorder_ = std::move(recorder); }
    const std::weak_ptr<DetectionRecording>& recorder() const { return recorder_; }

    // The user asked to resume the detected recording it paused; detection
    // resumes the capture through its own queued actions.
    virtual void userResumed() { ++userResumes_; }
    int userResumes() const { return userResumes_; }

    // Asks for the recording setup to be opened.
    std::function<void()> openManualSetup;
    // Registers (true) or unregisters (false) the global hot keys; called
    // with the preference whenever preferences are applied.
    std::function<void(bool wanted)> hotkeyChanged;

    // A setup problem to show beside detection, such as a hot key that
    // could not be registered.
    const std::optional<std::string>& setupMessage() const { return setupMessage_; }
    void setSetupMessage(std::optional<std::string> message) { setupMessage_ = std::move(message); }

private:
    DetectionPreferences preferences_;
    std::shared_ptr<DetectionJournal> journal_;
    std::optional<std::string> readinessReason_;
    std::optional<std::string> journalProblem_;
    bool manualCaptureBusy_ = false;
    std::optional<std::string> setupMessage_;
    int userResumes_ = 0;
    std::weak_ptr<DetectionRecording> recorder_;
    std::optional<DetectionOccurrence> active_;
};

} // namespace mirvak
