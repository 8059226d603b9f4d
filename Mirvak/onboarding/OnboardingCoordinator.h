#pragma once

#include "Mirvak/onboarding/BrowserSetup.h"
#include "Mirvak/onboarding/MicrophoneChoice.h"
#include "Mirvak/onboarding/MicrophoneSelection.h"
#include "Mirvak/onboarding/OnboardingConfiguration.h"
#include "Mirvak/onboarding/SetupPermissionAccess.h"
#include "Mirvak/onboarding/WindowChoice.h"
#include "MirvakCore/archive/library/manifest/RecordingOptions.h"
#include "MirvakCore/archive/library/setup/SetupAccess.h"
#include "MirvakCore/archive/library/setup/SetupReadiness.h"
#include "MirvakCore/detection/BrowserConnection.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTimer;

namespace mirvak {

class UserDefaults;

// The state of first-run setup and of the access that keeps recording
// possible afterwards: the user's setup configuration, the six verified
// access flags, the microphones and capturable windows, the permission and
// browser guides, and whether the setup window is on screen. Every
// recording start asks it first (allowsRecording) and reports a capture
// that failed for want of access back (captureFailedVerification).
//
// Threads: GUI thread only, no locks. Its asynchronous operations are
// chains of completions that resume on the GUI thread; none nests an event
// loop. At most one access refresh runs at a time: every other caller
// waits for that one (its completion joins the refresh's waiters). A
// completion never runs once the coordinator is destroyed.
//
// Observation: every write of an observed field that changes its value
// emits stateChanged(); an equal write stores nothing and emits nothing.
// The callbacks below (`changed`, `finished`, …) are the owner's; they run
// synchronously from the operation that fires them.
//
// Timer: while started, a repeating timer refreshes access every 2 s while
// the setup window is presented and every 15 s otherwise. The interval is
// chosen only by scheduleTimer() (from start, present, reopenIntroduction,
// dismiss and finishSetup); writing isPresented directly keeps it.
class OnboardingCoordinator : public QObject {
    Q_OBJECT

public:
    // Stores a configuration (the owner's user defaults).
    using Persist = std::function<void(const OnboardingConfiguration&)>;
    // The presence record the browser extension left for a browser key.
    using BrowserConnectionReader = std::function<std::optional<BrowserConnection>(const std::string& browser)>;

    static constexpr std::chrono::milliseconds presentedInterval{2000};
    static constexpr std::chrono::milliseconds hiddenInterval{15000};

    // Normalises `configuration` (fills an absent transcription with
    // `transcriptionDefault` and persists once; picks the start step; a
    // permission guide to resume opens the permissions step) and decides
    // whether setup starts presented. Starts no timer and no refresh.
    OnboardingCoordinator(std::shared_ptr<SetupPermissionAccess> permissions, OnboardingConfiguration configuration,
                          bool transcriptionDefault, Persist persist, BrowserConnectionReader browserConnection,
                          QObject* parent = nullptr);
    // The application's coordinator: the configuration stored in
    // `defaults` (saved back there), the processing settings' default for
    // transcription, the browser presence records of the detection inbox,
    // and the desktop's permission checker, unless others are given.
    static std::unique_ptr<OnboardingCoordinator> standard(std::shared_ptr<UserDefaults> defaults,
                                                           std::shared_ptr<SetupPermissionAccess> permissions = {},
                                                           BrowserConnectionReader browserConnection = {});
    ~OnboardingCoordinator() override;

    // The presence record of `browser` in the detection inbox's default
    // folder; absent when there is none or it cannot be read.
    static std::optional<BrowserConnection> readBrowserConnection(const std::string& browser);

    // --- Observed fields -------------------------------------------------------
    const OnboardingConfiguration& configuration() const { return configuration_; }
    // The plain store: stores (notifying when it differs) and nothing else;
    // no normalising, no persisting. Choices go through update().
    void setConfiguration(OnboardingConfiguration configuration);
    const SetupAccess& access() const { return access_; }
    const std::vector<MicrophoneChoice>& microphones() const { return microphones_; }
    const std::optional<std::string>& systemMicrophoneID() const { return systemMicrophoneID_; }
    // The windows the last successful screen-source verification listed.
    const std::vector<WindowChoice>& windows() const { return windows_; }
    // A verifying check (the user-visible "checking") runs.
    bool isChecking() const { return isChecking_; }
    void setIsChecking(bool checking);
    // The permission whose request is in progress.
    const std::optional<SetupPermission>& requesting() const { return requesting_; }
    bool browserGuidePresented() const { return browserGuidePresented_; }
    // The permission the permission guide shows.
    const std::optional<SetupPermission>& guidedPermission() const { return guidedPermission_; }
    // The guide already opened the desktop's settings for that permission.
    bool guideOpenedSettings() const { return guideOpenedSettings_; }
    void setGuideOpenedSettings(bool opened);
    // The first refresh after start must resume the saved permission guide.
    bool isRestoringPermissionGuide() const { return isRestoringPermissionGuide_; }
    // The permission found verified when its saved guide was resumed.
    const std::optional<SetupPermission>& verifiedAfterReopen() const { return verifiedAfterReopen_; }
    const std::optional<std::string>& browserVersion() const { return browserVersion_; }
    // The current setup problem text for the views.
    const std::optional<std::string>& problem() const { return problem_; }
    void setProblem(std::optional<std::string> problem);
    // The setup window is on screen. Every write runs the presentation
    // hook: `presentationChanged` is called when the new value is true or
    // differs from the old one (true over true announces it again).
    bool isPresented() const { return isPresented_; }
    void setIsPresented(bool presented);
    // 0 not determined, 1 restricted, 2 denied, 3 authorised.
    int microphoneStatus() const { return microphoneStatus_; }
    // Started and not shut down.
    bool active() const { return active_; }
    bool isShuttingDown() const { return isShuttingDown_; }
    // The last screen-source verification (or a recording) failed.
    bool sourceVerificationFailed() const { return sourceVerificationFailed_; }
    // An access refresh is in flight.
    bool refreshRunning() const { return refreshTask_ != nullptr; }
    // The access timer's period; none while no timer runs.
    std::optional<std::chrono::milliseconds> timerInterval() const;
    SetupPermissionAccess& permissions() const { return *permissions_; }
    // The one browser setup of the application, made with the coordinator:
    // each access check reports the configured browser's connection to it,
    // and connectBrowser() runs its attempt.
    BrowserSetup& browserSetup() const { return *browserSetup_; }
    // Makes the browser setup anew over another backend (a test's); call
    // before anything uses the setup.
    void setBrowserSetupBackend(std::shared_ptr<BrowserSetupAccess> backend);

    // --- Derived values ----------------------------------------------------------
    // Readiness of the stored configuration with the current access.
    SetupReadiness setupSnapshot() const;
    // A request is pending, a verifying check runs or the guide is being
    // restored.
    bool isBusy() const;
    // The configured microphone when it is connected (the chosen device in
    // selected-device mode, otherwise the system default input): at most
    // one entry.
    std::vector<MicrophoneChoice> selectedMicrophone() const;
    // What the configuration needs, in this order: microphone,
    // accessibility, screen (always last).
    std::vector<SetupPermission> requiredPermissions() const;
    bool isVerified(SetupPermission permission) const;
    bool isAuthorized(SetupPermission permission) const;
    // The title of a permission's request button: the first step before the
    // permission was ever asked for (for the microphone: while the sound
    // server has not answered), "Open Settings" afterwards.
    std::string actionTitle(SetupPermission permission) const;
    // The configured step, or review once setup was completed, else
    // welcome.
    OnboardingStep currentStep() const;
    MicrophoneSelection microphoneSelection() const;
    // The one-line setup status; the refusal text of a start.
    std::string statusMessage() const;

    // --- Presentation and steps -----------------------------------------------
    // Shows setup (the permissions step once setup was completed or the
    // introduction dismissed), reschedules the timer and refreshes.
    void present();
    // Shows setup from its welcome step.
    void reopenIntroduction();
    // Hides setup, ends both guides, reschedules the timer. Nothing after
    // shutDown().
    void dismiss();
    // Remembers that the introduction was dismissed (persisted).
    void dismissIntroduction();
    // Moves the wizard (persisted), ending both guides.
    void goTo(OnboardingStep step);
    // The wizard's Continue: the next step unless busy or at the last.
    void advance();

    // --- Access ----------------------------------------------------------------
    // Re-reads what the permission checker last measured into `access`,
    // the microphones and the browser connection. Synchronous and cheap;
    // never raises sourcesVerified, never calls `changed`.
    void updateAccess();
    // The coalesced refresh, without screen-source verification unless one
    // is due: joins the running refresh or starts one. `done` runs when
    // that refresh has ended (at once after shutDown()).
    void refresh(std::function<void()> done = {});
    // A check the user asked for. Verifying: shows isChecking, waits for
    // every running refresh in turn, then verifies screen sources with a
    // refresh of its own; refused (done at once) while a verifying check
    // runs. Not verifying: joins or starts a plain refresh.
    void checkAccess(bool verifyingSources, std::function<void()> done = {});
    // Asks for one permission (nothing while busy): measures, requests
    // what is not yet verified, opens the desktop's settings where the
    // request cannot help, and measures again. Guided: the permission
    // guide accompanies it.
    void request(SetupPermission permission, bool guided, std::function<void()> done = {});
    // Opens the desktop's settings for a permission; a failure becomes the
    // problem text.
    void openSettings(SetupPermission permission, bool guided);
    void scheduleTimer();

    // --- Guides --------------------------------------------------------------------
    // Guides `permission`, or the first unverified required one (the first
    // required one when all are verified); remembered to resume after a
    // relaunch. Dismisses the browser guide.
    void showPermissionGuide(std::optional<SetupPermission> permission = std::nullopt);
    // Moves the guide on once its permission is verified; ends it when
    // none is left.
    void advancePermissionGuide();
    void endPermissionGuide();
    // Only when browser meetings are to be detected; ends the permission
    // guide.
    void showBrowserGuide();
    void browserGuideDismissed();
    // Shows the browser guide, journals the attempt, runs the browser
    // setup's attempt for the configured browser (journalling its problem)
    // and refreshes access.
    void connectBrowser(std::function<void()> done = {});
    // Shows the extension folder among the application's resources through
    // `openFolder`; nothing without resources.
    void revealBrowserExtensionFolder();

    // --- Lifecycle -------------------------------------------------------------------
    // Activates the coordinator: journals "setup_entered", schedules the
    // timer and starts the first refresh (without waiting for it).
    void start();
    // For good: stops the timer, cancels the running refresh (it drops its
    // result and journals nothing), closes the guides. The configuration
    // is left as it is.
    void shutDown();

    // --- Completion and the recording gate --------------------------------------
    // Verifies screen sources, then completes setup when screen, microphone
    // and (for detection) accessibility are verified. From the setup
    // window (not `fromSettings`) it also moves to review and closes the
    // window. Nothing while busy.
    void finishSetup(bool fromSettings, std::function<void()> done = {});
    // May a recording start now? Measures first and calls `changed`.
    // `userInitiated` is false for a start or resume of the meeting
    // detector, which also needs accessibility and the setup window
    // closed. `microphoneIDs` are the live microphones of a running or
    // paused recording; `sources` what the planned start records.
    bool allowsRecording(bool userInitiated, const std::optional<std::set<std::string>>& microphoneIDs,
                         const std::optional<RecordingOptions>& sources);
    SetupReadiness readiness(const std::optional<std::set<std::string>>& microphoneIDs,
                             const std::optional<RecordingOptions>& sources) const;
    // A recording failed for want of access: the message becomes the
    // problem and screen sources count as unverified until verified again.
    void captureFailedVerification(const std::string& message);
    // Replaces the choices: an unknown browser becomes "chrome"; completed,
    // the dismissed introduction and the guide to resume are kept; an
    // absent step becomes the current one. Persisted.
    void update(OnboardingConfiguration configuration);
    // Records the microphone choice (persisted) and measures again.
    void selectMicrophone(const MicrophoneSelection& selection);

    // --- The owner's callbacks -----------------------------------------------------
    // The setup state changed.
    std::function<void()> changed;
    // Setup was finished.
    std::function<void()> finished;
    // Opens a folder in the file manager; installed by the shell.
    std::function<void(const std::filesystem::path&)> openFolder;
    // One setup journal event (kind, detail).
    std::function<void(const std::string& kind, const std::string& detail)> diagnostic;
    // The browser guide or the permission guide opened, closed or changed.
    std::function<void()> guidePresentationChanged;
    // Called by the isPresented hook.
    std::function<void()> presentationChanged;

signals:
    // An observed field changed its value.
    void stateChanged();

private:
    struct RefreshTask;

    template <class T>
    void write(T& field, T value);
    void notifyChanged();
    void notifyGuide();
    void report(const std::string& kind, const std::string& detail);
    void persist();
    void setAccess(SetupAccess access);

    // Runs `then` once no refresh is running, waiting for each in turn.
    void afterRefreshes(std::function<void()> then);
    // Joins the running refresh, or starts one with the flag; then `then`.
    // While shutting down nothing starts and `then` runs at once.
    void joinOrStartRefresh(bool verifyingSources, std::function<void()> then);
    void startRefresh(bool verifyingSources, std::function<void()> then);
    void refreshBody(std::shared_ptr<RefreshTask> task, bool verifyingSources);
    void verifySources(std::shared_ptr<RefreshTask> task);
    void finishRefresh(const std::shared_ptr<RefreshTask>& task);
    void writeAccessEvent();
    void requestByPermission(SetupPermission permission, bool guided, std::function<void()> then);
    void concludeFinish(bool fromSettings);

    std::shared_ptr<SetupPermissionAccess> permissions_;
    std::unique_ptr<BrowserSetup> browserSetup_;
    Persist persist_;
    BrowserConnectionReader browserConnection_;

    OnboardingConfiguration configuration_;
    SetupAccess access_{false, false, false, false, false, false};
    std::vector<MicrophoneChoice> microphones_;
    std::optional<std::string> systemMicrophoneID_;
    std::vector<WindowChoice> windows_;
    bool isChecking_ = false;
    std::optional<SetupPermission> requesting_;
    bool browserGuidePresented_ = false;
    std::optional<SetupPermission> guidedPermission_;
    bool guideOpenedSettings_ = false;
    bool isRestoringPermissionGuide_ = false;
    std::optional<SetupPermission> verifiedAfterReopen_;
    std::optional<std::string> browserVersion_;
    std::optional<std::string> problem_;
    bool isPresented_ = false;
    int microphoneStatus_ = 0;
    QTimer* timer_ = nullptr;
    std::shared_ptr<RefreshTask> refreshTask_;
    bool active_ = false;
    bool isShuttingDown_ = false;
    bool sourceVerificationFailed_ = false;
};

} // namespace mirvak
