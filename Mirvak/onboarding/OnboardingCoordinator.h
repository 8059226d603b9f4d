#pragma once

#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/MicrophoneSelection.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/onboarding/WindowChoice.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "MirvakCore/archive/library/RecordingOptions.h"
#include "MirvakCore/archive/library/SetupAccess.h"
#include "MirvakCore/archive/library/SetupReadiness.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirvak {

class UserDefaults;

// The state of first-run setup and of the access that keeps recording
// possible: the user's setup configuration, the measured access, the
// microphones the desktop offers and whether the setup window is shown.
// It answers the readiness questions the recorder asks before every start.
//
// Lives on the GUI thread; its callbacks run there, synchronously, from the
// call that caused them. Its owner installs them and they hold the owner
// weakly.
class OnboardingCoordinator {
public:
    // Measures what the desktop allows; DesktopAccess::probe by default.
    using AccessProbe = std::function<DesktopAccess()>;
    // Stores a changed configuration.
    using Persist = std::function<void(const OnboardingConfiguration&)>;

    OnboardingCoordinator(OnboardingConfiguration configuration, Persist persist, AccessProbe probe = {});
    // The configuration stored under "onboarding.v1" of `defaults`, saved
    // back there on every change.
    static std::unique_ptr<OnboardingCoordinator> standard(std::shared_ptr<UserDefaults> defaults,
                                                           AccessProbe probe = {});
    virtual ~OnboardingCoordinator() = default;
    OnboardingCoordinator(const OnboardingCoordinator&) = delete;
    OnboardingCoordinator& operator=(const OnboardingCoordinator&) = delete;

    const OnboardingConfiguration& configuration() const { return configuration_; }
    // Stores and persists the configuration, then calls `changed`.
    void setConfiguration(OnboardingConfiguration configuration);

    const SetupAccess& access() const { return access_; }
    const std::vector<MicrophoneChoice>& microphones() const { return microphones_; }
    const std::optional<std::string>& systemMicrophoneID() const { return systemMicrophoneID_; }
    const std::vector<WindowChoice>& windows() const { return windows_; }
    bool isPresented() const { return isPresented_; }

    // Re-measures screen capture, the sound server, the microphones and the
    // default input, and updates `access`. Never fails.
    void refreshAccess();

    // The configured microphone when it is connected: the chosen device in
    // selected-device mode, otherwise the system default input. Empty when
    // that id is absent or not among `microphones`.
    std::vector<MicrophoneChoice> selectedMicrophone() const;
    MicrophoneSelection microphoneSelection() const;
    // Records the choice in the configuration, persists it, re-measures
    // access and calls `changed`.
    void selectMicrophone(const MicrophoneSelection& selection);

    // Readiness of the stored configuration with the current access.
    SetupReadiness setupSnapshot() const;
    // Readiness for a recording with these options. With microphone ids
    // (the microphones a running recording uses), the selected microphone
    // counts as available when the set is not empty; without them, when the
    // configured microphone is connected.
    SetupReadiness readiness(const std::optional<std::set<std::string>>& microphoneIDs,
                             const RecordingOptions& options) const;
    // Re-measures access and calls `changed`, then answers: lenient (a
    // start the user asked for) needs setup completed, screen and
    // microphone; strict (an automatic start) also needs detection access
    // and the setup window closed.
    bool allowsRecording(bool strict, const std::optional<std::set<std::string>>& microphoneIDs,
                         const RecordingOptions& options);
    // The one-line setup status, used as the refusal text of a start.
    std::string statusMessage() const;

    // --- Checking the recording sources ------------------------------------
    // Lists the windows offered for recording; calls its argument once, on
    // the GUI thread, with the list (empty when the desktop could not list
    // them). Installed by the owner; without one no windows are listed.
    using WindowSource = std::function<void(std::function<void(std::vector<WindowChoice>)>)>;
    WindowSource windowSource;

    // A check of the recording sources is running; set by whoever waits for
    // one, so that a second check is refused instead of queued.
    bool isChecking() const { return isChecking_; }
    void setIsChecking(bool checking);
    bool isShuttingDown() const { return isShuttingDown_; }
    void setIsShuttingDown(bool shuttingDown) { isShuttingDown_ = shuttingDown; }
    // A refresh started by refresh() has not ended yet.
    bool refreshRunning() const { return refreshRunning_; }
    // Calls `then` on the GUI thread once the running refresh has ended, at
    // once when none runs.
    void whenRefreshEnds(std::function<void()> then);
    // Re-measures access and, with `verifyingSources` and screen access,
    // lists the capturable windows into `windows`; a list that arrives
    // counts as verified sources again. Ends by calling the waiters of
    // whenRefreshEnds and then `then`. Never fails; one refresh at a time
    // (a call while one runs only waits for it).
    void refresh(bool verifyingSources, std::function<void()> then = {});
    // A recording failed to capture its sources: the message becomes the
    // problem, sources count as unverified until a refresh lists windows
    // again, and the diagnostic "setup_capture_failed" is reported.
    void captureFailedVerification(const std::string& message);
    const std::optional<std::string>& problem() const { return problem_; }

    // --- Guides ------------------------------------------------------------------
    // The permission being guided, if any; whether the guide opened the
    // desktop's settings for it; whether the browser guide is shown.
    const std::optional<SetupPermission>& guidedPermission() const { return guidedPermission_; }
    bool guideOpenedSettings() const { return guideOpenedSettings_; }
    bool browserGuidePresented() const { return browserGuidePresented_; }
    // Starts guiding a permission (or the browser connection) and calls
    // `guidePresentationChanged`.
    void guidePermission(SetupPermission permission, bool openedSettings);
    void presentBrowserGuide();
    // Ends the browser guide and calls `guidePresentationChanged`.
    void browserGuideDismissed();
    // Ends the permission guide, forgets the permission to resume
    // (persisted) and calls `guidePresentationChanged`.
    void clearPermissionGuide();
    // Whether the permission is granted as last measured.
    bool isGranted(SetupPermission permission) const;
    // A permission request is pending, a check runs or the guide is being
    // restored.
    bool isBusy() const { return isChecking_ || refreshRunning_; }

    // Shows setup: marks it presented and calls `changed`.
    virtual void present();
    // Hides setup again and calls `changed`.
    void dismiss();

    std::function<void()> guidePresentationChanged;
    std::function<void()> finished;
    std::function<void()> changed;
    std::function<void(const std::string& name, const std::string& value)> diagnostic;

private:
    void notifyChanged();

    OnboardingConfiguration configuration_;
    Persist persist_;
    AccessProbe probe_;
    SetupAccess access_{false, false, false, false, false, false};
    std::vector<MicrophoneChoice> microphones_;
    std::optional<std::string> systemMicrophoneID_;
    std::vector<WindowChoice> windows_;
    bool isPresented_ = false;
    bool isChecking_ = false;
    bool isShuttingDown_ = false;
    bool refreshRunning_ = false;
    bool sourceVerificationFailed_ = false;
    std::vector<std::function<void()>> refreshWaiters_;
    std::optional<std::string> problem_;
    std::optional<SetupPermission> guidedPermission_;
    bool guideOpenedSettings_ = false;
    bool browserGuidePresented_ = false;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace mirvak
