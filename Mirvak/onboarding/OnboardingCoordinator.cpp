#include "Mirvak/onboarding/OnboardingCoordinator.h"

#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace mirvak {

OnboardingCoordinator::OnboardingCoordinator(OnboardingConfiguration configuration, Persist persist,
                                             AccessProbe probe)
    : configuration_(std::move(configuration)), persist_(std::move(persist)),
      probe_(probe ? std::move(probe) : AccessProbe(&DesktopAccess::probe)) {
    refreshAccess();
}

std::unique_ptr<OnboardingCoordinator> OnboardingCoordinator::standard(std::shared_ptr<UserDefaults> defaults,
                                                                       AccessProbe probe) {
    auto configuration = OnboardingConfiguration::load(*defaults);
    Persist persist = [defaults](const OnboardingConfiguration& changed) {
        try {
            OnboardingConfiguration::save(changed, *defaults);
        } catch (const std::exception& error) {
            // A failed save keeps the previous value; the configuration in
            // memory still holds the change for this session.
            SystemLog("Onboarding").error(std::string("Setup could not be saved: ") + error.what());
        }
    };
    return std::make_unique<OnboardingCoordinator>(std::move(configuration), std::move(persist), std::move(probe));
}

void OnboardingCoordinator::setConfiguration(OnboardingConfiguration configuration) {
    configuration_ = std::move(configuration);
    if (persist_) {
        persist_(configuration_);
    }
    notifyChanged();
}

void OnboardingCoordinator::refreshAccess() {
    const DesktopAccess measured = probe_();
    microphones_.clear();
    for (const MicrophoneDevice& device : measured.microphones) {
        microphones_.push_back({device.id, device.name});
    }
    systemMicrophoneID_ = measured.defaultMicrophoneID;
    // Nothing on this desktop asks for permission: a reachable display
    // with Composite is screen access, and its window list needs none, so
    // accessibility counts as granted. Sources count as verified with
    // screen access until a setup test reports otherwise.
    access_ = SetupAccess(measured.screenCapture, measured.screenCapture && !sourceVerificationFailed_, true, measured.soundServer,
                          !selectedMicrophone().empty(), access_.browserConnected);
}

std::vector<MicrophoneChoice> OnboardingCoordinator::selectedMicrophone() const {
    const std::optional<std::string> wanted =
        configuration_.microphoneMode == MicrophoneMode::selectedDevice ? configuration_.microphoneID
                                                                         : systemMicrophoneID_;
    std::vector<MicrophoneChoice> result;
    if (!wanted) {
        return result;
    }
    std::copy_if(microphones_.begin(), microphones_.end(), std::back_inserter(result),
                 [&](const MicrophoneChoice& choice) { return choice.id == *wanted; });
    return result;
}

MicrophoneSelection OnboardingCoordinator::microphoneSelection() const {
    if (!configuration_.requirements.includeMicrophone) {
        return MicrophoneSelection::off();
    }
    if (configuration_.microphoneMode == MicrophoneMode::selectedDevice && configuration_.microphoneID) {
        return MicrophoneSelection::device(*configuration_.microphoneID);
    }
    return MicrophoneSelection::systemDefault();
}

void OnboardingCoordinator::selectMicrophone(const MicrophoneSelection& selection) {
    configuration_.requirements.includeMicrophone = selection.kind != MicrophoneSelection::Kind::off;
    switch (selection.kind) {
    case MicrophoneSelection::Kind::systemDefault:
        configuration_.microphoneMode = MicrophoneMode::systemDefault;
        configuration_.microphoneID.reset();
        break;
    case MicrophoneSelection::Kind::device:
        configuration_.microphoneMode = MicrophoneMode::selectedDevice;
        configuration_.microphoneID = selection.deviceID;
        break;
    case MicrophoneSelection::Kind::off:
        break;
    }
    if (persist_) {
        persist_(configuration_);
    }
    refreshAccess();
    notifyChanged();
}

SetupReadiness OnboardingCoordinator::setupSnapshot() const {
    return SetupReadiness(configuration_.completed, configuration_.requirements, access_);
}

SetupReadiness OnboardingCoordinator::readiness(const std::optional<std::set<std::string>>& microphoneIDs,
                                                const RecordingOptions& options) const {
    SetupRequirements requirements = configuration_.requirements;
    requirements.includeMicrophone = options.microphone && (!microphoneIDs || !microphoneIDs->empty());
    requirements.includeScreenCapture = options.video || options.applicationAudio;
    SetupAccess access = access_;
    access.selectedMicrophoneAvailable = microphoneIDs ? !microphoneIDs->empty() : !selectedMicrophone().empty();
    return SetupReadiness(configuration_.completed, requirements, access);
}

bool OnboardingCoordinator::allowsRecording(bool strict, const std::optional<std::set<std::string>>& microphoneIDs,
                                            const RecordingOptions& options) {
    refreshAccess();
    notifyChanged();
    const SetupReadiness ready = readiness(microphoneIDs, options);
    if (!strict) {
        return ready.canRecordManually();
    }
    return ready.canRecordAutomatically() && !isPresented_;
}

std::string OnboardingCoordinator::statusMessage() const {
    const SetupRequirements& requirements = configuration_.requirements;
    if (requirements.includeScreenCapture.value_or(true) && !(access_.screenCapture() && access_.sourcesVerified())) {
        return "Screen & System Audio Recording access must be verified.";
    }
    if (requirements.includeMicrophone && !access_.microphoneAuthorized()) {
        return "Microphone permission is required to record your voice.";
    }
    if (requirements.includeMicrophone && !access_.selectedMicrophoneAvailable) {
        if (configuration_.microphoneMode == MicrophoneMode::selectedDevice) {
            return "Reconnect your selected microphone, choose another input, or choose No Microphone.";
        }
        return "Choose an available microphone or No Microphone.";
    }
    if ((requirements.nativeMeetings || requirements.browserMeetings) && !access_.accessibility()) {
        return "Accessibility access is required for meeting detection.";
    }
    if (configuration_.completed) {
        return "Recording setup verified.";
    }
    return "Access verified. Finish setup to enable recording.";
}

void OnboardingCoordinator::setIsChecking(bool checking) {
    if (isChecking_ == checking) {
        return;
    }
    isChecking_ = checking;
    notifyChanged();
}

void OnboardingCoordinator::whenRefreshEnds(std::function<void()> then) {
    if (!refreshRunning_) {
        then();
        return;
    }
    refreshWaiters_.push_back(std::move(then));
}

void OnboardingCoordinator::refresh(bool verifyingSources, std::function<void()> then) {
    if (refreshRunning_) {
        if (then) {
            refreshWaiters_.push_back(std::move(then));
        }
        return;
    }
    if (then) {
        refreshWaiters_.push_back(std::move(then));
    }
    refreshRunning_ = true;
    const auto finish = [this] {
        refreshRunning_ = false;
        // Waiters may start the next refresh; they see this one ended.
        std::vector<std::function<void()>> waiters;
        waiters.swap(refreshWaiters_);
        for (auto& waiter : waiters) {
            waiter();
        }
    };
    refreshAccess();
    if (!verifyingSources || isShuttingDown_ || !access_.screenCapture() || !windowSource) {
        notifyChanged();
        finish();
        return;
    }
    // The list may arrive after this coordinator is gone.
    std::weak_ptr<int> alive = lifetime_;
    windowSource([this, alive, finish](std::vector<WindowChoice> windows) {
        if (alive.expired()) {
            return;
        }
        windows_ = std::move(windows);
        if (!windows_.empty()) {
            sourceVerificationFailed_ = false;
            problem_.reset();
        }
        refreshAccess();
        notifyChanged();
        finish();
    });
}

void OnboardingCoordinator::captureFailedVerification(const std::string& message) {
    problem_ = message;
    sourceVerificationFailed_ = true;
    access_ = SetupAccess(access_.screenCapture(), false, access_.accessibility(), access_.microphoneAuthorized(),
                          access_.selectedMicrophoneAvailable, access_.browserConnected);
    if (diagnostic) {
        diagnostic("setup_capture_failed", "Recording failed; access verification required");
    }
    notifyChanged();
}

void OnboardingCoordinator::guidePermission(SetupPermission permission, bool openedSettings) {
    guidedPermission_ = permission;
    guideOpenedSettings_ = openedSettings;
    if (guidePresentationChanged) {
        guidePresentationChanged();
    }
}

void OnboardingCoordinator::presentBrowserGuide() {
    browserGuidePresented_ = true;
    if (guidePresentationChanged) {
        guidePresentationChanged();
    }
}

void OnboardingCoordinator::browserGuideDismissed() {
    browserGuidePresented_ = false;
    if (guidePresentationChanged) {
        guidePresentationChanged();
    }
}

void OnboardingCoordinator::clearPermissionGuide() {
    guidedPermission_.reset();
    guideOpenedSettings_ = false;
    configuration_.permissionGuideToResume.reset();
    if (persist_) {
        persist_(configuration_);
    }
    if (guidePresentationChanged) {
        guidePresentationChanged();
    }
}

bool OnboardingCoordinator::isGranted(SetupPermission permission) const {
    switch (permission) {
    case SetupPermission::screen:
        return access_.screenCapture();
    case SetupPermission::microphone:
        return access_.microphoneAuthorized();
    case SetupPermission::accessibility:
        return access_.accessibility();
    }
    return false;
}

void OnboardingCoordinator::present() {
    isPresented_ = true;
    notifyChanged();
}

void OnboardingCoordinator::dismiss() {
    isPresented_ = false;
    notifyChanged();
}

void OnboardingCoordinator::notifyChanged() {
    if (changed) {
        changed();
    }
}

} // namespace mirvak
