// What the recorder does for the setup: bringing it forward, its ten-second
// test recording, the permission and browser guide panel, and the relaunch
// a new permission may need.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/PermissionGuidePanel.h"
#include "Mirvak/platform/DesktopSettings.h"
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/platform/ApplicationIdentity.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <string>

#include <unistd.h>

namespace mirvak {

// Does nothing during a recording. The flag is set before the setup is presented, because
// updatePermissionGuidePanel shows a guide only when this flag is set and the setup is presented.
void RecorderStore::presentRecordingSetup() {
    if (isRecording()) {
        return;
    }
    setAllowsSetupPresentation(true);
    onboarding_->present();
}

// Leaves no meeting selected, the archive closed and the setup dismissed.
void RecorderStore::showNewRecording() {
    setSelection(std::nullopt);
    setArchivePresented(false);
    onboarding_->dismiss();
}

// Checks the request twice, once now and once after the sources are refreshed, because access and
// the window list come from that refresh. `done` reports that the attempt is over, not that it
// succeeded: it also runs when the test is refused.
void RecorderStore::startSetupTest(std::uint32_t windowID, std::function<void()> done) {
    // An empty std::function throws when called, so the test for one is kept here and each exit
    // can simply call finish().
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    // This exit comes before the old refusal is cleared, so a request ignored here leaves that
    // refusal in place.
    if (isRecording() || !onboarding_->isPresented()) {
        finish();
        return;
    }
    // A new attempt: what refused the last one no longer speaks for it.
    setSetupTestRefusal(std::nullopt);
    QPointer<RecorderStore> self(this);
    refreshOnboardingSources([self, windowID, finish] {
        if (!self) {
            return;
        }
        RecorderStore& store = *self;
        // Setup completion is not needed: the test is part of finishing it.
        const SetupReadiness snapshot = store.onboarding_->setupSnapshot();
        // An unset includeScreenCapture counts as required. With it unset, both screen access and
        // verified sources are needed; with an explicit false, neither is looked at.
        const bool screenReady = !snapshot.requirements.includeScreenCapture.value_or(true)
                                 || (snapshot.access.screenCapture() && snapshot.access.sourcesVerified());
        const bool microphoneReady =
            !snapshot.requirements.includeMicrophone
            || (snapshot.access.microphoneAuthorized() && snapshot.access.selectedMicrophoneAvailable);
        // The window was chosen before the refresh and may have closed since, so its id must
        // appear in the new list.
        const std::vector<WindowChoice>& offered = store.onboarding_->windows();
        const bool listed = std::any_of(offered.begin(), offered.end(),
                                        [windowID](const WindowChoice& window) { return window.id == windowID; });
        if (!screenReady || !microphoneReady || !listed) {
            finish();
            return;
        }
        // The order matters: the setup is applied first and the requested window set last, so the
        // test captures `windowID` whatever window the setup named. The user's title is kept in
        // titleBeforeSetupTest_ before "Setup test" replaces it.
        store.setAppliedSetup(std::nullopt);
        store.applySetup();
        store.setWindows(store.onboarding_->windows());
        store.setWindowID(windowID);
        store.titleBeforeSetupTest_ = store.title_;
        store.setTitle("Setup test");
        store.startRecording(true, std::nullopt, true);
        store.setTitle("");
        finish();
    });
}

// Works out from the current state whether a guide belongs on screen, so it can be called after
// any change to that state. The panel is made on first need, then hidden and reused.
void RecorderStore::updatePermissionGuidePanel() {
    const bool guiding = onboarding_->guidedPermission().has_value() || onboarding_->browserGuidePresented();
    if (!(allowsSetupPresentation_ && guiding && onboarding_->isPresented() && !isRecording() && !isQuitting_)) {
        if (permissionGuidePanel_) {
            permissionGuidePanel_->hide();
        }
        return;
    }
    if (!permissionGuidePanel_) {
        if (!environment_.makePermissionGuidePanel) {
            return;
        }
        permissionGuidePanel_ = environment_.makePermissionGuidePanel();
        if (!permissionGuidePanel_) {
            return;
        }
        // The panel's callback holds neither the coordinator nor the store alive, and does nothing
        // once either is gone.
        std::weak_ptr<OnboardingCoordinator> setup = onboarding_;
        QPointer<RecorderStore> self(this);
        permissionGuidePanel_->onClose = [self, setup] {
            auto coordinator = setup.lock();
            if (!self || !coordinator) {
                return;
            }
            // One panel serves both guides, so closing it ends both, whichever was showing.
            coordinator->browserGuideDismissed();
            coordinator->endPermissionGuide();
        };
    }
    // The browser guide wins when both are wanted. Past this block a guided permission must exist,
    // since `guiding` was true without the browser guide; that is what allows the optional to be
    // dereferenced below.
    if (onboarding_->browserGuidePresented()) {
        const std::string companion =
            BrowserIdentity::bundleID(onboarding_->configuration().browser).value_or("com.google.Chrome");
        permissionGuidePanel_->show(PermissionGuidePanel::Content::browserConnectionGuide, companion, true,
                                    "Mirvak browser connection", false);
        return;
    }
    // Beside the desktop's settings program, when one is installed.
    const SetupPermission permission = *onboarding_->guidedPermission();
    // True only when the guide itself opened the settings for a permission other than the
    // microphone and that permission is still not granted.
    const bool handoff = onboarding_->guideOpenedSettings() && permission != SetupPermission::microphone
                         && !onboarding_->isAuthorized(permission);
    std::optional<std::string> companion;
    if (const std::optional<std::string> settings = DesktopSettings::windowClass()) {
        companion = ApplicationIdentity::bundleIDForWindowClass(*settings);
    }
    permissionGuidePanel_->show(PermissionGuidePanel::Content::permissionCompanion, companion, false,
                                "Mirvak permission guide", handoff);
}

// Runs the same quit check as an ordinary quit, then starts a helper that outlives this process.
// Each failure on the way clears isQuitting_, so the application stays usable.
void RecorderStore::relaunch() {
    if (isRecording() || isQuitting_ || onboarding_->isBusy()) {
        return;
    }
    // Set before the panel update, which hides the guide because the application is quitting.
    setIsQuitting(true);
    updatePermissionGuidePanel();
    QPointer<RecorderStore> self(this);
    prepareToQuit([self](bool mayQuit) {
        if (!self) {
            return;
        }
        RecorderStore& store = *self;
        if (!mayQuit) {
            // The quit check has called quitting off and said why.
            store.updatePermissionGuidePanel();
            return;
        }
        // With `sh -c`, the argument after the script becomes $0, so the script sees this
        // process's id as $1 and the executable's path as $2.
        ChildProcess::Options options;
        options.executable = "/bin/sh";
        options.arguments = {"-c", relaunchScript, "mirvak-relaunch", std::to_string(::getpid()),
                             store.environment_.applicationExecutable.string()};
        try {
            store.environment_.startDetached(std::move(options));
        } catch (const std::exception& error) {
            store.failRelaunch(describe(error));
            return;
        }
        // Termination is requested only once the helper has started; otherwise the application
        // would close with nothing to reopen it.
        emit store.terminationRequested();
    });
}

// Clearing isQuitting_ comes first, so the panel update at the end can show a guide again.
void RecorderStore::failRelaunch(const std::string& description) {
    setIsQuitting(false);
    setProblem(MirvakProblem::make("Couldn’t Reopen Mirvak", description));
    updatePermissionGuidePanel();
}

// The timer is never cancelled; it checks when it fires whether its recording is still the active
// one. `folder` is captured by value to identify that recording.
void RecorderStore::armSetupTestTimer(const std::filesystem::path& folder) {
    QPointer<RecorderStore> self(this);
    environment_.startTimer(setupTestDuration, this, [self, folder] {
        // Only the test itself is stopped: not a test stopped by hand, nor
        // a recording started after it.
        if (self && self->isSetupTest_ && self->activeDirectory_ == folder) {
            self->requestStop(false, "setup_test_complete");
        }
    });
}

} // namespace mirvak
