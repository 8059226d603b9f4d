/*
 * Turns setup state into the onboarding's texts, symbols, step order and small decisions, so that
 * the views hold no wording rules of their own. The functions work from their arguments and keep
 * no state apart from the constant step list; browser names and the installed browsers are asked
 * of SystemBrowserSetup. Some build on each other: position() gives previous() and showsBack()
 * their order, and requiredPermissions() with isVerified() decides where the review step sends the
 * user. Where several conditions can hold at once, the order of the tests is the priority, so
 * moving a branch changes what the user reads.
 */
#include "Mirvak/onboarding-views/OnboardingStepRules.h"

#include "Mirvak/onboarding/SystemBrowserSetup.h"

#include <algorithm>

namespace mirvak {

// --- The host ----------------------------------------------------------------------

const std::vector<OnboardingStep>& OnboardingStepRules::steps() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. This order is what Back follows.
    static const std::vector<OnboardingStep> order = {OnboardingStep::welcome, OnboardingStep::preferences,
                                                      OnboardingStep::permissions, OnboardingStep::review};
    return order;
}

int OnboardingStepRules::position(OnboardingStep step) {
    const auto& order = steps();
    // Counts from 0: welcome is 0 and review is 3. A step absent from the list would give 4, the
    // list's length, rather than a negative number.
    return static_cast<int>(std::find(order.begin(), order.end(), step) - order.begin());
}

std::optional<OnboardingStep> OnboardingStepRules::previous(OnboardingStep step) {
    const int at = position(step);
    // Stops at the first step, and keeps at - 1 from wrapping round in the unsigned cast below.
    // For permissions, at is 2 and the result is steps()[1], preferences.
    if (at <= 0) {
        return std::nullopt;
    }
    return steps()[static_cast<std::size_t>(at - 1)];
}

std::string OnboardingStepRules::title(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome: return "Be in the meeting. Mirvak the rest.";
    case OnboardingStep::preferences: return "Make Mirvak yours";
    case OnboardingStep::permissions: return "Allow recording access";
    case OnboardingStep::review: return "You\u2019re nearly ready";
    }
    // The switch has no default, so a value outside the named steps ends here with an empty text.
    // The other switches over enums below end in the same way.
    return {};
}

std::string OnboardingStepRules::primaryTitle(OnboardingStep step, bool canFinish) {
    switch (step) {
    case OnboardingStep::welcome: return "Make it yours";
    case OnboardingStep::preferences:
    case OnboardingStep::permissions: return "Continue";
    // canFinish matters on this step only; the earlier ones keep their title whatever the
    // readiness.
    case OnboardingStep::review: return canFinish ? "Get started" : "Finish for now";
    }
    return {};
}

bool OnboardingStepRules::showsBack(OnboardingStep step) { return position(step) >= 1; }

bool OnboardingStepRules::showsNotNow(OnboardingStep step) { return step != OnboardingStep::review; }

bool OnboardingStepRules::footerEnabled(bool recording, bool busy, bool browserBusy) {
    return !recording && !busy && !browserBusy;
}

// --- Preferences -----------------------------------------------------------------

OnboardingConfiguration OnboardingStepRules::withMeetingPlace(OnboardingConfiguration configuration,
                                                              MeetingPlace place, bool on) {
    (place == MeetingPlace::native ? configuration.requirements.nativeMeetings
                                   : configuration.requirements.browserMeetings) = on;
    // With no meeting place left there is nothing to detect, so the mode drops to off. The old
    // mode is not remembered: turning off native meetings as the only place and turning them on
    // again leaves an automatic configuration at off.
    if (!configuration.requirements.nativeMeetings && !configuration.requirements.browserMeetings) {
        configuration.mode = DetectionMode::off;
    }
    return configuration;
}

OnboardingConfiguration OnboardingStepRules::withMode(OnboardingConfiguration configuration, DetectionMode mode) {
    // Keeps the same rule as withMeetingPlace(): a mode other than off needs at least one place.
    // Asking for automatic with both places off gives off.
    const bool anyPlace = configuration.requirements.nativeMeetings || configuration.requirements.browserMeetings;
    configuration.mode = anyPlace ? mode : DetectionMode::off;
    return configuration;
}

std::vector<std::pair<DetectionMode, std::string>>
OnboardingStepRules::modeOptions(const SetupRequirements& requirements) {
    std::vector<std::pair<DetectionMode, std::string>> options;
    if (requirements.nativeMeetings || requirements.browserMeetings) {
        options.emplace_back(DetectionMode::automatic, "Automatically");
        options.emplace_back(DetectionMode::monitor, "Detect meetings only");
    }
    // Offered in every case, so the off mode that the two functions above fall back to is always
    // among the choices.
    options.emplace_back(DetectionMode::off, "Manually");
    return options;
}

std::string OnboardingStepRules::modeDescription(const SetupRequirements& requirements, DetectionMode mode) {
    // Tested before the mode, so that a configuration without places reads as manual even if its
    // mode still says otherwise.
    if (!requirements.nativeMeetings && !requirements.browserMeetings) {
        return "Choose a window and press Record.";
    }
    switch (mode) {
    case DetectionMode::off: return "Choose a window and press Record.";
    case DetectionMode::monitor: return "Detect meetings; you start recording.";
    case DetectionMode::automatic: return "Starts with a confirmed meeting; stops when it ends.";
    }
    return {};
}

std::string OnboardingStepRules::microphoneExplanation(bool includeMicrophone) {
    return includeMicrophone ? "Records your voice even when the meeting app is muted." : "Meeting audio only.";
}

std::string OnboardingStepRules::calendarButtonTitle(bool appleEnabled, bool problem) {
    // Without a connection the problem flag is ignored, and the button offers to connect.
    if (!appleEnabled) {
        return "Connect System Calendar";
    }
    // Connected, the button reads the calendars again; only a failure is
    // something to retry.
    return problem ? "Retry calendar access" : "Refresh calendars";
}

std::optional<std::string> OnboardingStepRules::calendarState(bool appleEnabled, bool problem,
                                                              const std::vector<std::string>& chosenCalendars) {
    // Says nothing after a failure, even though the calendar is enabled, so "Connected" never
    // stands beside a problem.
    if (!appleEnabled || problem) {
        return std::nullopt;
    }
    std::string text = "Connected";
    for (std::size_t index = 0; index < chosenCalendars.size(); ++index) {
        // The first name follows a colon and later ones a comma: "Work" and "Home" give
        // "Connected: Work, Home". An empty list leaves plain "Connected".
        text += (index == 0 ? ": " : ", ") + chosenCalendars[index];
    }
    return text;
}

// --- Permissions ---------------------------------------------------------------------

std::vector<SetupPermission> OnboardingStepRules::requiredPermissions(const SetupRequirements& requirements) {
    std::vector<SetupPermission> result;
    if (requirements.includeMicrophone) {
        result.push_back(SetupPermission::microphone);
    }
    // One entry serves both kinds of meeting, so wanting both does not ask for accessibility
    // twice.
    if (requirements.nativeMeetings || requirements.browserMeetings) {
        result.push_back(SetupPermission::accessibility);
    }
    // Screen access is left out only when the field equals false.
    if (requirements.includeScreenCapture != false) {
        result.push_back(SetupPermission::screen);
    }
    return result;
}

bool OnboardingStepRules::isVerified(SetupPermission permission, const SetupAccess& access) {
    // Verified asks for more than isAuthorized() does: the screen also needs its sources verified,
    // and the microphone needs the selected device to be available. For accessibility the two are
    // the same.
    switch (permission) {
    case SetupPermission::screen: return access.screenCapture() && access.sourcesVerified();
    case SetupPermission::microphone: return access.microphoneAuthorized() && access.selectedMicrophoneAvailable;
    case SetupPermission::accessibility: return access.accessibility();
    }
    return false;
}

bool OnboardingStepRules::isAuthorized(SetupPermission permission, const SetupAccess& access) {
    // Looks at the grant alone. A permission that passes here but not in isVerified() is the
    // half-way state that statusText() words separately.
    switch (permission) {
    case SetupPermission::screen: return access.screenCapture();
    case SetupPermission::microphone: return access.microphoneAuthorized();
    case SetupPermission::accessibility: return access.accessibility();
    }
    return false;
}

std::string OnboardingStepRules::cardTitle(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen: return "Screen & audio";
    case SetupPermission::microphone: return "Microphone";
    case SetupPermission::accessibility: return "Accessibility";
    }
    return {};
}

std::string OnboardingStepRules::cardDetail(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen: return "Capture the meeting window and audio.";
    case SetupPermission::microphone: return "Record your voice, even when the meeting app is muted.";
    case SetupPermission::accessibility: return "Detect when you join or leave a meeting.";
    }
    return {};
}

std::string OnboardingStepRules::pendingSymbol(SetupPermission permission) {
    switch (permission) {
    case SetupPermission::screen: return "macwindow";
    case SetupPermission::microphone: return "mic";
    case SetupPermission::accessibility: return "accessibility";
    }
    return {};
}

std::string OnboardingStepRules::bannerName(SetupPermission permission) {
    // Longer than cardTitle() for the screen: "Screen & System Audio Recording" here against
    // "Screen & audio" on the card.
    switch (permission) {
    case SetupPermission::screen: return "Screen & System Audio Recording";
    case SetupPermission::microphone: return "Microphone";
    case SetupPermission::accessibility: return "Accessibility";
    }
    return {};
}

std::string OnboardingStepRules::statusText(const PermissionFacts& facts) {
    const bool microphone = facts.permission == SetupPermission::microphone;
    // The first match wins from here down. Restoring comes first, so no other status is shown
    // while that check runs.
    if (facts.restoring) {
        return "Checking with the desktop\u2026";
    }
    if (facts.verified) {
        return "Access verified";
    }
    // Restricted stands before the authorized test, so it is reported whatever that flag says.
    if (microphone && facts.microphoneStatus == MicrophoneStatus::restricted) {
        return "Restricted by this computer\u2019s settings";
    }
    // Authorized but not verified means, by isVerified(), that the selected microphone is not
    // available, so the user is asked for a device and not for access.
    if (microphone && facts.authorized) {
        return "Choose an available microphone";
    }
    if (microphone && facts.microphoneStatus == MicrophoneStatus::denied) {
        return "Allow access in the desktop\u2019s settings";
    }
    // An authorized microphone has already returned above, which is why this wording can speak of
    // recording windows.
    if (facts.authorized) {
        return facts.checking ? "Verifying recording windows\u2026" : "Recording windows need verification";
    }
    return "Waiting for your permission";
}

std::string OnboardingStepRules::actionTitle(const PermissionFacts& facts) {
    // A microphone counts as reviewable once its status is anything but notDetermined, so a denied
    // one gives "Review" without being authorized. The other permissions need the grant itself.
    const bool review = facts.authorized || (facts.permission == SetupPermission::microphone &&
                                             facts.microphoneStatus != MicrophoneStatus::notDetermined);
    return review ? "Review" : "Continue";
}

std::string OnboardingStepRules::actionAccessibleName(const PermissionFacts& facts) {
    // Names the permission so that the cards' buttons, which share a title, can be told apart by a
    // screen reader: "Continue Microphone access".
    return actionTitle(facts) + " " + cardTitle(facts.permission) + " access";
}

std::string OnboardingStepRules::reopenedText(SetupPermission permission) {
    return "Mirvak reopened and verified " + bannerName(permission) + " access.";
}

// --- Review --------------------------------------------------------------------------

std::string OnboardingStepRules::browserName(const std::string& key) {
    // The texts below take their browser name from here, so a key is worded the same way
    // throughout.
    return SystemBrowserSetup::displayName(key);
}

std::string OnboardingStepRules::sourcesText(const SetupRequirements& requirements, const std::string& browser) {
    // Both places are tested first; either single test below would also match and drop the other
    // place from the line.
    if (requirements.nativeMeetings && requirements.browserMeetings) {
        return "Desktop meetings + " + browserName(browser);
    }
    if (requirements.browserMeetings) {
        return "Meetings in " + browserName(browser);
    }
    if (requirements.nativeMeetings) {
        return "Zoom and Teams desktop meetings";
    }
    // Reached with neither place wanted, when recordings start from a window the user picks.
    return "Windows you choose yourself";
}

std::string OnboardingStepRules::microphoneLine(bool includeMicrophone) {
    return includeMicrophone ? "Selected microphone + meeting audio" : "Meeting audio only";
}

std::string OnboardingStepRules::modeLine(DetectionMode mode) {
    switch (mode) {
    case DetectionMode::off: return "Start recordings yourself";
    case DetectionMode::monitor: return "Detect meetings; start recordings yourself";
    case DetectionMode::automatic: return "Start confirmed meetings automatically";
    }
    return {};
}

std::string OnboardingStepRules::controlsLine(bool trayIconShown) {
    return trayIconShown ? "Controls live in the tray icon\u2019s menu"
                         : "Controls live in the Mirvak window and the launcher icon\u2019s menu";
}

OnboardingStepRules::ControlsPicture OnboardingStepRules::controlsPicture(bool trayIconShown) {
    ControlsPicture picture;
    picture.trayMenu = trayIconShown;
    // The two branches keep lineSymbol and the menu in step with controlsLine(), which takes the
    // same flag. The review step uses lineSymbol for its last summary row.
    if (trayIconShown) {
        picture.lineSymbol = "menubar.rectangle";
        picture.menu = {{"waveform", "Mirvak", true}, {"record.circle", "Record a window"}, {"tray", "Open archive"}};
    } else {
        // The launcher lists the actions of the application's desktop entry.
        picture.lineSymbol = "macwindow";
        picture.menu = {
            {"waveform", "Mirvak", true}, {"record.circle", "New Recording\u2026"}, {"bookmark", "Mark Moment"}};
    }
    return picture;
}

std::string OnboardingStepRules::readinessTitle(bool ready) { return ready ? "Ready to record" : "Access still needed"; }

std::string OnboardingStepRules::readinessMessage(const SetupReadiness& readiness, DetectionMode mode) {
    // The tests run from the best state to the worst, and the first that holds decides. The mode
    // changes the text only here, where setup can finish.
    if (readiness.canFinish()) {
        return mode == DetectionMode::automatic ? "Get started enables automatic recording for confirmed meetings."
                                                : "Get started enables recording.";
    }
    // Setup was completed before but cannot finish now, so the message points to Settings and not
    // to the steps.
    if (readiness.completed()) {
        return "Automatic recording waits for access. Finish in Settings \u2192 General \u2192 Recording "
               "permissions.";
    }
    if (readiness.captureReady()) {
        const SetupRequirements& wanted = readiness.requirements;
        // This stands when native meetings are not wanted. With native alone the message reads
        // "turn off Desktop meetings, to finish setup"; with both, the two names are joined by
        // "and".
        std::string places = "Browser meetings";
        if (wanted.nativeMeetings) {
            places = wanted.browserMeetings ? "Desktop meetings and Browser meetings" : "Desktop meetings";
        }
        return "Detecting meetings needs Accessibility access. Allow it, or turn off " + places +
               ", to finish setup; the 10-second test works without it.";
    }
    // What remains is a setup that was never completed and where capture is not ready either.
    return "Recording stays off. Allow access and enable recording in Settings \u2192 General \u2192 "
           "Recording permissions.";
}

std::optional<OnboardingStep> OnboardingStepRules::reviewPermissionsTarget(const SetupRequirements& requirements,
                                                                           const SetupAccess& access) {
    for (const SetupPermission permission : requiredPermissions(requirements)) {
        // Uses isVerified() and not isAuthorized(), so a granted microphone whose device is
        // unavailable still sends the user back. One such permission is enough, as they share a
        // step; with none, or nothing required, the result is empty.
        if (!isVerified(permission, access)) {
            return OnboardingStep::permissions;
        }
    }
    return std::nullopt;
}

// --- The test recording ----------------------------------------------------------

std::string OnboardingStepRules::testInstruction(bool includeMicrophone) {
    return includeMicrophone ? "Choose a window, speak, and play some audio in that app. The test stops after 10 "
                               "seconds and is saved in your archive."
                             : "Choose a window and play some audio in that app. The test stops after 10 seconds "
                               "and is saved in your archive.";
}

std::vector<OnboardingStepRules::LevelRow> OnboardingStepRules::levelRows(const std::vector<TrackHealth>& health) {
    std::vector<LevelRow> rows;
    for (const TrackHealth& track : health) {
        // This track gets no level row, so health holding only "meeting_view" gives an empty list.
        if (track.id == "meeting_view") {
            continue;
        }
        LevelRow row;
        row.id = track.id;
        // Any id other than "application_audio" is named "Microphone", so a new kind of track
        // needs its own case here.
        row.name = track.id == "application_audio" ? "Application audio" : "Microphone";
        // A track without a level still gets its row, with the fraction left as constructed, so
        // rows do not come and go with the samples.
        if (track.audioLevel) {
            row.fraction = levelFraction(*track.audioLevel);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Scales by five so that modest levels move the bar, then limits the result to 0 to 1: 0.1 gives
// 0.5, 0.2 fills the bar, and 0.5 would be 2.5 but stays at 1.
double OnboardingStepRules::levelFraction(double audioLevel) { return std::clamp(audioLevel * 5.0, 0.0, 1.0); }

std::string OnboardingStepRules::windowButtonAccessibleName(const std::optional<std::string>& app,
                                                            const std::optional<std::string>& title) {
    // Both parts are needed for the longer name; with either missing, the button reads as if no
    // window were chosen.
    if (!app || !title) {
        return "Choose a test window";
    }
    return "Change test window, " + *app + ", " + *title;
}

bool OnboardingStepRules::windowWentAway(const StartOutcome& outcome) {
    // Blames the window only when nothing else explains the failed start. An unlisted window
    // counts only if the sources were verified, a coordinator problem takes precedence, and a
    // choice changed in the meantime means the outcome concerns another window.
    return !outcome.recording && outcome.sourcesVerified && !outcome.coordinatorProblem && !outcome.windowListed &&
           outcome.choiceUnchanged;
}

std::optional<std::string> OnboardingStepRules::testProblem(const std::optional<std::string>& windowProblem,
                                                            const std::optional<std::string>& refusal,
                                                            const std::optional<std::string>& coordinatorProblem) {
    // The window's problem hides a refusal, so one message shows at a time.
    if (windowProblem) {
        return windowProblem;
    }
    // A refusal equal to the coordinator's problem is dropped, because the review step already
    // shows that text below its cards. With no coordinator problem the two differ, and the refusal
    // is shown.
    if (refusal && refusal != coordinatorProblem) {
        return refusal;
    }
    return std::nullopt;
}

// --- The browser connection -------------------------------------------------------

OnboardingStepRules::BrowserState OnboardingStepRules::browserState(bool connected, bool busy, BrowserPhase phase) {
    // Connected outranks busy, and busy outranks the phase: a connected browser with work still
    // running stays connected, and waiting shows only when neither flag is set.
    if (connected) {
        return BrowserState::connected;
    }
    if (busy) {
        return BrowserState::preparing;
    }
    return phase == BrowserPhase::waiting ? BrowserState::waiting : BrowserState::notConnected;
}

std::vector<std::pair<std::string, std::string>> OnboardingStepRules::browserOptions() {
    // The browsers this computer has; all of them when none is found, so
    // that one installed later can still be chosen.
    std::vector<std::string> keys = SystemBrowserSetup::installedBrowsers();
    if (keys.empty()) {
        keys = {"chrome", "edge", "brave", "chromium"};
    }
    std::vector<std::pair<std::string, std::string>> options;
    for (const std::string& key : keys) {
        // The key comes first and the display name second; the key is what browserName() and the
        // functions below accept.
        options.emplace_back(key, browserName(key));
    }
    return options;
}

std::string OnboardingStepRules::connectTitle(const std::string& browser) { return "Connect " + browserName(browser); }

std::string OnboardingStepRules::preparingTitle(const std::string& browser) {
    return "Preparing " + browserName(browser) + "\u2026";
}

std::string OnboardingStepRules::connectedDetail(const std::string& browser) {
    return "Mirvak can recognize meetings in " + browserName(browser) + ". Choose Continue when you\u2019re ready.";
}

std::string OnboardingStepRules::notConnectedDetail(const std::string& browser) {
    return "Mirvak recognizes Google Meet calls in any " + browserName(browser) +
           " profile through Accessibility. Connecting the extension is optional: it adds speaker tags and reports "
           "leaving or closing a background tab immediately. You can Continue now and connect later from Settings.";
}

std::string OnboardingStepRules::firstInstructionDetail(const std::string& browser) {
    return "Click Connect below. Mirvak will open " + browserName(browser) + " and show a guide alongside it.";
}

bool OnboardingStepRules::showsProblem(BrowserState state, const std::optional<std::string>& problem) {
    // A problem left over from an earlier attempt is hidden once the browser is connected.
    return state != BrowserState::connected && problem.has_value();
}

} // namespace mirvak
