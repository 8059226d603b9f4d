// The windows and microphones the recording setup offers: the check of the
// chosen window just before a manual start, and the refresh of the lists
// when the setup opens. The setup's coordinator lists them; the store
// copies its lists and never enumerates windows itself.
#include "Mirvak/recorder/RecorderStore.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace mirvak {
namespace {

constexpr std::string_view micNamesKey = "capture.micNames";

// Cuts ASCII blanks from both ends and keeps inner ones: "  Team sync\n" becomes "Team sync".
std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks ends here; `substr` would throw if given `npos` as its
    // start.
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool listed(const std::vector<WindowChoice>& windows, std::uint32_t id) {
    return std::any_of(windows.begin(), windows.end(), [id](const WindowChoice& window) { return window.id == id; });
}

std::exception_ptr refusal(std::string message) {
    return std::make_exception_ptr(DetectionInputError::invalid(std::move(message)));
}

} // namespace

// `then` runs only while the store still exists, so a caller cannot count on it for cleanup that
// must happen regardless. It is called without a test for empty, so it must hold a function.
void RecorderStore::refreshOnboardingSources(std::function<void()> then) {
    // A verifying check waits for a refresh that was already running, then
    // lists the windows itself; one asked for while another runs ends at
    // once.
    QPointer<RecorderStore> self(this);
    onboarding_->checkAccess(true, [self, then = std::move(then)] {
        if (self) {
            then();
        }
    });
}

// Reports through `done`: a null exception pointer means the window may be recorded, anything else
// is the refusal. The early refusals call `done` before this method returns. If the store is
// destroyed during the refresh, `done` is not called at all.
void RecorderStore::verifySelectedWindow(std::optional<std::uint32_t> windowID, std::string title,
                                         std::optional<RecordingOptions> givenOptions, Completion done,
                                         std::stop_token stop) {
    const RecordingOptions options = givenOptions ? *givenOptions : recordingOptions();
    if (auto invalid = options.validationMessage()) {
        done(refusal(*invalid));
        return;
    }
    if (isRecording()) {
        done(refusal("A recording is already active."));
        return;
    }
    // A refresh asked for during a running check would end at once, and the window would be judged
    // by a list not yet renewed.
    if (onboarding_->isChecking()) {
        done(refusal("Window verification is already in progress. Try again in a moment."));
        return;
    }
    QPointer<RecorderStore> self(this);
    auto conclude = [self, windowID, title = std::move(title), options, done, stop]() {
        if (!self) {
            return;
        }
        if (stop.stop_requested()) {
            done(std::make_exception_ptr(CancellationError()));
            return;
        }
        // Asked again because a recording may have begun during the refresh, after the first test
        // passed.
        if (self->isRecording()) {
            done(refusal("A recording started while checking the selected window."));
            return;
        }
        if (!self->onboarding_->allowsRecording(true, self->activeMicrophoneIDs(), options)) {
            done(refusal(self->onboarding_->statusMessage()));
            return;
        }
        const std::vector<WindowChoice>& offered = self->onboarding_->windows();
        // A missing ID is refused like one no longer listed; testing `windowID` first keeps the
        // dereference valid.
        if (options.requiresWindow() && !(windowID && listed(offered, *windowID))) {
            done(refusal("That window is no longer available. Refresh windows and choose another."));
            return;
        }
        // The store's fields change only from here on, so a refused check leaves its windows,
        // choice and title as they were.
        self->setWindows(offered);
        self->setWindowID(windowID);
        self->setTitle(trimmed(title));
        done(nullptr);
    };
    if (options.requiresWindow()) {
        refreshOnboardingSources(std::move(conclude));
    } else {
        // With no window needed, access is updated without listing windows, and `conclude` runs
        // before this method returns.
        onboarding_->updateAccess();
        conclude();
    }
}

// `done` may be empty. It also runs when nothing was refreshed, so it signals the end of the
// request, not new lists.
void RecorderStore::refreshSources(std::function<void()> done) {
    const auto finish = [done] {
        if (done) {
            done();
        }
    };
    const SetupReadiness snapshot = onboarding_->setupSnapshot();
    // An unset screen requirement counts as required: both screen access and verified sources are
    // then needed.
    const bool screenReady = !snapshot.requirements.includeScreenCapture.value_or(true)
                             || (snapshot.access.screenCapture() && snapshot.access.sourcesVerified());
    const bool microphoneReady =
        !snapshot.requirements.includeMicrophone
        || (snapshot.access.microphoneAuthorized() && snapshot.access.selectedMicrophoneAvailable);
    if (!(snapshot.completed() && screenReady && microphoneReady)) {
        presentRecordingSetup();
        finish();
        return;
    }
    if (loadingSources_ || isRecording()) {
        finish();
        return;
    }
    // Set before the refresh begins, so that a second call meanwhile takes the early return above.
    setLoadingSources(true);
    QPointer<RecorderStore> self(this);
    refreshOnboardingSources([self, finish] {
        if (!self) {
            return;
        }
        self->setWindows(self->onboarding_->windows());
        self->setMicrophones(self->onboarding_->microphones());
        // Compares with the list stored just above, so that must come first. With window 42 chosen
        // and only 7 and 9 listed, the choice is cleared.
        if (self->windowID_ && !listed(self->windows_, *self->windowID_)) {
            self->setWindowID(std::nullopt);
        }
        for (const MicrophoneChoice& choice : self->microphones_) {
            // Names of microphones that went away stay: recordings still
            // refer to them.
            std::map<std::string, std::string> names = self->microphoneNames_;
            names[choice.id] = choice.name;
            self->setMicrophoneNames(std::move(names));
        }
        // An exception escaping here would skip the reset of the loading flag below, and later
        // refreshes would then return early without listing anything.
        try {
            self->defaults().setData(micNamesKey, nlohmann::json(self->microphoneNames_).dump());
        } catch (const std::exception&) {
            // The names stay in memory; the next refresh saves them again.
        }
        self->setLoadingSources(false);
        finish();
    });
}

} // namespace mirvak
