/*
 * Runs first-run setup and decides whether a recording may start. updateAccess() reads
 * permissions, microphones and the browser connection into access_, and the readiness rules
 * compare that with what the configuration requires. Refreshes are asynchronous and run one at a
 * time through refreshTask_: later callers either join the running one or wait for it and start
 * their own. State changes go through write(), which emits stateChanged, and configuration changes
 * are then handed to the persist callback. start() turns on the polling timer, and shutDown()
 * stops it and cancels a refresh in flight.
 */
#include "Mirvak/onboarding/OnboardingCoordinator.h"

#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/NativeHostInstaller.h"
#include "MirvakCore/platform/ApplicationBundle.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/processing/ProcessingPreferences.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace mirvak {
namespace {

constexpr const char* finishProblem =
    "Allow the required permissions and choose an available microphone before enabling recording.";

std::string key(SetupPermission permission) { return std::string(SystemSetupPermissions::rawValue(permission)); }

std::string flag(bool value) { return value ? "true" : "false"; }

// What to do when the desktop's settings did not open. The screen has no
// panel: capture depends on the kind of session.
std::string settingsFailure(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen:
        return "Window capture needs an X11 or XWayland display. Log in to an X11 session, then check again.";
    case SetupPermission::microphone:
        return "Your desktop\u2019s settings could not open. Open them from the system menu, then choose Sound.";
    case SetupPermission::accessibility:
        return "Your desktop\u2019s settings could not open. Open them from the system menu, then choose "
               "Accessibility.";
    }
    return {};
}

// An absent includeScreenCapture does not compare equal to false, so it counts as required,
// matching the value_or(true) used by requiredPermissions() and statusMessage(). The grant alone
// is not enough: the sources must also have been listed by a probe.
bool screenRule(const SetupReadiness& readiness) {
    return readiness.requirements.includeScreenCapture == false || (readiness.access.screenCapture() && readiness.access.sourcesVerified());
}

// Passes outright when the microphone is left out. Otherwise permission without an available
// chosen input still fails, for example when the selected device is unplugged.
bool microphoneRule(const SetupReadiness& readiness) {
    return !readiness.requirements.includeMicrophone || (readiness.access.microphoneAuthorized() && readiness.access.selectedMicrophoneAvailable);
}

// Either kind of meeting detection needs accessibility; with both off the rule holds without the
// grant.
bool accessibilityRule(const SetupReadiness& readiness) {
    return !(readiness.requirements.nativeMeetings || readiness.requirements.browserMeetings) || readiness.access.accessibility();
}

// Copies the access with only the two screen values replaced, so the result of a probe does not
// disturb the microphone, accessibility or browser readings.
SetupAccess withSources(const SetupAccess& access, bool screenCapture, bool sourcesVerified) {
    return SetupAccess(screenCapture, sourcesVerified, access.accessibility(), access.microphoneAuthorized(),
                       access.selectedMicrophoneAvailable, access.browserConnected);
}

} // namespace

// One access refresh in flight: cancelled by shutDown(), and the callers
// waiting for it to end.
struct OnboardingCoordinator::RefreshTask {
    // Read after each asynchronous answer. A cancelled refresh skips its remaining work but still
    // goes through finishRefresh(), so its waiters are released.
    bool cancelled = false;
    // Run once, in order of arrival, by finishRefresh().
    std::vector<std::function<void()>> waiters;
};

OnboardingCoordinator::OnboardingCoordinator(std::shared_ptr<SetupPermissionAccess> permissions,
                                             OnboardingConfiguration configuration, bool transcriptionDefault,
                                             Persist persist, BrowserConnectionReader browserConnection,
                                             QObject* parent)
    : QObject(parent), permissions_(std::move(permissions)), persist_(std::move(persist)),
      browserConnection_(std::move(browserConnection)), configuration_(std::move(configuration)) {
    if (!permissions_) {
        permissions_ = SystemSetupPermissions::standard();
    }
    // A null backend is accepted here; setBrowserSetupBackend() can put another in its place
    // later.
    setBrowserSetupBackend(nullptr);
    // Fixes the default at first construction, so a later change of the processing preference does
    // not alter the setup's choice. The call below is qualified because the constructor's
    // parameter persist hides the member function of that name.
    if (!configuration_.transcription) {
        configuration_.transcription = transcriptionDefault;
        // The only write construction makes.
        OnboardingCoordinator::persist();
    }
    // Filled in memory only; the step reaches storage with the next change that persists.
    if (!configuration_.wizardStep) {
        configuration_.wizardStep = configuration_.completed ? OnboardingStep::review : OnboardingStep::welcome;
    }
    // A guide left open when the application last ended outranks the stored step, since the guide
    // belongs to the permissions step.
    if (configuration_.permissionGuideToResume) {
        configuration_.wizardStep = OnboardingStep::permissions;
    }
    // While this is set isBusy() is true, so requests, advancing and finishing are refused until
    // the first refresh has decided whether the guide still applies. Setup is presented in this
    // case even if it was completed before.
    isRestoringPermissionGuide_ = configuration_.permissionGuideToResume.has_value();
    if (isRestoringPermissionGuide_) {
        isPresented_ = true;
    } else {
        isPresented_ = !configuration_.completed && !configuration_.introductionDismissed.value_or(false);
    }
}

std::unique_ptr<OnboardingCoordinator> OnboardingCoordinator::standard(std::shared_ptr<UserDefaults> defaults,
                                                                       std::shared_ptr<SetupPermissionAccess> permissions,
                                                                       BrowserConnectionReader browserConnection) {
    if (!browserConnection) {
        browserConnection = &OnboardingCoordinator::readBrowserConnection;
    }
    OnboardingConfiguration configuration = OnboardingConfiguration::load(*defaults);
    const bool transcription = ProcessingPreferences::load(*defaults).enabled;
    // The lambda shares ownership of the defaults, so they live as long as the callback does.
    // Exceptions stop here, which lets persist() be called in the middle of a state change without
    // leaving it half done.
    Persist persist = [defaults](const OnboardingConfiguration& changed) {
        try {
            OnboardingConfiguration::save(changed, *defaults);
        } catch (const std::exception& error) {
            // A failed save keeps the previous value; the configuration in
            // memory still holds the change for this session.
            SystemLog("Onboarding").error(std::string("Setup could not be saved: ") + error.what());
        }
    };
    return std::make_unique<OnboardingCoordinator>(std::move(permissions), std::move(configuration), transcription,
                                                   std::move(persist), std::move(browserConnection));
}

OnboardingCoordinator::~OnboardingCoordinator() = default;

std::optional<BrowserConnection> OnboardingCoordinator::readBrowserConnection(const std::string& browser) {
    try {
        // The connection is judged against the present time on each call, so the answer can change
        // between two refreshes with no action by the user.
        return DetectionInbox(DetectionInbox::defaultRoot()).browserConnection(browser, Date::now());
    } catch (const std::exception&) {
        // A missing or unreadable presence file is a browser not connected.
        return std::nullopt;
    }
}

// --- Observed fields ---------------------------------------------------------------

template <class T>
void OnboardingCoordinator::write(T& field, T value) {
    // An equal value emits nothing, which keeps polling from waking listeners when nothing
    // changed. T is deduced from both arguments and must agree, which is why callers pass
    // std::optional<SetupPermission>() where a bare nullopt would not compile.
    if (field == value) {
        return;
    }
    // Stored before the signal, so a directly connected listener already reads the new value.
    field = std::move(value);
    emit stateChanged();
}

void OnboardingCoordinator::setConfiguration(OnboardingConfiguration configuration) {
    write(configuration_, std::move(configuration));
}

void OnboardingCoordinator::setIsChecking(bool checking) { write(isChecking_, checking); }

void OnboardingCoordinator::setGuideOpenedSettings(bool opened) { write(guideOpenedSettings_, opened); }

void OnboardingCoordinator::setProblem(std::optional<std::string> problem) { write(problem_, std::move(problem)); }

void OnboardingCoordinator::setAccess(SetupAccess access) { write(access_, access); }

void OnboardingCoordinator::setIsPresented(bool presented) {
    // The callback runs on true to true, false to true and true to false; only false to false is
    // silent. Asking for setup while it is already presented therefore still reaches the callback,
    // although write() emits no signal then.
    const bool old = isPresented_;
    write(isPresented_, presented);
    if ((presented || presented != old) && presentationChanged) {
        presentationChanged();
    }
}

std::optional<std::chrono::milliseconds> OnboardingCoordinator::timerInterval() const {
    // Absent whenever no timer exists, that is before start() and after shutDown().
    if (!timer_) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(timer_->interval());
}

void OnboardingCoordinator::notifyChanged() {
    // Separate from stateChanged: it is called at the end of an operation whether or not a field
    // changed, while stateChanged comes once for each changed field.
    if (changed) {
        changed();
    }
}

void OnboardingCoordinator::notifyGuide() {
    if (guidePresentationChanged) {
        guidePresentationChanged();
    }
}

void OnboardingCoordinator::report(const std::string& kind, const std::string& detail) {
    if (diagnostic) {
        diagnostic(kind, detail);
    }
}

void OnboardingCoordinator::persist() {
    // Passes the whole configuration. Without a callback the changes live only in memory.
    if (persist_) {
        persist_(configuration_);
    }
}

// --- Derived values -------------------------------------------------------------------

SetupReadiness OnboardingCoordinator::setupSnapshot() const {
    // Uses access_ as last read and asks the system nothing; callers that need current readings
    // call updateAccess() or run a refresh first.
    return SetupReadiness(configuration_.completed, configuration_.requirements, access_);
}

bool OnboardingCoordinator::isBusy() const {
    // An ordinary background refresh does not count as busy, so polling does not block the user's
    // actions. Only a request, a verifying check or a guide being restored does.
    return requesting_.has_value() || isChecking_ || isRestoringPermissionGuide_;
}

// Gives one choice or none. A selected device that is missing gives none and does not fall back to
// the system input: with "b" selected and only "a" and "c" present the result is empty, so the
// input counts as unavailable.
std::vector<MicrophoneChoice> OnboardingCoordinator::selectedMicrophone() const {
    const std::optional<std::string> wanted = configuration_.microphoneMode == MicrophoneMode::selectedDevice
                                                  ? configuration_.microphoneID
                                                  : systemMicrophoneID_;
    if (!wanted) {
        return {};
    }
    const auto found = std::find_if(microphones_.begin(), microphones_.end(),
                                    [&](const MicrophoneChoice& choice) { return choice.id == *wanted; });
    if (found == microphones_.end()) {
        return {};
    }
    return {*found};
}

// The order matters: guides walk through the permissions in it, microphone first, then
// accessibility, then screen.
std::vector<SetupPermission> OnboardingCoordinator::requiredPermissions() const {
    const SetupRequirements& requirements = configuration_.requirements;
    std::vector<SetupPermission> result;
    if (requirements.includeMicrophone) {
        result.push_back(SetupPermission::microphone);
    }
    if (requirements.nativeMeetings || requirements.browserMeetings) {
        result.push_back(SetupPermission::accessibility);
    }
    if (requirements.includeScreenCapture.value_or(true)) {
        result.push_back(SetupPermission::screen);
    }
    return result;
}

// Stronger than isAuthorized(): the permission must also be usable, with the screen's sources
// listed or the chosen input present. Accessibility has no second condition, so both methods agree
// on it.
bool OnboardingCoordinator::isVerified(SetupPermission permission) const {
    switch (permission) {
    case SetupPermission::screen:
        return access_.screenCapture() && access_.sourcesVerified();
    case SetupPermission::microphone:
        return access_.microphoneAuthorized() && access_.selectedMicrophoneAvailable;
    case SetupPermission::accessibility:
        return access_.accessibility();
    }
    return false;
}

bool OnboardingCoordinator::isAuthorized(SetupPermission permission) const {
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

// Screen and accessibility rely on the stored requested flags, set before the first request, so
// the title stays "Open Settings" after a restart. The microphone relies on its status: 0 is the
// one value for which requestByPermission() asks instead of opening settings.
std::string OnboardingCoordinator::actionTitle(SetupPermission permission) const {
    switch (permission) {
    case SetupPermission::screen:
        return configuration_.requestedScreen ? "Open Settings" : "Continue to screen permission";
    case SetupPermission::microphone:
        return microphoneStatus_ != 0 ? "Open Settings" : "Continue to microphone request";
    case SetupPermission::accessibility:
        return configuration_.requestedAccessibility ? "Open Settings" : "Continue to Accessibility";
    }
    return {};
}

// The constructor fills the step, but a configuration set later may lack one, so the same fallback
// is applied here.
OnboardingStep OnboardingCoordinator::currentStep() const {
    if (configuration_.wizardStep) {
        return *configuration_.wizardStep;
    }
    return configuration_.completed ? OnboardingStep::review : OnboardingStep::welcome;
}

MicrophoneSelection OnboardingCoordinator::microphoneSelection() const {
    // Checked before the mode, because selectMicrophone() leaves the mode and device in place when
    // the microphone is turned off.
    if (!configuration_.requirements.includeMicrophone) {
        return MicrophoneSelection::off();
    }
    if (configuration_.microphoneMode == MicrophoneMode::selectedDevice && configuration_.microphoneID) {
        return MicrophoneSelection::device(*configuration_.microphoneID);
    }
    return MicrophoneSelection::systemDefault();
}

std::string OnboardingCoordinator::statusMessage() const {
    // The first unmet need wins, so only one is named at a time: screen, microphone permission,
    // microphone availability, then accessibility. This is not the order the guides follow.
    const SetupRequirements& requirements = configuration_.requirements;
    if (requirements.includeScreenCapture.value_or(true) && !(access_.screenCapture() && access_.sourcesVerified())) {
        return "Screen recording and system audio must be verified.";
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

// --- Presentation and steps --------------------------------------------------------

void OnboardingCoordinator::present() {
    // Someone who has already seen the introduction lands on the permissions step; otherwise the
    // stored step is kept. goTo() also ends an open guide, so this has to come before setup is
    // shown.
    if (configuration_.introductionDismissed.value_or(false) || configuration_.completed) {
        goTo(OnboardingStep::permissions);
    }
    setIsPresented(true);
    // Must follow setIsPresented(), because the timer's interval is chosen from isPresented_.
    scheduleTimer();
    notifyChanged();
    // Posted with this coordinator as context: dropped if it is gone by then.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void OnboardingCoordinator::reopenIntroduction() {
    goTo(OnboardingStep::welcome);
    setIsPresented(true);
    scheduleTimer();
    notifyChanged();
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void OnboardingCoordinator::dismiss() {
    // Closing the window during shutdown must not reach endPermissionGuide(): that would erase the
    // stored guide, and the next launch could not resume it.
    if (isShuttingDown_) {
        return;
    }
    browserGuideDismissed();
    endPermissionGuide();
    // Only hides setup. introductionDismissed is left alone, so an unfinished setup presents
    // itself again at the next launch unless dismissIntroduction() was called.
    setIsPresented(false);
    scheduleTimer();
    notifyChanged();
}

void OnboardingCoordinator::dismissIntroduction() {
    // Configuration edits are made on a copy and set whole. Editing configuration_ in place would
    // leave write() nothing to compare, and no stateChanged would be emitted. The local name hides
    // the callback member changed, which is why notifyChanged() is used elsewhere for that.
    OnboardingConfiguration changed = configuration_;
    changed.introductionDismissed = true;
    setConfiguration(std::move(changed));
    persist();
}

void OnboardingCoordinator::goTo(OnboardingStep step) {
    // The note that a permission was verified after reopening lasts only until the user moves to
    // another step.
    write(verifiedAfterReopen_, std::optional<SetupPermission>());
    OnboardingConfiguration changed = configuration_;
    changed.wizardStep = step;
    setConfiguration(std::move(changed));
    persist();
    browserGuideDismissed();
    // Also clears a stored guide to resume, so that after a restart the step chosen here is not
    // overridden by the permissions step.
    endPermissionGuide();
    notifyChanged();
}

void OnboardingCoordinator::advance() {
    if (isBusy()) {
        return;
    }
    updateAccess();
    const OnboardingStep step = currentStep();
    // Busy is asked again because updateAccess() emits signals, and a listener may have begun a
    // request meanwhile. The next step is the following enumerator, so welcome (0) leads to
    // preferences (1); OnboardingStep must stay declared in wizard order with review last.
    if (!isBusy() && step != OnboardingStep::review) {
        goTo(static_cast<OnboardingStep>(static_cast<int>(step) + 1));
        return;
    }
    notifyChanged();
}

// --- Access ---------------------------------------------------------------------------

void OnboardingCoordinator::updateAccess() {
    const SetupAccess current = access_;
    // An observed grant overrides the preflight answer, whichever of the two says yes; preflight
    // decides only when nothing has been observed.
    const bool screen = permissions_->observedScreenGrant().value_or(permissions_->preflightScreenGrant());
    if (screen != current.screenCapture()) {
        // A changed grant clears an earlier verification failure.
        write(sourceVerificationFailed_, false);
    }
    const bool accessibility = permissions_->accessibilityTrusted();
    // These three are written before selectedMicrophone() is called below, because it searches
    // microphones_ and may use systemMicrophoneID_. Moving it up would judge the input by the
    // previous device list.
    write(microphoneStatus_, permissions_->microphoneStatus());
    write(microphones_, permissions_->availableMicrophones());
    write(systemMicrophoneID_, permissions_->systemMicrophoneID());
    const bool inputAvailable = configuration_.requirements.includeMicrophone && !selectedMicrophone().empty();
    std::optional<BrowserConnection> record;
    if (browserConnection_) {
        record = browserConnection_(configuration_.browser);
    }
    write(browserVersion_, record ? std::optional<std::string>(record->extensionVersion) : std::nullopt);
    // Verification survives only while the grant does. Granted and verified becomes neither when
    // the grant is lost, and when the grant returns the sources stay unverified until a new probe
    // succeeds.
    setAccess(SetupAccess(screen, screen && current.sourcesVerified(), accessibility, microphoneStatus_ == 3,
                          inputAvailable, record.has_value()));
    browserSetup_->update(configuration_.browser, record.has_value());
}

void OnboardingCoordinator::refresh(std::function<void()> done) {
    // The callback still runs during shutdown, so a caller waiting on it is not left hanging.
    if (isShuttingDown_) {
        if (done) {
            done();
        }
        return;
    }
    joinOrStartRefresh(false, std::move(done));
}

void OnboardingCoordinator::afterRefreshes(std::function<void()> then) {
    // Runs at once when idle. Otherwise it waits and then asks again, since an earlier waiter may
    // have started another refresh. When the continuation runs no refresh is stored, so it may
    // call startRefresh() directly.
    if (!refreshTask_) {
        then();
        return;
    }
    QPointer<OnboardingCoordinator> self(this);
    refreshTask_->waiters.push_back([self, then = std::move(then)]() mutable {
        if (self) {
            self->afterRefreshes(std::move(then));
        }
    });
}

void OnboardingCoordinator::joinOrStartRefresh(bool verifyingSources, std::function<void()> then) {
    // Joining ignores verifyingSources: the caller gets whatever the running refresh does. Those
    // who must have a probe use afterRefreshes() followed by startRefresh(true) instead.
    if (refreshTask_) {
        if (then) {
            refreshTask_->waiters.push_back(std::move(then));
        }
        return;
    }
    startRefresh(verifyingSources, std::move(then));
}

void OnboardingCoordinator::startRefresh(bool verifyingSources, std::function<void()> then) {
    // Precondition: no refresh is stored, as a second one would replace the first in refreshTask_.
    // During shutdown nothing starts, but the continuation still runs so that flags such as
    // isChecking_ can be cleared.
    if (isShuttingDown_) {
        if (then) {
            then();
        }
        return;
    }
    auto task = std::make_shared<RefreshTask>();
    if (then) {
        task->waiters.push_back(std::move(then));
    }
    // Stored before the body runs, so that a body that ends at once still
    // finds itself the running refresh.
    refreshTask_ = task;
    refreshBody(std::move(task), verifyingSources);
}

void OnboardingCoordinator::checkAccess(bool verifyingSources, std::function<void()> done) {
    const auto end = [done] {
        if (done) {
            done();
        }
    };
    if (isShuttingDown_) {
        end();
        return;
    }
    if (!verifyingSources) {
        joinOrStartRefresh(false, end);
        return;
    }
    // A second verifying check ends at once; it does not wait for the first, so its callback says
    // nothing about the result.
    if (isChecking_) {
        end();
        return;
    }
    // Set before waiting, so that no other verifying check, request or finish can slip in while an
    // ordinary refresh is still ending.
    setIsChecking(true);
    QPointer<OnboardingCoordinator> self(this);
    afterRefreshes([self, end] {
        if (!self) {
            return;
        }
        self->startRefresh(true, [self, end] {
            if (!self) {
                return;
            }
            self->setIsChecking(false);
            end();
        });
    });
}

void OnboardingCoordinator::refreshBody(std::shared_ptr<RefreshTask> task, bool verifyingSources) {
    QPointer<OnboardingCoordinator> self(this);
    // Each path of a living coordinator has to end in finishRefresh(). If one did not,
    // refreshTask_ would stay set and later refreshes would join it and never be answered. The
    // QPointer covers an answer that arrives after the coordinator is gone.
    permissions_->refreshScreenAccess([self, task, verifyingSources] {
        if (!self) {
            return;
        }
        OnboardingCoordinator& coordinator = *self;
        if (task->cancelled || coordinator.isShuttingDown_) {
            coordinator.finishRefresh(task);
            return;
        }
        // Read only after the screen access has been refreshed, since the grant taken here decides
        // whether to probe.
        coordinator.updateAccess();
        const SetupAccess& access = coordinator.access_;
        // Without the grant there is no probe. An explicit check probes even if already verified;
        // an ordinary refresh only while unverified. After a failure, ordinary refreshes probe
        // again only while setup is presented: with setup hidden and a failed probe, each timer
        // tick updates the access and stops there.
        const bool verify = access.screenCapture() && (verifyingSources || (!access.sourcesVerified() && (!coordinator.sourceVerificationFailed_ || coordinator.isPresented_)));
        if (!verify) {
            coordinator.writeAccessEvent();
            coordinator.finishRefresh(task);
            return;
        }
        coordinator.verifySources(task);
    });
}

void OnboardingCoordinator::verifySources(std::shared_ptr<RefreshTask> task) {
    QPointer<OnboardingCoordinator> self(this);
    permissions_->probeScreenSources([self, task](ScreenSourceProbe::Result result) {
        if (!self) {
            return;
        }
        OnboardingCoordinator& coordinator = *self;
        if (task->cancelled || coordinator.isShuttingDown_) {
            // Overtaken: the result is dropped and nothing is journaled.
            coordinator.finishRefresh(task);
            return;
        }
        // Getting a list counts as success even if it is empty. The grant is set to true as well,
        // because listing the sources worked. The update starts from access_ as it is now, so
        // readings taken while the probe ran are kept.
        if (auto* windows = std::get_if<std::vector<WindowChoice>>(&result)) {
            coordinator.write(coordinator.windows_, std::move(*windows));
            coordinator.setAccess(withSources(coordinator.access_, true, true));
            coordinator.write(coordinator.sourceVerificationFailed_, false);
            coordinator.setProblem(std::nullopt);
            coordinator.writeAccessEvent();
        } else {
            // The grant is kept and only the verification dropped; windows_ still holds the last
            // list obtained. The reason goes into the problem shown to the user, while the
            // diagnostic carries a fixed text without it.
            const std::string reason = describe(std::get<std::exception_ptr>(result));
            coordinator.setAccess(withSources(coordinator.access_, coordinator.access_.screenCapture(), false));
            coordinator.write(coordinator.sourceVerificationFailed_, true);
            coordinator.setProblem("Could not verify screen access: " + reason);
            coordinator.report("setup_probe_failed", "Screen-source verification failed");
            coordinator.writeAccessEvent();
        }
        coordinator.finishRefresh(task);
    });
}

void OnboardingCoordinator::writeAccessEvent() {
    // One line of name=value pairs separated by semicolons, such as "screen=true; sources=false;
    // microphone=true". It is reported once per refresh that was not cancelled, after any probe,
    // so it shows the final values.
    report("setup_access", "screen=" + flag(access_.screenCapture()) + "; sources=" + flag(access_.sourcesVerified()) + "; microphone=" + flag(access_.microphoneAuthorized()) + "; inputAvailable=" + flag(access_.selectedMicrophoneAvailable) + "; accessibility=" + flag(access_.accessibility()) + "; browserConnected=" + flag(access_.browserConnected) + "; complete=" + flag(configuration_.completed));
}

void OnboardingCoordinator::finishRefresh(const std::shared_ptr<RefreshTask>& task) {
    // Cleared before anything below is notified, so a listener that asks for a refresh starts a
    // new one and does not join this finished one.
    if (refreshTask_ == task) {
        refreshTask_.reset();
    }
    if (!isShuttingDown_) {
        // Only the first refresh after a launch with a stored guide comes here. The guide returns
        // only if its permission is still required; otherwise endPermissionGuide() also erases it
        // from storage.
        if (isRestoringPermissionGuide_) {
            write(isRestoringPermissionGuide_, false);
            const std::optional<SetupPermission> resumed = configuration_.permissionGuideToResume;
            const std::vector<SetupPermission> required = requiredPermissions();
            if (!resumed || std::find(required.begin(), required.end(), *resumed) == required.end()) {
                endPermissionGuide();
            } else {
                write(guidedPermission_, resumed);
                // The permission was granted while the application was closed. Noting it lets this
                // be shown although advancePermissionGuide() below moves straight on to the next
                // permission or ends the guide.
                if (isVerified(*resumed)) {
                    write(verifiedAfterReopen_, resumed);
                    report("setup_reopen_verified", key(*resumed));
                }
            }
        }
        advancePermissionGuide();
        notifyChanged();
    }
    // The waiters resume after the refresh has ended; one of them may
    // start the next refresh.
    std::vector<std::function<void()>> waiters;
    // Moved into a local list so that the loop touches no member, whatever a waiter does to the
    // coordinator. Waiters run during shutdown too, which is how checkAccess() and request()
    // release their flags.
    waiters.swap(task->waiters);
    for (auto& waiter : waiters) {
        waiter();
    }
}

void OnboardingCoordinator::request(SetupPermission permission, bool guided, std::function<void()> done) {
    const auto end = [done] {
        if (done) {
            done();
        }
    };
    // A refused request still calls done, so done means that the attempt is over, not that access
    // was granted.
    if (isBusy()) {
        end();
        return;
    }
    // Held until finish, across both refreshes and the system's prompt, so isBusy() keeps a second
    // request out for that whole time.
    write(requesting_, std::optional<SetupPermission>(permission));
    QPointer<OnboardingCoordinator> self(this);
    const auto finish = [self, end] {
        if (!self) {
            return;
        }
        // Cleared before done is called, so done may itself start the next request.
        self->write(self->requesting_, std::optional<SetupPermission>());
        self->notifyChanged();
        end();
    };
    // A refresh already running may have read the access before the user acted. Waiting for it and
    // then starting another bases the decision below on readings taken after the request.
    afterRefreshes([self, permission, guided, finish] {
        if (!self) {
            return;
        }
        self->joinOrStartRefresh(false, [self, permission, guided, finish] {
            if (!self) {
                return;
            }
            // Nothing is asked of the user if the new readings already satisfy the permission.
            if (self->isVerified(permission)) {
                finish();
                return;
            }
            if (guided) {
                self->showPermissionGuide(permission);
            }
            self->report("setup_request", key(permission));
            self->requestByPermission(permission, guided, [self, finish] {
                if (!self) {
                    return;
                }
                // Forgets an earlier failure so that the closing refresh probes the screen sources
                // again even when setup is not presented.
                self->write(self->sourceVerificationFailed_, false);
                self->joinOrStartRefresh(false, finish);
            });
        });
    });
}

void OnboardingCoordinator::requestByPermission(SetupPermission permission, bool guided, std::function<void()> then) {
    // While the coordinator lives, each branch calls then once, whether the user agreed or not;
    // request() depends on it to clear requesting_.
    QPointer<OnboardingCoordinator> self(this);
    switch (permission) {
    case SetupPermission::accessibility: {
        OnboardingConfiguration changed = configuration_;
        // Stored before the system is asked, so the record survives if the application is closed
        // while the prompt is open.
        changed.requestedAccessibility = true;
        setConfiguration(std::move(changed));
        persist();
        if (permissions_->accessibilityTrusted()) {
            then();
            return;
        }
        permissions_->request(SetupPermission::accessibility, [self, guided, then] {
            if (!self) {
                return;
            }
            // The desktop's switch did not take: its settings can.
            if (!self->permissions_->accessibilityTrusted()) {
                self->openSettings(SetupPermission::accessibility, guided);
            }
            then();
        });
        return;
    }
    case SetupPermission::microphone: {
        const int status = permissions_->microphoneStatus();
        // The system is asked only at status 0. Status 3 is what updateAccess() counts as
        // authorized and needs nothing; any other status goes to the settings.
        if (status == 0) {
            permissions_->request(SetupPermission::microphone, [self, then] {
                if (self) {
                    then();
                }
            });
            return;
        }
        if (status != 3) {
            openSettings(SetupPermission::microphone, guided);
        }
        then();
        return;
    }
    case SetupPermission::screen: {
        OnboardingConfiguration changed = configuration_;
        changed.requestedScreen = true;
        setConfiguration(std::move(changed));
        persist();
        // Uses self without a check, so it may be called only where the coordinator is known to be
        // alive: directly below, or after the check in afterRequest.
        const auto grant = [self] {
            return self->permissions_->observedScreenGrant().value_or(self->permissions_->preflightScreenGrant());
        };
        const auto afterRequest = [self, guided, then, grant] {
            if (!self) {
                return;
            }
            // Settings open only if the grant is still missing, and not a second time when the
            // guide has already opened them for this permission. An unguided request opens them
            // each time the grant is missing.
            if (!(guided && self->guideOpenedSettings_) && !grant()) {
                self->openSettings(SetupPermission::screen, guided);
            }
            then();
        };
        if (!grant()) {
            permissions_->request(SetupPermission::screen, afterRequest);
            return;
        }
        afterRequest();
        return;
    }
    }
}

void OnboardingCoordinator::openSettings(SetupPermission permission, bool guided) {
    // The guide is shown before the settings open because showPermissionGuide() clears
    // guideOpenedSettings_ when the permission changes. Doing it afterwards would wipe the result
    // recorded below.
    if (guided) {
        showPermissionGuide(permission);
    }
    const bool opened = permissions_->openSettings(permission);
    if (guided) {
        setGuideOpenedSettings(opened);
    }
    if (!opened) {
        setProblem(settingsFailure(permission));
    }
    if (guided) {
        notifyGuide();
    }
    report(opened ? "setup_settings_opened" : "setup_settings_failed", key(permission));
}

void OnboardingCoordinator::scheduleTimer() {
    // Replaces the timer each time, so callers must set active_ and isPresented_ first. This can
    // run inside the timer's own timeout, when a tick ends a refresh that completes setup;
    // deleteLater() avoids destroying the timer while it is still emitting.
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (!active_) {
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(isPresented_ ? presentedInterval : hiddenInterval);
    // A tick never waits for the previous one: overlapping ticks join the
    // same refresh. The timer dies with the coordinator.
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    timer_->start();
}

// --- Guides -------------------------------------------------------------------------------

void OnboardingCoordinator::showPermissionGuide(std::optional<SetupPermission> permission) {
    // Only one guide is shown at a time, so the browser guide gives way even if no permission
    // guide follows.
    browserGuideDismissed();
    const std::vector<SetupPermission> required = requiredPermissions();
    if (!permission) {
        // Without a given permission the first unverified one is taken. With the microphone
        // verified and the other two open, that is accessibility; with everything verified, it is
        // the first required one.
        const auto unverified = std::find_if(required.begin(), required.end(),
                                             [this](SetupPermission candidate) { return !isVerified(candidate); });
        if (unverified != required.end()) {
            permission = *unverified;
        } else if (!required.empty()) {
            permission = required.front();
        } else {
            return;
        }
    }
    if (std::find(required.begin(), required.end(), *permission) == required.end()) {
        return;
    }
    // The record of opened settings belongs to one permission. Showing the same one again keeps
    // it, so a repeated guided request does not open the settings twice.
    if (guidedPermission_ != permission) {
        setGuideOpenedSettings(false);
    }
    write(guidedPermission_, permission);
    // Stored so that a guide interrupted by a restart can resume; an unchanged value causes no
    // write.
    if (configuration_.permissionGuideToResume != permission) {
        OnboardingConfiguration changed = configuration_;
        changed.permissionGuideToResume = permission;
        setConfiguration(std::move(changed));
        persist();
    }
    notifyGuide();
}

void OnboardingCoordinator::advancePermissionGuide() {
    if (!guidedPermission_) {
        return;
    }
    // The guide stays on its permission until that one is verified, even if others are still open.
    // It then moves to the first unverified one in required order, which may lie earlier in the
    // list if that grant was lost.
    if (!isVerified(*guidedPermission_)) {
        notifyGuide();
        return;
    }
    const std::vector<SetupPermission> required = requiredPermissions();
    const auto next = std::find_if(required.begin(), required.end(),
                                   [this](SetupPermission candidate) { return !isVerified(candidate); });
    if (next != required.end()) {
        showPermissionGuide(*next);
    } else {
        endPermissionGuide();
    }
}

void OnboardingCoordinator::endPermissionGuide() {
    write(guidedPermission_, std::optional<SetupPermission>());
    setGuideOpenedSettings(false);
    // Also ends a pending restore, which would otherwise keep isBusy() true.
    write(isRestoringPermissionGuide_, false);
    // Forgets the stored guide, so the next launch does not reopen it. shutDown() avoids this
    // method for that reason.
    if (configuration_.permissionGuideToResume) {
        OnboardingConfiguration changed = configuration_;
        changed.permissionGuideToResume.reset();
        setConfiguration(std::move(changed));
        persist();
    }
    notifyGuide();
}

void OnboardingCoordinator::showBrowserGuide() {
    // Without browser meetings there is nothing to guide, and an open permission guide is left as
    // it is.
    if (!configuration_.requirements.browserMeetings) {
        return;
    }
    endPermissionGuide();
    write(browserGuidePresented_, true);
    notifyGuide();
}

void OnboardingCoordinator::browserGuideDismissed() {
    write(browserGuidePresented_, false);
    notifyGuide();
}

void OnboardingCoordinator::connectBrowser(std::function<void()> done) {
    showBrowserGuide();
    report("setup_browser_connect", "Connecting " + configuration_.browser);
    QPointer<OnboardingCoordinator> self(this);
    // The connection is attempted even if showBrowserGuide() declined to show anything. A failure
    // is reported but does not stop the refresh that follows.
    browserSetup_->connect(configuration_.browser, [self, done] {
        if (!self) {
            return;
        }
        if (const std::optional<std::string>& problem = self->browserSetup_->problem()) {
            self->report("setup_browser_connect_failed", *problem);
        }
        // A refresh already running may have read the browser's presence before the connection was
        // made, so a new one is started after it, and done runs when that ends.
        self->afterRefreshes([self, done] {
            if (self) {
                self->refresh(done);
            }
        });
    });
}

void OnboardingCoordinator::setBrowserSetupBackend(std::shared_ptr<BrowserSetupAccess> backend) {
    // Destroys the previous BrowserSetup together with its signal connection. The new one learns
    // of the browser and its connection at the next updateAccess().
    browserSetup_ = std::make_unique<BrowserSetup>(std::move(backend));
    connect(browserSetup_.get(), &BrowserSetup::changed, this, &OnboardingCoordinator::stateChanged);
}

void OnboardingCoordinator::revealBrowserExtensionFolder() {
    const ApplicationBundle bundle = ApplicationBundle::running();
    // Does nothing unless the running bundle has a resources folder and an openFolder callback is
    // set.
    if (bundle.resourcesFolder && openFolder) {
        openFolder(*bundle.resourcesFolder / "BrowserExtension");
    }
}

// --- Lifecycle ------------------------------------------------------------------------------

void OnboardingCoordinator::start() {
    // A second call while active is ignored, so there is one timer and one entry report.
    if (active_) {
        return;
    }
    write(active_, true);
    write(isShuttingDown_, false);
    report("setup_entered", configuration_.completed ? "Rechecking saved setup" : "First verified setup required");
    scheduleTimer();
    // Posted so that start() returns first. shutDown() may come before the event loop gets here,
    // hence the check.
    QTimer::singleShot(0, this, [this] {
        if (!isShuttingDown_) {
            joinOrStartRefresh(false, {});
        }
    });
}

void OnboardingCoordinator::shutDown() {
    // Set first, so that listeners woken by the changes below already find refresh() and dismiss()
    // inactive.
    write(isShuttingDown_, true);
    write(active_, false);
    scheduleTimer(); // inactive now: only stops the timer
    if (refreshTask_) {
        // It stays stored; its body stops at its next check.
        refreshTask_->cancelled = true;
    }
    // Clears the guide on screen by hand, not through endPermissionGuide(), so
    // permissionGuideToResume stays stored and the next launch can continue it.
    write(guidedPermission_, std::optional<SetupPermission>());
    setGuideOpenedSettings(false);
    write(browserGuidePresented_, false);
    notifyGuide();
}

// --- Completion and the recording gate -----------------------------------------------

void OnboardingCoordinator::finishSetup(bool fromSettings, std::function<void()> done) {
    const auto end = [done] {
        if (done) {
            done();
        }
    };
    if (isBusy()) {
        end();
        return;
    }
    QPointer<OnboardingCoordinator> self(this);
    const auto decide = [self, fromSettings, end] {
        if (!self) {
            return;
        }
        self->concludeFinish(fromSettings);
        end();
    };
    // No refresh starts during shutdown, so the decision rests on the access last read.
    if (isShuttingDown_ || isChecking_) {
        decide();
        return;
    }
    setIsChecking(true);
    afterRefreshes([self, decide] {
        if (!self) {
            return;
        }
        // Demands a new probe even if the sources were verified earlier, so completion rests on a
        // check made now.
        self->startRefresh(true, [self, decide] {
            if (!self) {
                return;
            }
            // Must come before the decision: concludeFinish() stops early while isBusy() is true,
            // and the user would not be taken to the permissions step.
            self->setIsChecking(false);
            decide();
        });
    });
}

void OnboardingCoordinator::concludeFinish(bool fromSettings) {
    const SetupReadiness snapshot = setupSnapshot();
    // A refusal leaves completed as it was, so a failed recheck does not undo an earlier
    // completion. From the settings it only sets the problem; in the wizard it also leads back to
    // the permissions step if a requirement is still unverified.
    if (!(screenRule(snapshot) && microphoneRule(snapshot) && accessibilityRule(snapshot))) {
        setProblem(std::string(finishProblem));
        if (fromSettings || isBusy()) {
            return;
        }
        updateAccess();
        const std::vector<SetupPermission> required = requiredPermissions();
        if (std::any_of(required.begin(), required.end(),
                        [this](SetupPermission permission) { return !isVerified(permission); })) {
            goTo(OnboardingStep::permissions);
        }
        return;
    }
    // Both flags are set in one copy, so listeners and storage do not see a completed setup whose
    // introduction is still open.
    OnboardingConfiguration completed = configuration_;
    completed.completed = true;
    completed.introductionDismissed = true;
    if (!fromSettings) {
        completed.wizardStep = OnboardingStep::review;
    }
    setConfiguration(std::move(completed));
    persist();
    // Called after the configuration is stored but before the wizard closes, so the callback
    // already reads a completed setup.
    if (finished) {
        finished();
    }
    if (!fromSettings) {
        browserGuideDismissed();
        endPermissionGuide();
        setIsPresented(false);
    }
    // Setup may just have been hidden, which changes the polling interval.
    scheduleTimer();
    // A refusal of an earlier attempt no longer holds: setup is complete
    // now, and with the screen left out no verification would clear it.
    setProblem(std::nullopt);
    report("setup_completed", "Required workflow access verified; mode=" + std::string(toString(configuration_.mode)));
    notifyChanged();
}

bool OnboardingCoordinator::allowsRecording(bool userInitiated,
                                            const std::optional<std::set<std::string>>& microphoneIDs,
                                            const std::optional<RecordingOptions>& sources) {
    // Reads the access anew for each decision, so a revoked grant blocks at once. It does not
    // probe the sources; that verdict comes from the last probe or capture failure.
    updateAccess();
    notifyChanged();
    const SetupReadiness ready = readiness(microphoneIDs, sources);
    if (!ready.completed() || !screenRule(ready) || !microphoneRule(ready)) {
        return false;
    }
    // Only recordings that start by themselves need accessibility, and they also wait while setup
    // is presented. With accessibility missing, a recording started by the user is allowed and an
    // automatic one refused.
    if (!userInitiated && (!accessibilityRule(ready) || isPresented_)) {
        return false;
    }
    return true;
}

SetupReadiness OnboardingCoordinator::readiness(const std::optional<std::set<std::string>>& microphoneIDs,
                                                const std::optional<RecordingOptions>& sources) const {
    // Without either argument the stored requirements decide. Otherwise copies are adapted to this
    // one recording, and the configuration and access_ stay untouched.
    if (!sources && !microphoneIDs) {
        return setupSnapshot();
    }
    SetupRequirements requirements = configuration_.requirements;
    SetupAccess access = access_;
    if (sources) {
        // The recording's own sources replace the stored requirements. Microphone on with IDs
        // {"a"}, video and application audio off: the microphone is required and available, the
        // screen is not. With an empty ID set the microphone is not required at all.
        requirements.includeMicrophone = sources->microphone && (!microphoneIDs || !microphoneIDs->empty());
        // Application audio alone also needs the screen grant, just as video does.
        requirements.includeScreenCapture = sources->video || sources->applicationAudio;
        access.selectedMicrophoneAvailable = microphoneIDs ? !microphoneIDs->empty() : !selectedMicrophone().empty();
    } else {
        // The IDs are present here, since both being absent returned above. An empty set fails the
        // microphone rule if the stored setup includes a microphone.
        access.selectedMicrophoneAvailable = !microphoneIDs->empty();
    }
    return SetupReadiness(configuration_.completed, requirements, access);
}

void OnboardingCoordinator::captureFailedVerification(const std::string& message) {
    setProblem(message);
    // Keeps the grant but withdraws the verification, so recordings that need the screen are
    // refused until a probe succeeds. The failure flag set below holds back ordinary probes while
    // setup is hidden; presenting it or an explicit check tries again.
    setAccess(withSources(access_, access_.screenCapture(), false));
    write(sourceVerificationFailed_, true);
    report("setup_capture_failed", "Recording failed; access verification required");
    notifyChanged();
}

void OnboardingCoordinator::update(OnboardingConfiguration configuration) {
    const auto& browsers = NativeHostInstaller::locations();
    // A browser without a known native host location could not be set up, so the default takes its
    // place.
    if (browsers.find(configuration.browser) == browsers.end()) {
        configuration.browser = "chrome";
    }
    // These three belong to the coordinator's progress, not to the caller's choices. Keeping the
    // current values stops a form holding an older copy from undoing a completed setup or a guide
    // in progress.
    configuration.permissionGuideToResume = configuration_.permissionGuideToResume;
    configuration.completed = configuration_.completed;
    configuration.introductionDismissed = configuration_.introductionDismissed;
    if (!configuration.wizardStep) {
        configuration.wizardStep = currentStep();
    }
    setConfiguration(std::move(configuration));
    persist();
    // The edit may have removed the need for the permission being guided, which ends its guide.
    if (guidedPermission_) {
        const std::vector<SetupPermission> required = requiredPermissions();
        if (std::find(required.begin(), required.end(), *guidedPermission_) == required.end()) {
            endPermissionGuide();
        }
    }
    if (configuration_.requirements.browserMeetings) {
        // The chosen browser may have changed while its guide is open, so the guide is told to
        // update.
        if (browserGuidePresented_) {
            notifyGuide();
        }
    } else {
        browserGuideDismissed();
    }
    // The new microphone and browser choices change the access values, so these are read again
    // before the guide decides whether to move on.
    updateAccess();
    advancePermissionGuide();
    notifyChanged();
}

void OnboardingCoordinator::selectMicrophone(const MicrophoneSelection& selection) {
    OnboardingConfiguration changed = configuration_;
    switch (selection.kind) {
    case MicrophoneSelection::Kind::off:
        // Mode and device ID stay stored, so the earlier choice is still there while the
        // microphone is off.
        changed.requirements.includeMicrophone = false;
        break;
    case MicrophoneSelection::Kind::systemDefault:
        changed.requirements.includeMicrophone = true;
        changed.microphoneMode = MicrophoneMode::systemDefault;
        // A leftover ID would have no meaning in this mode, so it is removed.
        changed.microphoneID.reset();
        break;
    case MicrophoneSelection::Kind::device:
        changed.requirements.includeMicrophone = true;
        changed.microphoneMode = MicrophoneMode::selectedDevice;
        changed.microphoneID = selection.deviceID;
        break;
    }
    setConfiguration(std::move(changed));
    persist();
    // Whether an input is available depends on the choice just made, so it is worked out again
    // before listeners are told.
    updateAccess();
    notifyChanged();
}

} // namespace mirvak
