/*
 * Pins the rules and wording behind the onboarding steps as tables of inputs and expected answers,
 * without building a view. The sections follow the flow: the host's buttons, preferences,
 * permissions, review, the test recording and the browser connection. Two helpers build the
 * requirements and the access that the readiness and permission rules compare. Some rules also
 * read the machine's programs or the launcher's desktop entry, so those tests put fake browsers in
 * place or read the entry from the source tree. The user-facing strings are compared literally, so
 * a change of wording has to be made here too.
 */
#include "Mirvak/onboarding-views/OnboardingGlyph.h"
#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "MirvakCore/archive/library/setup/SetupReadiness.h"

#include "tests/support/FakeBrowsers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace mirvak {
namespace {

using Rules = OnboardingStepRules;

// Leaving the screen argument out means the user never chose, which is not the same as false: an
// unset choice counts as required, while false takes screen capture out of the requirements. Tests
// that want nothing required must therefore pass the fourth false.
SetupRequirements requirements(bool native, bool browser, bool microphone,
                               std::optional<bool> screen = std::nullopt) {
    SetupRequirements result;
    result.nativeMeetings = native;
    result.browserMeetings = browser;
    result.includeMicrophone = microphone;
    result.includeScreenCapture = screen;
    return result;
}

// screen, sources, accessibility, microphone authorised, microphone available, browser
SetupAccess access(bool screen, bool sources, bool accessibility, bool micAuthorized, bool micAvailable,
                   bool browser = false) {
    // All six values are plain booleans passed by position, so two swapped arguments would still
    // compile and quietly test another case.
    return SetupAccess(screen, sources, accessibility, micAuthorized, micAvailable, browser);
}

// --- The host --------------------------------------------------------------------------

TEST(OnboardingStepRulesTest, HostTitlesButtonsAndWhatEachStepShows) {
    // step, can finish, title, primary, back shown, not now shown
    struct Row {
        OnboardingStep step;
        bool canFinish;
        const char* title;
        const char* primary;
        bool back;
        bool notNow;
    };
    // Whether setup can finish matters to the primary button on the review step, where it turns
    // "Finish for now" into "Get started". The two welcome rows show that it changes nothing
    // there. Not now is offered on the steps before review, and Back on those after welcome.
    const Row rows[] = {
        {OnboardingStep::welcome, false, "Be in the meeting. Mirvak the rest.", "Make it yours", false, true},
        {OnboardingStep::welcome, true, "Be in the meeting. Mirvak the rest.", "Make it yours", false, true},
        {OnboardingStep::preferences, false, "Make Mirvak yours", "Continue", true, true},
        {OnboardingStep::permissions, true, "Allow recording access", "Continue", true, true},
        {OnboardingStep::review, true, "You\u2019re nearly ready", "Get started", true, false},
        {OnboardingStep::review, false, "You\u2019re nearly ready", "Finish for now", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.primary);
        EXPECT_EQ(Rules::title(row.step), row.title);
        EXPECT_EQ(Rules::primaryTitle(row.step, row.canFinish), row.primary);
        EXPECT_EQ(Rules::showsBack(row.step), row.back);
        EXPECT_EQ(Rules::showsNotNow(row.step), row.notNow);
    }
    // The first step has nothing before it, so the answer is empty rather than the same step
    // again.
    EXPECT_EQ(Rules::previous(OnboardingStep::welcome), std::nullopt);
    EXPECT_EQ(Rules::previous(OnboardingStep::review), OnboardingStep::permissions);
}

// The browser step offers the browsers this computer has, in a fixed
// order; with none installed it offers every one.
TEST(OnboardingStepRulesTest, TheBrowserChoicesAreTheInstalledBrowsers) {
    using Options = std::vector<std::pair<std::string, std::string>>;
    // programs on PATH → choices
    const struct {
        const char* name;
        std::vector<std::string> programs;
        // Pairs of the stored key and the shown name, compared in order. The row of stable names
        // lists Brave's program first and still expects Chrome first, which shows that the order
        // comes from the rule and not from the search. Either spelling of a program, with or
        // without the stable ending, leads to the same short key.
        Options options;
    } rows[] = {
        {"Chromium alone", {"chromium"}, {{"chromium", "Chromium"}}},
        {"stable names", {"brave-browser-stable", "google-chrome-stable"}, {{"chrome", "Google Chrome"}, {"brave", "Brave"}}},
        {"none", {},
         {{"chrome", "Google Chrome"}, {"edge", "Microsoft Edge"}, {"brave", "Brave"}, {"chromium", "Chromium"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fake set has to be a named object that lives until the options have been read; a
        // temporary would be gone before the next line runs.
        const test::FakeBrowsers installed(row.programs, true);
        EXPECT_EQ(OnboardingStepRules::browserOptions(), row.options);
    }
}

TEST(OnboardingStepRulesTest, FooterWaitsForRecordingAndBusyStates) {
    // recording, busy, browser busy → enabled
    const std::tuple<bool, bool, bool, bool> rows[] = {
        {false, false, false, true},
        {true, false, false, false},
        {false, true, false, false},
        {false, false, true, false},
    };
    // The footer is enabled only when all three flags are clear. Each of the other rows sets a
    // single flag, so a failure names the flag that was ignored.
    for (const auto& [recording, busy, browserBusy, enabled] : rows) {
        EXPECT_EQ(Rules::footerEnabled(recording, busy, browserBusy), enabled)
            << recording << busy << browserBusy;
    }
}

// --- Preferences -------------------------------------------------------------------------

TEST(OnboardingStepRulesTest, MeetingPlacesOffForceManualModeAndTurningOneOnKeepsIt) {
    // One configuration is carried through the whole test, so the order of the steps matters. It
    // relies on desktop meetings being on by default: after the browser is turned off one place
    // remains and automatic stays, and only losing the second place forces the mode to off.
    OnboardingConfiguration configuration;
    configuration.mode = DetectionMode::automatic;
    configuration = Rules::withMeetingPlace(configuration, Rules::MeetingPlace::browser, false);
    EXPECT_EQ(configuration.mode, DetectionMode::automatic) << "one place still on keeps the mode";
    configuration = Rules::withMeetingPlace(configuration, Rules::MeetingPlace::native, false);
    EXPECT_EQ(configuration.mode, DetectionMode::off);
    EXPECT_EQ(Rules::modeOptions(configuration.requirements).size(), 1u);
    EXPECT_EQ(Rules::modeOptions(configuration.requirements)[0].second, "Manually");
    EXPECT_EQ(Rules::modeDescription(configuration.requirements, configuration.mode),
              "Choose a window and press Record.");
    // The result is not stored, so the configuration still has the mode off when a place is turned
    // on again below.
    EXPECT_EQ(Rules::withMode(configuration, DetectionMode::monitor).mode, DetectionMode::off)
        << "with no place on, no detecting mode can be stored";

    configuration = Rules::withMeetingPlace(configuration, Rules::MeetingPlace::native, true);
    EXPECT_EQ(configuration.mode, DetectionMode::off) << "the previous mode is not restored";
    EXPECT_EQ(Rules::withMode(configuration, DetectionMode::monitor).mode, DetectionMode::monitor);
}

TEST(OnboardingStepRulesTest, ModeDescriptionsAndOptions) {
    const auto both = requirements(true, true, true);
    const auto none = requirements(false, false, true);
    // requirements, mode, description
    const std::tuple<SetupRequirements, DetectionMode, const char*> rows[] = {
        {both, DetectionMode::off, "Choose a window and press Record."},
        {both, DetectionMode::monitor, "Detect meetings; you start recording."},
        {both, DetectionMode::automatic, "Starts with a confirmed meeting; stops when it ends."},
        {none, DetectionMode::automatic, "Choose a window and press Record."},
        {none, DetectionMode::monitor, "Choose a window and press Record."},
    };
    // With no meeting place on, every mode is described as the manual one, because there is
    // nothing to detect. This keeps the text true even for a configuration that still holds
    // automatic or monitor.
    for (const auto& [required, mode, text] : rows) {
        EXPECT_EQ(Rules::modeDescription(required, mode), text);
    }
    const auto options = Rules::modeOptions(both);
    // The size is asserted because the next lines index the options; a shorter list would
    // otherwise be read past its end.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].second, "Automatically");
    EXPECT_EQ(options[1].second, "Detect meetings only");
    EXPECT_EQ(options[2].second, "Manually");
    EXPECT_EQ(Rules::microphoneExplanation(false), "Meeting audio only.");
    EXPECT_EQ(Rules::microphoneExplanation(true), "Records your voice even when the meeting app is muted.");
    // The first argument says whether the calendars are connected, the second whether there is a
    // problem. A problem changes the title only once connected: refused access still offers to
    // connect, while connected calendars that could not be read offer a retry.
    EXPECT_EQ(Rules::calendarButtonTitle(false, false), "Connect System Calendar");
    EXPECT_EQ(Rules::calendarButtonTitle(false, true), "Connect System Calendar") << "access was refused";
    EXPECT_EQ(Rules::calendarButtonTitle(true, true), "Retry calendar access") << "the calendars could not be read";
    EXPECT_EQ(Rules::calendarButtonTitle(true, false), "Refresh calendars") << "connected: nothing to retry";
    // The state beside the button, as Settings → Calendars shows it.
    EXPECT_EQ(Rules::calendarState(false, false, {"Personal"}), std::nullopt);
    // The connected state stays silent while a problem is shown, so the two never contradict each
    // other side by side. Without a problem the calendar names are joined by commas, and an empty
    // list leaves the bare word.
    EXPECT_EQ(Rules::calendarState(true, true, {"Personal"}), std::nullopt) << "the problem says it";
    EXPECT_EQ(Rules::calendarState(true, false, {}), "Connected");
    EXPECT_EQ(Rules::calendarState(true, false, {"Personal", "Work"}), "Connected: Personal, Work");
    // Where the controls are.
    EXPECT_EQ(Rules::controlsLine(true), "Controls live in the tray icon\u2019s menu");
    EXPECT_EQ(Rules::controlsLine(false), "Controls live in the Mirvak window and the launcher icon\u2019s menu");
}

// The names of the launcher's actions, as the application's desktop entry
// gives them.
std::set<std::string> launcherActionNames() {
    // The template is read from the source tree, so the test does not need an installed
    // application. If it cannot be opened, the loop ends at once and the set is empty, which the
    // caller checks for before using it.
    std::ifstream entry(std::string(MIRVAK_SOURCE_DIR) + "/Mirvak/shell/local.mirvak.Recorder.desktop.in");
    std::set<std::string> names;
    bool inAction = false;
    for (std::string line; std::getline(entry, line);) {
        if (line.starts_with("[")) {
            // Each group header sets the state anew, so the application's own Name in the main
            // group is not taken for an action, and a later group of another kind ends the
            // collecting.
            inAction = line.starts_with("[Desktop Action ");
        } else if (inAction && line.starts_with("Name=")) {
            // Five characters are the length of "Name=", so "Name=Mark Moment" yields "Mark
            // Moment". Translated entries such as "Name[de]=" do not match the prefix and are left
            // out.
            names.insert(line.substr(5));
        }
    }
    return names;
}

// The review pictures where this desktop keeps the controls: the tray
// icon's menu only while the tray icon shows, else the Mirvak window and
// the launcher icon's menu, whose lines are actions the launcher really
// lists. Every symbol is one the picture draws itself.
TEST(OnboardingStepRulesTest, TheControlsPictureShowsWhatThisDesktopOffers) {
    // tray icon shown → tray menu pictured, the summary line's symbol, the menu's lines
    struct Row {
        const char* name;
        bool tray;
        bool trayMenu;
        const char* lineSymbol;
        std::vector<std::string> texts;
    };
    const Row rows[] = {
        {"tray", true, true, "menubar.rectangle", {"Mirvak", "Record a window", "Open archive"}},
        {"no tray", false, false, "macwindow", {"Mirvak", "New Recording\u2026", "Mark Moment"}},
    };
    const std::set<std::string> launcherActions = launcherActionNames();
    // An empty set means that the entry was not found or not understood. Stopping here gives that
    // reason once instead of blaming every menu line below.
    ASSERT_FALSE(launcherActions.empty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rules::ControlsPicture picture = Rules::controlsPicture(row.tray);
        EXPECT_EQ(picture.trayMenu, row.trayMenu);
        EXPECT_EQ(picture.lineSymbol, row.lineSymbol);
        EXPECT_TRUE(OnboardingGlyph::known(picture.lineSymbol));
        std::vector<std::string> texts;
        for (std::size_t index = 0; index < picture.menu.size(); ++index) {
            const Rules::ControlsPicture::Line& line = picture.menu[index];
            SCOPED_TRACE(line.text);
            texts.push_back(line.text);
            // The heading is the first line and no other, which also exempts it from the launcher
            // check: it is the application's name and not an action.
            EXPECT_EQ(line.heading, index == 0) << "the application's name heads the menu";
            EXPECT_TRUE(OnboardingGlyph::known(line.symbol)) << line.symbol;
            if (!row.tray && !line.heading) {
                EXPECT_TRUE(launcherActions.contains(line.text)) << "not an action of the launcher";
            }
        }
        EXPECT_EQ(texts, row.texts);
    }
}

// --- Permissions -------------------------------------------------------------------------

TEST(OnboardingStepRulesTest, RequiredPermissionsInCardOrder) {
    using P = SetupPermission;
    // Either meeting place calls for accessibility, the microphone is listed when it is included,
    // and screen is required unless it was refused outright. The vectors are compared in order,
    // because the cards appear in the order returned.
    EXPECT_EQ(Rules::requiredPermissions(requirements(false, true, true)),
              (std::vector<P>{P::microphone, P::accessibility, P::screen}));
    EXPECT_EQ(Rules::requiredPermissions(requirements(false, false, false, false)), std::vector<P>{});
    EXPECT_EQ(Rules::requiredPermissions(requirements(true, false, false)),
              (std::vector<P>{P::accessibility, P::screen}));
}

TEST(OnboardingStepRulesTest, PermissionStatusTextsAndActions) {
    using M = Rules::MicrophoneStatus;
    using P = SetupPermission;
    // permission, verified, authorised, restoring, checking, microphone status → status, action
    struct Row {
        const char* name;
        // The facts are filled by position: permission, verified, authorised, restoring, checking
        // and the microphone's status. Four booleans in a row make a swap easy to miss.
        Rules::PermissionFacts facts;
        const char* status;
        const char* action;
    };
    // The first row is verified and restoring at once, and restoring wins. For an unverified
    // screen the checking flag decides between needing verification and verifying. Continue
    // appears only where the permission is still to be asked for; a denied or restricted
    // microphone gets Review, because asking again is not what is left to do.
    const Row rows[] = {
        {"restoring", {P::screen, true, true, true, false, M::notDetermined}, "Checking with the desktop\u2026", "Review"},
        {"verified", {P::accessibility, true, true, false, false, M::notDetermined}, "Access verified", "Review"},
        {"restricted microphone", {P::microphone, false, false, false, false, M::restricted}, "Restricted by this computer\u2019s settings", "Review"},
        {"microphone unplugged", {P::microphone, false, true, false, false, M::authorized}, "Choose an available microphone", "Review"},
        {"microphone denied", {P::microphone, false, false, false, false, M::denied}, "Allow access in the desktop\u2019s settings", "Review"},
        {"screen unverified", {P::screen, false, true, false, false, M::notDetermined}, "Recording windows need verification", "Review"},
        {"screen verifying", {P::screen, false, true, false, true, M::notDetermined}, "Verifying recording windows\u2026", "Review"},
        {"accessibility waiting", {P::accessibility, false, false, false, false, M::notDetermined}, "Waiting for your permission", "Continue"},
        {"microphone never asked", {P::microphone, false, false, false, false, M::notDetermined}, "Waiting for your permission", "Continue"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rules::statusText(row.facts), row.status);
        EXPECT_EQ(Rules::actionTitle(row.facts), row.action);
    }
    // The accessible name joins the action to the permission's title, so that several cards with
    // the same button can be told apart by ear.
    EXPECT_EQ(Rules::actionAccessibleName({P::screen, false, false, false, false, M::notDetermined}),
              "Continue Screen & audio access");
    EXPECT_EQ(Rules::reopenedText(P::screen), "Mirvak reopened and verified Screen & System Audio Recording access.");
}

// --- Review --------------------------------------------------------------------------------

TEST(OnboardingStepRulesTest, SummaryLines) {
    // native, browser, browser key → sources line
    const std::tuple<bool, bool, const char*, const char*> rows[] = {
        {true, true, "brave", "Desktop meetings + Brave"},
        {false, true, "edge", "Meetings in Microsoft Edge"},
        {true, false, "edge", "Zoom and Teams desktop meetings"},
        {false, false, "chrome", "Windows you choose yourself"},
        {false, true, "Edge", "Meetings in Google Chrome"},
        {true, true, "firefox", "Desktop meetings + Google Chrome"},
        {true, true, "chromium", "Desktop meetings + Chromium"},
    };
    // Keys are matched exactly, and one that is not known falls back to Google Chrome: "Edge" with
    // a capital does so just as "firefox" does. With browser meetings off the key has no effect,
    // as the row for desktop meetings with "edge" shows.
    for (const auto& [native, browser, key, line] : rows) {
        EXPECT_EQ(Rules::sourcesText(requirements(native, browser, true), key), line);
    }
    EXPECT_EQ(Rules::microphoneLine(true), "Selected microphone + meeting audio");
    EXPECT_EQ(Rules::microphoneLine(false), "Meeting audio only");
    EXPECT_EQ(Rules::modeLine(DetectionMode::off), "Start recordings yourself");
    EXPECT_EQ(Rules::modeLine(DetectionMode::monitor), "Detect meetings; start recordings yourself");
    EXPECT_EQ(Rules::modeLine(DetectionMode::automatic), "Start confirmed meetings automatically");
}

TEST(OnboardingStepRulesTest, ReadinessMessages) {
    // What is missing decides the message: nothing (ready), what recording
    // needs, or only what detection needs. Columns: name; completed
    // earlier; the requirements; the access; the mode; the message.
    const SetupAccess everything = access(true, true, true, true, true);
    const SetupAccess noAccessibility = access(true, true, false, true, true);
    // Screen and sources are both withheld here, so recording itself cannot run. The access
    // without accessibility above blocks detection alone, and the two lead to different messages.
    const SetupAccess noScreen = access(false, false, true, true, true);
    const struct Row {
        const char* name;
        // Setup finished earlier changes the wording only when access is missing: the same lack of
        // screen access then says that automatic recording waits, and not that recording stays
        // off. When all is granted, the mode alone picks the message.
        bool completed;
        SetupRequirements requirements;
        SetupAccess access;
        DetectionMode mode;
        const char* message;
    } rows[] = {
        {"ready, automatic", false, requirements(true, true, true), everything, DetectionMode::automatic,
         "Get started enables automatic recording for confirmed meetings."},
        {"ready, monitor", true, requirements(true, true, true), everything, DetectionMode::monitor,
         "Get started enables recording."},
        {"ready, off", false, requirements(true, false, true), everything, DetectionMode::off,
         "Get started enables recording."},
        {"ready without accessibility when no meeting place needs it", false, requirements(false, false, true),
         noAccessibility, DetectionMode::off, "Get started enables recording."},
        {"completed earlier", true, requirements(true, true, true), noScreen, DetectionMode::automatic,
         "Automatic recording waits for access. Finish in Settings \u2192 General \u2192 Recording permissions."},
        {"screen missing", false, requirements(true, true, true), noScreen, DetectionMode::off,
         "Recording stays off. Allow access and enable recording in Settings \u2192 General \u2192 Recording "
         "permissions."},
        {"screen and accessibility missing", false, requirements(true, true, true),
         access(false, false, false, true, true), DetectionMode::automatic,
         "Recording stays off. Allow access and enable recording in Settings \u2192 General \u2192 Recording "
         "permissions."},
        {"only accessibility, both places", false, requirements(true, true, true), noAccessibility,
         DetectionMode::automatic,
         "Detecting meetings needs Accessibility access. Allow it, or turn off Desktop meetings and Browser "
         "meetings, to finish setup; the 10-second test works without it."},
        {"only accessibility, desktop meetings", false, requirements(true, false, true), noAccessibility,
         DetectionMode::monitor,
         "Detecting meetings needs Accessibility access. Allow it, or turn off Desktop meetings, to finish setup; "
         "the 10-second test works without it."},
        {"only accessibility, browser meetings", false, requirements(false, true, false), noAccessibility,
         DetectionMode::automatic,
         "Detecting meetings needs Accessibility access. Allow it, or turn off Browser meetings, to finish setup; "
         "the 10-second test works without it."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // When accessibility is the one thing missing, the message names the meeting places that
        // are on, since turning those off is the other way to finish. With just browser meetings
        // on, it speaks of Browser meetings and leaves the desktop out.
        EXPECT_EQ(Rules::readinessMessage(SetupReadiness(row.completed, row.requirements, row.access), row.mode),
                  row.message);
    }
    EXPECT_EQ(Rules::readinessTitle(true), "Ready to record");
    EXPECT_EQ(Rules::readinessTitle(false), "Access still needed");
}

TEST(OnboardingStepRulesTest, ReadinessAndReviewPermissions) {
    // The readiness rule is the core's; the table checks the cases the
    // review step promises, and where "Review Permissions" leads.
    struct Row {
        const char* name;
        SetupRequirements required;
        SetupAccess granted;
        bool ready;
    };
    // The first two rows differ only in the screen choice: left unset it blocks readiness, set to
    // false it does not. A connected browser does not stand in for accessibility, and a microphone
    // that is authorised but not available still counts as missing.
    const Row rows[] = {
        {"screen never chosen counts as required", requirements(false, false, false), access(false, false, false, false, false),
         false},
        {"screen excluded is ready without it", requirements(false, false, false, false),
         access(false, false, false, false, false), true},
        {"browser connected still needs accessibility", requirements(false, true, false),
         access(true, true, false, false, false, true), false},
        {"microphone and screen missing", requirements(false, false, true), access(false, false, true, false, false),
         false},
        {"chosen microphone unplugged", requirements(false, false, true), access(true, true, true, true, false),
         false},
        {"everything granted", requirements(true, true, true), access(true, true, true, true, true), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SetupReadiness readiness(false, row.required, row.granted);
        EXPECT_EQ(readiness.canFinish(), row.ready);
        // The target is worked out from the same requirements and access as the readiness, and the
        // two must agree: a target exists exactly when setup cannot finish, otherwise the review
        // could offer a button that leads nowhere.
        const auto target = Rules::reviewPermissionsTarget(row.required, row.granted);
        EXPECT_EQ(target.has_value(), !row.ready) << "not ready always leads to the permissions step";
        if (target) {
            EXPECT_EQ(*target, OnboardingStep::permissions);
        }
    }
}

// --- The test recording ---------------------------------------------------------------

TEST(OnboardingStepRulesTest, TestInstructionAndLevelRows) {
    EXPECT_EQ(Rules::testInstruction(false).find("speak"), std::string::npos);
    EXPECT_NE(Rules::testInstruction(true).find("speak"), std::string::npos);

    std::vector<TrackHealth> health = {TrackHealth("meeting_view"), TrackHealth("application_audio"),
                                       TrackHealth("microphone-usb")};
    // The meeting view gets a level too, yet it must not produce a row: of the three tracks only
    // the two audio ones are listed. Its level of 0.5 would fill the bar, so it cannot be mistaken
    // for the half bar expected below.
    health[0].audioLevel = 0.5;
    health[1].audioLevel = 0.1;
    const auto rows = Rules::levelRows(health);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Application audio");
    // A full bar stands at a level of 0.2, so 0.1 gives 0.5, and anything louder is held at 1.0. A
    // missing level stays empty and does not become 0, which would read as silence.
    EXPECT_DOUBLE_EQ(*rows[0].fraction, 0.5) << "0.1 is half a bar";
    EXPECT_EQ(rows[1].name, "Microphone");
    EXPECT_FALSE(rows[1].fraction) << "no level yet: waiting for samples";
    for (const double level : {0.2, 0.35, 1.0, 7.0}) {
        EXPECT_DOUBLE_EQ(Rules::levelFraction(level), 1.0) << level;
    }
    EXPECT_DOUBLE_EQ(Rules::levelFraction(0.0), 0.0);
    EXPECT_EQ(Rules::windowButtonAccessibleName(std::nullopt, std::nullopt), "Choose a test window");
    EXPECT_EQ(Rules::windowButtonAccessibleName(std::string("ffplay"), std::string("testsrc2")),
              "Change test window, ffplay, testsrc2");
}

TEST(OnboardingStepRulesTest, WindowGoneOnlyWhenNothingElseExplainsTheRefusal) {
    // By position: not recording, sources verified, no coordinator problem, window not listed,
    // choice unchanged. This is the one combination that blames the window; the copies below flip
    // one field each, so that every condition is shown to be needed.
    const Rules::StartOutcome gone{false, true, false, false, true};
    EXPECT_TRUE(Rules::windowWentAway(gone));
    // Each exception on its own keeps the choice.
    auto started = gone;
    started.recording = true;
    auto unverified = gone;
    unverified.sourcesVerified = false;
    auto problem = gone;
    problem.coordinatorProblem = true;
    auto listed = gone;
    listed.windowListed = true;
    auto changed = gone;
    changed.choiceUnchanged = false;
    for (const auto& outcome : {started, unverified, problem, listed, changed}) {
        EXPECT_FALSE(Rules::windowWentAway(outcome));
    }
}

// The problem under the window row. Columns: name; the window's problem;
// why the worker refused the latest test; the coordinator's problem (shown
// below by the review step); what the panel shows.
TEST(OnboardingStepRulesTest, TheTestsProblemIsTheWindowsOrTheRefusalNotShownElsewhere) {
    const std::optional<std::string> none;
    const std::string gone = Rules::windowGoneMessage;
    const std::string space = "At least 1 GB free is required to start.";
    const std::string window = "Selected window no longer exists. Refresh the window list.";
    const struct Row {
        const char* name;
        std::optional<std::string> windowProblem;
        std::optional<std::string> refusal;
        std::optional<std::string> coordinatorProblem;
        std::optional<std::string> shown;
    } rows[] = {
        {"nothing", none, none, none, none},
        {"windowGone", gone, none, none, gone},
        {"refusedForSpace", none, space, none, space},
        {"refusedWhileAnotherProblemShows", none, space, window, space},
        {"refusalTheReviewAlreadyShows", none, window, window, none},
        {"onlyTheCoordinatorsProblem", none, none, window, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A window problem is shown as it is. A refusal is shown unless its text equals the
        // coordinator's problem, which the review step already displays, so the same sentence does
        // not appear twice; a different one, such as the lack of space beside a missing window,
        // still shows. The coordinator's problem is never repeated here on its own.
        EXPECT_EQ(Rules::testProblem(row.windowProblem, row.refusal, row.coordinatorProblem), row.shown);
    }
}

// --- The browser connection -----------------------------------------------------------

TEST(OnboardingStepRulesTest, BrowserStatesAndTexts) {
    using S = Rules::BrowserState;
    using Ph = Rules::BrowserPhase;
    // connected, busy, phase → state; whether a held problem shows
    const std::tuple<bool, bool, Ph, S, bool> rows[] = {
        {true, true, Ph::waiting, S::connected, false},
        {false, true, Ph::idle, S::preparing, true},
        {false, false, Ph::waiting, S::waiting, true},
        {false, false, Ph::failed, S::notConnected, true},
        {false, false, Ph::connected, S::notConnected, true},
    };
    // Connected outranks busy, and busy outranks the phase. The last row has the phase at
    // connected while the connection is not there, and the answer is not connected: the phase
    // alone is no proof. A held problem is hidden only in the connected state.
    for (const auto& [connected, busy, phase, state, showsProblem] : rows) {
        EXPECT_EQ(Rules::browserState(connected, busy, phase), state);
        EXPECT_EQ(Rules::showsProblem(state, std::string("failed")), showsProblem);
        EXPECT_FALSE(Rules::showsProblem(state, std::nullopt));
    }
    EXPECT_EQ(Rules::connectTitle("edge"), "Connect Microsoft Edge");
    EXPECT_EQ(Rules::preparingTitle("brave"), "Preparing Brave\u2026");
    EXPECT_EQ(Rules::firstInstructionDetail("edge"),
              "Click Connect below. Mirvak will open Microsoft Edge and show a guide alongside it.");
    EXPECT_NE(Rules::notConnectedDetail("edge").find("any Microsoft Edge profile"), std::string::npos);
    // All four browsers are put in place, so the list does not depend on the machine running the
    // test. Edge is second because the options keep their fixed order.
    const test::FakeBrowsers installed(test::FakeBrowsers::all());
    const auto options = Rules::browserOptions();
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[1], (std::pair<std::string, std::string>{"edge", "Microsoft Edge"}));
}

} // namespace
} // namespace mirvak
