// The setup coordinator over a scripted permission checker: construction
// from a real defaults file, the readiness rules, the coalesced refresh
// (held open by the checker, so that "a refresh is running" is a state the
// test controls), the guides and finishing setup.
#include "Mirvak/onboarding/OnboardingCoordinator.h"

#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/processing/ProcessingPreferences.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ScriptedSetupPermissions.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {
namespace {

using Event = std::pair<std::string, std::string>;

const std::string everythingVerified =
    "screen=true; sources=true; microphone=true; inputAvailable=true; accessibility=true; "
    "browserConnected=false; complete=false";

// Transcription is fixed to false so that the cases differ only in what they record.
RecordingOptions optionsOf(bool video, bool microphone, bool applicationAudio) {
    RecordingOptions options;
    options.video = video;
    options.microphone = microphone;
    options.applicationAudio = applicationAudio;
    options.transcription = false;
    return options;
}

// Serves queued calls (the refreshes present() and start() post).
void serve() { QCoreApplication::processEvents(); }

// Gives each test a fully working desktop, a scripted checker and records of what the coordinator
// reports. A test breaks one part of the desktop, triggers a measurement and reads the outcome.
// The callbacks point into the fixture, and the coordinators are locals of the test body, so they
// are gone before the fixture is.
class Setup : public testing::Test {
protected:
    Setup() {
        desktop.screenCapture = true;
        desktop.soundServer = true;
        desktop.microphones = {{"mic-a", "Desk"}, {"mic-b", "Headset"}};
        desktop.defaultMicrophoneID = "mic-a";
        // Hands out a copy of the member at the time of the call, so a test can change desktop
        // after building the coordinator and the next measurement sees it.
        permissions->desktop = [this] { return desktop; };
        permissions->windows = {{7, "Weekly sync", "zoom"}};
    }

    // A coordinator over the scripted checker with every callback counted.
    std::unique_ptr<OnboardingCoordinator> make(OnboardingConfiguration configuration = {}) {
        // This asks whether a choice exists, not whether it is true: a configuration holding false
        // passes unchanged. An unset choice would make the constructor store one, and persisted
        // would then not start out empty.
        if (!configuration.transcription) {
            configuration.transcription = false;
        }
        auto coordinator = std::make_unique<OnboardingCoordinator>(
            permissions, std::move(configuration), true,
            [this](const OnboardingConfiguration& stored) { persisted.push_back(stored); },
            [this](const std::string& browser) -> std::optional<BrowserConnection> {
                // The set is consulted on each lookup, so a browser added in the middle of a test
                // counts as connected from the next measurement on.
                if (!connectedBrowsers.contains(browser)) {
                    return std::nullopt;
                }
                BrowserConnection record;
                record.browser = browser;
                record.extensionVersion = "1.4.0";
                return record;
            });
        // These callbacks are attached after construction, so the counts begin at zero whatever
        // the constructor did. The storing callback is different: it is a constructor argument and
        // also sees writes made during construction.
        coordinator->changed = [this] { ++changes; };
        coordinator->finished = [this] { ++finishes; };
        coordinator->guidePresentationChanged = [this] { ++guideChanges; };
        coordinator->presentationChanged = [this] { ++presentations; };
        coordinator->diagnostic = [this](const std::string& kind, const std::string& detail) {
            events.emplace_back(kind, detail);
        };
        return coordinator;
    }

    // Marks the introduction as dismissed as well, so a coordinator built from this starts hidden,
    // the state in which the detector may start recordings.
    static OnboardingConfiguration completedSetup() {
        OnboardingConfiguration configuration;
        configuration.completed = true;
        configuration.introductionDismissed = true;
        return configuration;
    }

    // A check the user asks for; the scripted checker answers at once.
    static void verify(OnboardingCoordinator& coordinator) {
        // The callback writes to a local, so it has to run before this function returns, and the
        // assertion checks that it did. It holds only while the test has not told the checker to
        // hold refreshes or listings. A failed assertion leaves this helper, not the calling test.
        bool done = false;
        coordinator.checkAccess(true, [&done] { done = true; });
        ASSERT_TRUE(done);
    }

    // Keeps the order in which the events arrived, so comparing with a whole vector checks their
    // number and sequence too. An empty result proves that no event of that kind was written.
    std::vector<std::string> detailsOf(const std::string& kind) const {
        std::vector<std::string> result;
        for (const auto& [eventKind, detail] : events) {
            if (eventKind == kind) {
                result.push_back(detail);
            }
        }
        return result;
    }

    test::TemporaryFolder folder;
    DesktopAccess desktop;
    // Shared with the coordinator, so the test can go on scripting the checker and reading its
    // counters while the coordinator uses it. A coordinator built earlier keeps its checker when
    // this member is replaced.
    std::shared_ptr<test::ScriptedSetupPermissions> permissions = std::make_shared<test::ScriptedSetupPermissions>();
    std::set<std::string> connectedBrowsers;
    std::vector<OnboardingConfiguration> persisted;
    std::vector<Event> events;
    int changes = 0;
    int finishes = 0;
    int guideChanges = 0;
    int presentations = 0;
};

// --- Construction ---------------------------------------------------------------------

class Construction : public Setup {
protected:
    // Uses the factory that reads and writes the defaults file, in contrast to make, which takes a
    // ready configuration and stores into a vector. No browser is ever connected here.
    std::unique_ptr<OnboardingCoordinator> standard() {
        return OnboardingCoordinator::standard(
            defaults, permissions, [](const std::string&) -> std::optional<BrowserConnection> { return std::nullopt; });
    }
    void store(const std::string& record) { defaults->setData("onboarding.v1", record); }
    // Parses the record directly instead of going through load, whose fallback would hide a record
    // that was not written. The record has to exist, because the optional is dereferenced
    // unchecked.
    OnboardingConfiguration stored() const {
        return OnboardingConfiguration::fromJSON(json::parse(*defaults->data("onboarding.v1")));
    }

    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
};

TEST_F(Construction, AFirstLaunchStartsPresentedAndStoresTheTranscriptionChoiceOnce) {
    ProcessingPreferences processing;
    // Has to be saved before the coordinator is built: construction takes its transcription choice
    // from here, so the false below comes from this setting.
    processing.enabled = false;
    processing.save(*defaults);
    auto coordinator = standard();
    EXPECT_EQ(coordinator->configuration().wizardStep, OnboardingStep::welcome);
    EXPECT_TRUE(coordinator->isPresented());
    EXPECT_EQ(coordinator->configuration().transcription, false);
    // The one write of construction: the step it chose is not stored.
    const OnboardingConfiguration written = stored();
    EXPECT_EQ(written.transcription, false);
    // The live configuration says welcome while the stored one has no step, so choosing the
    // opening step alone does not count as progress worth storing.
    EXPECT_EQ(written.wizardStep, std::nullopt);
    EXPECT_FALSE(coordinator->active());
    EXPECT_EQ(coordinator->timerInterval(), std::nullopt);

    // With the choice already stored nothing is written.
    OnboardingConfiguration chosen;
    chosen.transcription = true;
    // The coordinator is discarded at once; what matters is that its constructor did not call the
    // storing callback.
    make(chosen);
    EXPECT_TRUE(persisted.empty());
}

TEST_F(Construction, TheStoredRecordDecidesTheStepAndWhetherSetupShows) {
    // Members without the surrounding braces, so that each row can append its own and the loop can
    // close the object.
    const std::string base = R"("requirements":{"nativeMeetings":true,"browserMeetings":true,"includeMicrophone":true},
        "browser":"chrome","mode":"automatic","requestedScreen":false,"requestedAccessibility":false,
        "transcription":true)";
    // name | stored members beside the base | step | presented | restoring the guide
    const struct {
        const char* name;
        std::string members;
        OnboardingStep step;
        bool presented;
        bool restoring;
    } cases[] = {
        {"completed without a step", R"("completed":true)", OnboardingStep::review, false, false},
        {"completed with a step", R"("completed":true,"wizardStep":"preferences")", OnboardingStep::preferences,
         false, false},
        {"a guide to resume", R"("completed":true,"wizardStep":"review","permissionGuideToResume":"screen")",
         OnboardingStep::permissions, true, true},
        {"introduction dismissed", R"("completed":false,"introductionDismissed":true)", OnboardingStep::welcome,
         false, false},
    };
    // A guide to resume outranks the rest: the third row is completed and stored at review, yet it
    // opens at permissions and is shown. The last row shows that a dismissed introduction hides a
    // setup that was not completed. Each row stores a new record before building its coordinator,
    // as the record is read at construction.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        store("{" + base + "," + row.members + "}");
        auto coordinator = standard();
        EXPECT_EQ(coordinator->configuration().wizardStep, row.step);
        EXPECT_EQ(coordinator->isPresented(), row.presented);
        EXPECT_EQ(coordinator->isRestoringPermissionGuide(), row.restoring);
        EXPECT_EQ(coordinator->isBusy(), row.restoring) << "a guide restore counts as busy";
    }
}

TEST_F(Construction, ACompletedSetupWithAnUnknownMicrophoneModeStillAllowsRecording) {
    store(R"({"requirements":{"nativeMeetings":true,"browserMeetings":true,"includeMicrophone":true},
        "browser":"chrome","mode":"automatic","completed":true,"requestedScreen":true,"requestedAccessibility":true,
        "transcription":true,"microphoneMode":"bluetooth","microphoneID":"mic-b"})");
    auto coordinator = standard();
    EXPECT_TRUE(coordinator->configuration().completed);
    EXPECT_EQ(coordinator->configuration().microphoneMode, std::nullopt);
    // Permission to record depends on measured access as well as the stored flag, so a check runs
    // before the questions. The first argument of allowsRecording tells a start by the user (true)
    // from one by the detector (false), and both must pass.
    verify(*coordinator);
    EXPECT_TRUE(coordinator->allowsRecording(true, std::nullopt, optionsOf(true, true, true)));
    EXPECT_TRUE(coordinator->allowsRecording(false, std::nullopt, optionsOf(true, true, true)));
    EXPECT_EQ(coordinator->statusMessage(), "Recording setup verified.");
}

// --- Rules -------------------------------------------------------------------------------

// The status line, first match wins. Columns: name, screen granted, sound
// server answers, microphones connected, accessibility, microphone mode,
// setup completed, line.
struct StatusCase {
    const char* name;
    bool screen;
    bool soundServer;
    bool microphones;
    bool accessibility;
    std::optional<MicrophoneMode> mode;
    bool completed;
    std::string line;
    friend void PrintTo(const StatusCase& value, std::ostream* out) { *out << value.name; }
};

// Joins the scripted desktop with the table, so a row only says what is broken and the body turns
// that into a measurement.
class StatusMessage : public Setup, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusMessage, NamesWhatSetupStillNeeds) {
    const StatusCase& c = GetParam();
    desktop.screenCapture = c.screen;
    desktop.soundServer = c.soundServer;
    // The default device goes together with the list, so that it cannot name a microphone which is
    // no longer there.
    if (!c.microphones) {
        desktop.microphones.clear();
        desktop.defaultMicrophoneID.reset();
    }
    permissions->accessibility = c.accessibility;
    OnboardingConfiguration configuration;
    configuration.completed = c.completed;
    configuration.microphoneMode = c.mode;
    // This device is on the fixture's desktop, so a selected device is found unless the row clears
    // the list, as selectedDeviceGone does.
    configuration.microphoneID = "mic-b";
    auto coordinator = make(configuration);
    verify(*coordinator);
    EXPECT_EQ(coordinator->statusMessage(), c.line);
}

// The rows prove the order by leaving later faults in place. The first has all four broken and
// still reports the screen; selectedDeviceGone also lacks accessibility, yet the microphone line
// wins. The two rows without microphones differ only in the mode, which decides the advice given.
// The last has full access and lacks just the completed flag.
INSTANTIATE_TEST_SUITE_P(
    Order, StatusMessage,
    testing::Values(
        StatusCase{"screen", false, false, false, false, std::nullopt, true,
                   "Screen recording and system audio must be verified."},
        StatusCase{"microphonePermission", true, false, true, false, std::nullopt, true,
                   "Microphone permission is required to record your voice."},
        StatusCase{"selectedDeviceGone", true, true, false, false, MicrophoneMode::selectedDevice, true,
                   "Reconnect your selected microphone, choose another input, or choose No Microphone."},
        StatusCase{"noDefaultInput", true, true, false, false, MicrophoneMode::systemDefault, true,
                   "Choose an available microphone or No Microphone."},
        StatusCase{"accessibility", true, true, true, false, std::nullopt, true,
                   "Accessibility access is required for meeting detection."},
        StatusCase{"verified", true, true, true, true, MicrophoneMode::selectedDevice, true,
                   "Recording setup verified."},
        StatusCase{"notFinished", true, true, true, true, std::nullopt, false,
                   "Access verified. Finish setup to enable recording."}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Whether a start may go ahead. Columns: name, setup on screen, screen
// granted, accessibility, live microphones, sources, the user's answer and
// the detector's.
struct AllowCase {
    const char* name;
    bool presented;
    bool screen;
    bool accessibility;
    // Unset means that the caller passes no live list and the snapshot counts; an empty set means
    // that it looked and found no microphone. The two lead to different answers.
    std::optional<std::set<std::string>> microphones;
    std::optional<RecordingOptions> sources;
    bool user;
    bool detector;
    friend void PrintTo(const AllowCase& value, std::ostream* out) { *out << value.name; }
};

// Each row puts the same question twice, once for the user and once for the detector, because some
// conditions hold back only the detector.
class AllowsRecording : public Setup, public testing::WithParamInterface<AllowCase> {};

TEST_P(AllowsRecording, AnswersTheUserAndTheDetector) {
    const AllowCase& c = GetParam();
    desktop.screenCapture = c.screen;
    permissions->accessibility = c.accessibility;
    auto coordinator = make(completedSetup());
    verify(*coordinator);
    // Set after the check, so that the row's value is the one in force when the questions are
    // asked.
    coordinator->setIsPresented(c.presented);
    EXPECT_EQ(coordinator->allowsRecording(true, c.microphones, c.sources), c.user);
    EXPECT_EQ(coordinator->allowsRecording(false, c.microphones, c.sources), c.detector);
}

// An open setup window and missing accessibility stop the detector but not the user. A missing
// screen grant stops both, unless the recording takes only the microphone: options (false, true,
// false) need no screen. Without options the stored configuration decides, and it needs the
// screen. With an empty live list the microphone is left out of the requirements instead of
// blocking the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllowsRecording,
    testing::Values(
        AllowCase{"ready", false, true, true, std::nullopt, optionsOf(true, true, true), true, true},
        AllowCase{"setupOnScreen", true, true, true, std::nullopt, optionsOf(true, true, true), true, false},
        AllowCase{"noAccessibility", false, true, false, std::nullopt, optionsOf(true, true, true), true, false},
        AllowCase{"noScreen", false, false, true, std::nullopt, optionsOf(true, true, true), false, false},
        AllowCase{"microphoneOnlyNeedsNoScreen", false, false, true, std::nullopt, optionsOf(false, true, false),
                  true, true},
        AllowCase{"noSourcesJudgesTheConfiguration", false, false, true, std::nullopt, std::nullopt, false, false},
        AllowCase{"liveMicrophonesGoneLeaveOutTheMicrophone", false, true, true, std::set<std::string>{},
                  optionsOf(true, true, true), true, true}),
    [](const testing::TestParamInfo<AllowCase>& info) { return std::string(info.param.name); });

TEST_F(Setup, NothingMayStartBeforeSetupIsCompletedAndEveryStartMeasuresFirst) {
    auto coordinator = make();
    verify(*coordinator);
    // Access is verified and the window is hidden, so the unfinished setup is the one reason left
    // for the refusal.
    coordinator->setIsPresented(false);
    EXPECT_FALSE(coordinator->allowsRecording(true, std::nullopt, optionsOf(true, true, true)));
    desktop.soundServer = false;
    const int before = changes;
    // The sound server has just gone but nothing has measured since, so the snapshot still says
    // authorized and the two values differ. This confirms that the snapshot is stale before the
    // next call.
    EXPECT_FALSE(coordinator->access().microphoneAuthorized() == desktop.soundServer);
    // Called for its side effect: it measures before it answers, which brings the snapshot up to
    // date and announces the change exactly once.
    coordinator->allowsRecording(true, std::nullopt, std::nullopt);
    EXPECT_FALSE(coordinator->access().microphoneAuthorized());
    EXPECT_EQ(changes, before + 1);
}

TEST_F(Setup, ReadinessForAStartFollowsItsSourcesAndLiveMicrophones) {
    OnboardingConfiguration configuration = completedSetup();
    configuration.requirements.includeScreenCapture = true;
    // With no microphone on the desktop, the snapshot has none available, so a true in the last
    // column can only come from the live list passed in.
    desktop.microphones.clear();
    desktop.defaultMicrophoneID.reset();
    auto coordinator = make(configuration);
    verify(*coordinator);
    // name | live microphones | sources | microphone required | screen required | microphone available
    const struct {
        const char* name;
        std::optional<std::set<std::string>> microphones;
        std::optional<RecordingOptions> sources;
        bool includeMicrophone;
        std::optional<bool> includeScreen;
        bool available;
    } cases[] = {
        {"neither: the snapshot", std::nullopt, std::nullopt, true, true, false},
        {"audio only", std::nullopt, optionsOf(false, true, true), true, true, false},
        {"microphone only", std::nullopt, optionsOf(false, true, false), true, false, false},
        {"live microphones", std::set<std::string>{"mic-z"}, optionsOf(true, true, false), true, true, true},
        {"no live microphone", std::set<std::string>{}, optionsOf(true, true, false), false, true, false},
        {"live microphones alone", std::set<std::string>{"mic-z"}, std::nullopt, true, true, true},
    };
    // The set with mic-z makes a microphone available although the desktop lists none, and the
    // empty set removes the requirement itself. Application audio needs the screen even without
    // video, as "audio only" shows, while "microphone only" drops it. The verified sources hold in
    // all six rows, since asking does not change the snapshot.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const SetupReadiness readiness = coordinator->readiness(row.microphones, row.sources);
        EXPECT_TRUE(readiness.completed());
        EXPECT_EQ(readiness.requirements.includeMicrophone, row.includeMicrophone);
        EXPECT_EQ(readiness.requirements.includeScreenCapture, row.includeScreen);
        EXPECT_EQ(readiness.access.selectedMicrophoneAvailable, row.available);
        EXPECT_TRUE(readiness.access.sourcesVerified());
    }
}

TEST_F(Setup, MicrophoneChoicesAreStoredAndMeasuredAtOnce) {
    auto coordinator = make();
    // No mode is stored yet, and that reads as the system default.
    EXPECT_EQ(coordinator->microphoneSelection(), MicrophoneSelection::systemDefault());
    // selection | included | mode | device id | selected microphone
    const struct {
        MicrophoneSelection selection;
        bool included;
        std::optional<MicrophoneMode> mode;
        std::optional<std::string> id;
        std::vector<MicrophoneChoice> selected;
    } cases[] = {
        {MicrophoneSelection::device("mic-b"), true, MicrophoneMode::selectedDevice, "mic-b", {{"mic-b", "Headset"}}},
        {MicrophoneSelection::off(), false, MicrophoneMode::selectedDevice, "mic-b", {{"mic-b", "Headset"}}},
        {MicrophoneSelection::device("gone"), true, MicrophoneMode::selectedDevice, "gone", {}},
        {MicrophoneSelection::systemDefault(), true, MicrophoneMode::systemDefault, std::nullopt, {{"mic-a", "Desk"}}},
    };
    // The rows run on one coordinator, so order matters. Off follows mic-b and keeps its mode and
    // device, so the earlier choice is not lost. The device "gone" is stored although it is not
    // connected: the choice stands, and it is reported as unavailable.
    for (const auto& row : cases) {
        const int before = changes;
        coordinator->selectMicrophone(row.selection);
        EXPECT_EQ(coordinator->microphoneSelection(), row.selection);
        EXPECT_EQ(coordinator->configuration().requirements.includeMicrophone, row.included);
        EXPECT_EQ(coordinator->configuration().microphoneMode, row.mode);
        EXPECT_EQ(coordinator->configuration().microphoneID, row.id);
        EXPECT_EQ(coordinator->selectedMicrophone(), row.selected);
        // Two ways to be unavailable: with off the Headset is still the selected device but is not
        // included, and with "gone" it is included but not found.
        EXPECT_EQ(coordinator->access().selectedMicrophoneAvailable, row.included && !row.selected.empty());
        EXPECT_EQ(persisted.back(), coordinator->configuration());
        EXPECT_EQ(changes, before + 1);
    }
    // Without a microphone the microphone drops out of what setup needs.
    coordinator->selectMicrophone(MicrophoneSelection::off());
    // The order is part of the check, as the vectors are compared element by element.
    EXPECT_EQ(coordinator->requiredPermissions(),
              (std::vector<SetupPermission>{SetupPermission::accessibility, SetupPermission::screen}));
}

TEST_F(Setup, AnUpdateNormalisesTheBrowserAndKeepsWhatOnlySetupDecides) {
    OnboardingConfiguration configuration = completedSetup();
    // A guide to resume together with a different stored step makes the constructor move the
    // wizard, which is why the step expected below is not preferences.
    configuration.permissionGuideToResume = SetupPermission::screen;
    configuration.wizardStep = OnboardingStep::preferences;
    auto coordinator = make(configuration);
    // browser asked for | browser stored
    for (const auto& [asked, kept] : std::vector<std::pair<std::string, std::string>>{
             {"edge", "edge"}, {"brave", "brave"}, {"opera", "chrome"}, {"", "chrome"}}) {
        SCOPED_TRACE(asked);
        // A default configuration carries no step and no guide to resume, and it claims that setup
        // is not completed. An update that simply replaced the stored configuration would lose
        // those fields, so the checks below catch it.
        OnboardingConfiguration changed;
        changed.browser = asked;
        changed.mode = DetectionMode::monitor;
        changed.completed = false;
        changed.introductionDismissed = std::nullopt;
        coordinator->update(changed);
        EXPECT_EQ(coordinator->configuration().browser, kept);
        EXPECT_EQ(coordinator->configuration().mode, DetectionMode::monitor);
        EXPECT_TRUE(coordinator->configuration().completed);
        EXPECT_EQ(coordinator->configuration().introductionDismissed, true);
        EXPECT_EQ(coordinator->configuration().permissionGuideToResume, SetupPermission::screen);
        // Restoring the guide moved the wizard to the permissions step.
        EXPECT_EQ(coordinator->configuration().wizardStep, OnboardingStep::permissions);
        EXPECT_EQ(persisted.back(), coordinator->configuration());
    }
}

TEST_F(Setup, AnUpdateThatNoLongerNeedsTheGuidedPermissionEndsTheGuide) {
    auto coordinator = make();
    coordinator->showPermissionGuide(SetupPermission::accessibility);
    // The browser guide closes the permission guide, so the next call but one opens the latter
    // again; otherwise no guide would be running for the update to end.
    coordinator->showBrowserGuide();
    ASSERT_TRUE(coordinator->browserGuidePresented());
    coordinator->showPermissionGuide(SetupPermission::accessibility);
    // Starts from the current configuration so that the two requirements are the only difference.
    // Accessibility serves meeting detection, so with both kinds of meetings off nothing needs it
    // and its guide has to end.
    OnboardingConfiguration changed = coordinator->configuration();
    changed.requirements.nativeMeetings = false;
    changed.requirements.browserMeetings = false;
    coordinator->update(changed);
    EXPECT_EQ(coordinator->guidedPermission(), std::nullopt);
    EXPECT_EQ(coordinator->configuration().permissionGuideToResume, std::nullopt);
    coordinator->showBrowserGuide();
    EXPECT_FALSE(coordinator->browserGuidePresented()) << "no browser meetings, no browser guide";
}

TEST_F(Setup, ContinueMovesThroughTheStepsAndStopsAtTheLast) {
    auto coordinator = make();
    // step after Continue | whether the step was stored
    const std::vector<std::pair<OnboardingStep, bool>> order = {{OnboardingStep::preferences, true},
                                                                {OnboardingStep::permissions, true},
                                                                {OnboardingStep::review, true},
                                                                {OnboardingStep::review, false}};
    // Starting at welcome, three calls each move one step and store it. The fourth stays at review
    // and writes nothing, but it still announces a change.
    for (const auto& [expected, stored] : order) {
        const std::size_t writes = persisted.size();
        const int before = changes;
        coordinator->advance();
        EXPECT_EQ(coordinator->currentStep(), expected);
        EXPECT_EQ(persisted.size(), writes + (stored ? 1 : 0));
        EXPECT_EQ(changes, before + 1);
    }
    // Busy: nothing at all.
    coordinator->goTo(OnboardingStep::welcome);
    coordinator->setIsChecking(true);
    // Taken after the busy state is set, so that the comparison covers advance alone.
    const int before = changes;
    coordinator->advance();
    EXPECT_EQ(coordinator->currentStep(), OnboardingStep::welcome);
    EXPECT_EQ(changes, before);
}

// --- Presentation and the timer -------------------------------------------------------

TEST_F(Setup, PresentingAnnouncesItselfEveryTimeAndHidingOnlyWhenItWasShown) {
    auto coordinator = make(completedSetup());
    ASSERT_FALSE(coordinator->isPresented());
    // Setup is already hidden, so no change of presentation is announced, yet both guides are
    // still closed and each reports it once.
    coordinator->dismiss();
    EXPECT_EQ(presentations, 0);
    EXPECT_EQ(guideChanges, 2) << "browser guide, then permission guide";
    coordinator->present();
    EXPECT_EQ(coordinator->currentStep(), OnboardingStep::permissions) << "a completed setup reopens its access";
    coordinator->present();
    // The second present counts although setup was already shown. Reopening the introduction and
    // the dismissal after it bring the total to 4.
    EXPECT_EQ(presentations, 2);
    coordinator->reopenIntroduction();
    EXPECT_EQ(coordinator->currentStep(), OnboardingStep::welcome);
    EXPECT_TRUE(coordinator->configuration().completed);
    coordinator->dismiss();
    EXPECT_EQ(presentations, 4);
    coordinator->shutDown();
    const int before = changes;
    coordinator->dismiss();
    EXPECT_EQ(changes, before) << "nothing after shutdown";
}

TEST_F(Setup, TheTimerRunsEveryFifteenSecondsHiddenAndEveryTwoWhilePresented) {
    auto coordinator = make(completedSetup());
    // Asking for a schedule is not enough to start the timer; it stays off until start has been
    // called.
    coordinator->scheduleTimer();
    EXPECT_EQ(coordinator->timerInterval(), std::nullopt) << "not started";
    coordinator->start();
    EXPECT_EQ(coordinator->timerInterval(), OnboardingCoordinator::hiddenInterval);
    coordinator->present();
    EXPECT_EQ(coordinator->timerInterval(), OnboardingCoordinator::presentedInterval);
    // Changes the flag without touching the timer, so the short interval stays until dismiss,
    // which does both.
    coordinator->setIsPresented(false);
    EXPECT_EQ(coordinator->timerInterval(), OnboardingCoordinator::presentedInterval)
        << "only the operations that present or hide reschedule";
    coordinator->dismiss();
    EXPECT_EQ(coordinator->timerInterval(), OnboardingCoordinator::hiddenInterval);
    coordinator->shutDown();
    EXPECT_EQ(coordinator->timerInterval(), std::nullopt);
}

// --- The coalesced refresh ------------------------------------------------------------

TEST_F(Setup, TicksAnActivationAndAPresentationArrivingTogetherShareOneRefresh) {
    auto coordinator = make(completedSetup());
    coordinator->start();
    EXPECT_EQ(detailsOf("setup_entered"), std::vector<std::string>{"Rechecking saved setup"});
    // Set before the event loop runs. start only posts its refresh, so the refresh is still to
    // come and will be caught by the hold.
    permissions->holdRefreshes = true;
    serve(); // the refresh start() posted
    ASSERT_EQ(permissions->heldRefreshes(), 1u);

    // The timer is a child object of the coordinator. Invoking its timeout signal plays a tick at
    // once, so the test need not wait for the real interval.
    auto* timer = coordinator->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    int resumed = 0;
    QMetaObject::invokeMethod(timer, "timeout");
    QMetaObject::invokeMethod(timer, "timeout");
    coordinator->refresh([&resumed] { ++resumed; }); // the application became active
    coordinator->present();
    // Delivers the refresh that present posted. It finds one already running and joins it, so the
    // count of refreshes stays at 1.
    serve();
    EXPECT_EQ(permissions->refreshes, 1);
    permissions->releaseRefreshes();
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(coordinator->refreshRunning());
    // Checked again after the release: the joined requests were answered by the running refresh
    // and did not queue another one behind it.
    EXPECT_EQ(permissions->refreshes, 1);
    EXPECT_EQ(detailsOf("setup_access").size(), 1u);
    EXPECT_EQ(permissions->listings, 1) << "unverified sources are verified by the first refresh";
}

TEST_F(Setup, AVerifyingCheckWaitsForTheRunningRefreshThenRunsItsOwn) {
    auto coordinator = make(completedSetup());
    permissions->holdRefreshes = true;
    // A plain refresh that stays open, so the verifying check below meets one in progress.
    coordinator->refresh();
    bool checked = false;
    coordinator->checkAccess(true, [&checked] { checked = true; });
    EXPECT_TRUE(coordinator->isChecking());
    EXPECT_TRUE(coordinator->isBusy());
    EXPECT_EQ(permissions->refreshes, 1) << "waits instead of measuring beside it";
    // A second verifying check while one runs is refused at once.
    bool refused = false;
    coordinator->checkAccess(true, [&refused] { refused = true; });
    // The refused caller is still called back, so code waiting on the callback does not hang.
    EXPECT_TRUE(refused);

    // Ends the plain refresh only. The check then starts its own, which is held as well because
    // holdRefreshes is still on; hence the second release below.
    permissions->releaseRefreshes();
    EXPECT_FALSE(checked);
    EXPECT_EQ(permissions->refreshes, 2) << "its own refresh started";
    permissions->releaseRefreshes();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(coordinator->isChecking());
    EXPECT_EQ(permissions->listings, 2) << "the plain refresh verified the sources, the check again";
    EXPECT_EQ(coordinator->windows(), permissions->windows);
}

TEST_F(Setup, AShutdownWhileTheWindowsAreListedDropsTheResultAndWritesNoEvent) {
    auto coordinator = make(completedSetup());
    // Stops the refresh one stage later than holdRefreshes does: the measuring is done and the
    // list of windows is outstanding.
    permissions->holdListings = true;
    bool ended = false;
    coordinator->refresh([&ended] { ended = true; });
    ASSERT_EQ(permissions->heldListings(), 1u);
    // The list arrives after this. The coordinator has to drop it, so windows, verification and
    // the access event must all stay as if it had not come, while the callback still runs.
    coordinator->shutDown();
    permissions->releaseListings();
    EXPECT_TRUE(ended) << "waiters still resume";
    EXPECT_FALSE(coordinator->refreshRunning());
    EXPECT_TRUE(detailsOf("setup_access").empty());
    EXPECT_TRUE(coordinator->windows().empty());
    EXPECT_FALSE(coordinator->access().sourcesVerified());
    // Refreshes after shutdown end at once without measuring.
    const int refreshes = permissions->refreshes;
    bool later = false;
    coordinator->refresh([&later] { later = true; });
    EXPECT_TRUE(later);
    EXPECT_EQ(permissions->refreshes, refreshes);
}

TEST_F(Setup, AFailedVerificationWhileHiddenIsRetriedOnlyWhenShownOrTheGrantChanges) {
    auto coordinator = make(completedSetup());
    // Scripts the listing to fail while setup is completed and hidden, the state in which repeated
    // probing would go on without the user seeing it.
    permissions->listingFailure = "Screen access check timed out. Check your desktop’s settings, then try again.";
    coordinator->refresh();
    EXPECT_EQ(permissions->listings, 1);
    EXPECT_EQ(coordinator->problem(), "Could not verify screen access: Screen access check timed out. Check your "
                                      "desktop’s settings, then try again.");
    EXPECT_TRUE(coordinator->sourceVerificationFailed());
    EXPECT_EQ(detailsOf("setup_probe_failed"), std::vector<std::string>{"Screen-source verification failed"});
    // The refresh still finishes and reports its access after the failed listing, so a failure
    // does not cut the sequence short.
    EXPECT_EQ(detailsOf("setup_access").size(), 1u) << "after the failure";

    // The listing would work again from here on, so the count staying at 1 shows that it is not
    // attempted.
    permissions->listingFailure.reset();
    coordinator->refresh();
    coordinator->refresh();
    EXPECT_EQ(permissions->listings, 1) << "hidden: no probing after a failure";

    // The grant goes and comes back: the failure no longer holds.
    desktop.screenCapture = false;
    coordinator->refresh();
    // The grant was away for one refresh and now returns. That change clears the remembered
    // failure, so the next refresh lists the windows a second time although setup is hidden.
    desktop.screenCapture = true;
    coordinator->refresh();
    EXPECT_EQ(permissions->listings, 2);
    EXPECT_TRUE(coordinator->access().sourcesVerified());
    EXPECT_EQ(coordinator->problem(), std::nullopt);

    // A failed capture withdraws the verification; showing setup probes again.
    coordinator->captureFailedVerification("The window could not be captured.");
    EXPECT_EQ(detailsOf("setup_capture_failed"),
              std::vector<std::string>{"Recording failed; access verification required"});
    // A failed recording has the same effect as a failed listing: a refresh while hidden does not
    // probe, and the count stays at 2 until setup is shown.
    coordinator->refresh();
    EXPECT_EQ(permissions->listings, 2);
    coordinator->setIsPresented(true);
    coordinator->refresh();
    EXPECT_EQ(permissions->listings, 3);
    EXPECT_TRUE(coordinator->isVerified(SetupPermission::screen));
}

TEST_F(Setup, TheAccessEventNamesEveryFlag) {
    // Turns browserConnected on and accessibility off against the fixture's usual values, so the
    // line shows measured values and not fixed text. The last flag is false because this setup was
    // not completed.
    connectedBrowsers = {"chrome"};
    permissions->accessibility = false;
    auto coordinator = make();
    coordinator->refresh();
    EXPECT_EQ(detailsOf("setup_access"),
              std::vector<std::string>{"screen=true; sources=true; microphone=true; inputAvailable=true; "
                                       "accessibility=false; browserConnected=true; complete=false"});
    EXPECT_EQ(coordinator->browserVersion(), "1.4.0");
}

// --- Requests and settings --------------------------------------------------------------

TEST_F(Setup, AnAccessibilityRequestTurnsTheSwitchOnOrOpensTheSettings) {
    // name | the switch takes | settings open | settings opened | problem
    const struct {
        const char* name;
        bool switchTakes;
        bool settingsOpen;
        std::vector<SetupPermission> opened;
        std::optional<std::string> problem;
    } cases[] = {
        {"the switch takes", true, true, {}, std::nullopt},
        {"refused, settings open", false, true, {SetupPermission::accessibility}, std::nullopt},
        {"refused, no settings program", false, false, {SetupPermission::accessibility}, "Your desktop’s settings could not open. Open them from the system menu, then choose Accessibility."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new checker for each row, since its records of requests and opened settings add up.
        // Its desktop has to be scripted again, because the fixture's constructor did that for the
        // first checker only.
        permissions = std::make_shared<test::ScriptedSetupPermissions>();
        permissions->desktop = [this] { return desktop; };
        permissions->accessibility = false;
        permissions->settingsOpen = row.settingsOpen;
        // Plays the outcome of the request: the flag flips while the request is handled, so the
        // measurement after it finds accessibility on or still off.
        permissions->onRequest = [this, &row](SetupPermission) { permissions->accessibility = row.switchTakes; };
        events.clear();
        auto coordinator = make();
        bool done = false;
        coordinator->request(SetupPermission::accessibility, true, [&done] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(permissions->requests, std::vector{SetupPermission::accessibility});
        EXPECT_EQ(permissions->openedSettings, row.opened);
        EXPECT_EQ(coordinator->access().accessibility(), row.switchTakes);
        // True in the second row only. In the first the switch took and no settings were needed;
        // in the third they were tried and did not open.
        EXPECT_EQ(coordinator->guideOpenedSettings(), row.settingsOpen && !row.switchTakes);
        EXPECT_EQ(coordinator->problem(), row.problem);
        EXPECT_TRUE(coordinator->configuration().requestedAccessibility);
        EXPECT_EQ(detailsOf("setup_request"), std::vector<std::string>{"accessibility"});
        EXPECT_EQ(coordinator->requesting(), std::nullopt);
        // A row that went to the settings has to leave one event, opened or failed. Row three
        // still lists accessibility as opened in the checker, because the checker records the
        // attempt.
        if (!row.opened.empty()) {
            EXPECT_EQ(detailsOf(row.settingsOpen ? "setup_settings_opened" : "setup_settings_failed"),
                      std::vector<std::string>{"accessibility"});
        }
    }
}

TEST_F(Setup, RequestsForWhatIsVerifiedAskNothingAndAMissingSoundServerOpensSoundSettings) {
    auto coordinator = make();
    // Nothing was refreshed beforehand, and the microphone is available, so the request ends
    // without asking and without an event.
    coordinator->request(SetupPermission::microphone, false);
    EXPECT_TRUE(permissions->requests.empty());
    EXPECT_TRUE(detailsOf("setup_request").empty());

    desktop.soundServer = false;
    permissions->settingsOpen = false;
    // The sound server went away without a refresh in between, and the request still notices, so
    // it measures before it decides. The route then leads to the settings, not to another
    // question.
    coordinator->request(SetupPermission::microphone, false);
    EXPECT_TRUE(permissions->requests.empty()) << "a denied microphone is never asked again";
    EXPECT_EQ(permissions->openedSettings, std::vector{SetupPermission::microphone});
    EXPECT_EQ(coordinator->problem(),
              "Your desktop’s settings could not open. Open them from the system menu, then choose Sound.");
    EXPECT_EQ(detailsOf("setup_settings_failed"), std::vector<std::string>{"microphone"});
}

TEST_F(Setup, AScreenRequestMeasuresAgainAndSaysWhatTheSessionNeeds) {
    desktop.screenCapture = false;
    permissions->settingsOpen = false; // there is no panel for the screen
    auto coordinator = make();
    coordinator->request(SetupPermission::screen, false);
    EXPECT_EQ(permissions->requests, std::vector{SetupPermission::screen});
    EXPECT_TRUE(coordinator->configuration().requestedScreen);
    // The failed settings do not bring up the usual text about opening them by hand; for the
    // screen the message names the display session the user needs.
    EXPECT_EQ(coordinator->problem(),
              "Window capture needs an X11 or XWayland display. Log in to an X11 session, then check again.");
    EXPECT_EQ(detailsOf("setup_settings_failed"), std::vector<std::string>{"screen"});
}

TEST_F(Setup, ARequestWhileBusyDoesNothing) {
    auto coordinator = make();
    // Makes the coordinator busy without starting a real check, so a refresh count of 0 belongs to
    // the request alone.
    coordinator->setIsChecking(true);
    bool done = false;
    coordinator->request(SetupPermission::screen, false, [&done] { done = true; });
    // The callback runs even though nothing was done, so a caller can rely on it in both cases.
    EXPECT_TRUE(done);
    EXPECT_EQ(coordinator->requesting(), std::nullopt);
    EXPECT_EQ(permissions->refreshes, 0);
}

// --- Guides -------------------------------------------------------------------------------

TEST_F(Setup, TheGuideShowsTheFirstUnverifiedPermissionAndMovesOnAsEachIsVerified) {
    // Two of the three permissions are missing and the screen is fine, so the guide has two stops:
    // microphone, then accessibility.
    desktop.soundServer = false;
    permissions->accessibility = false;
    auto coordinator = make();
    coordinator->refresh();
    coordinator->showPermissionGuide();
    EXPECT_EQ(coordinator->guidedPermission(), SetupPermission::microphone);
    // The guided permission is stored as soon as it is shown, which is what lets a later launch
    // resume the guide.
    EXPECT_EQ(persisted.back().permissionGuideToResume, SetupPermission::microphone);

    coordinator->refresh();
    EXPECT_EQ(coordinator->guidedPermission(), SetupPermission::microphone) << "not verified yet: it stays";
    desktop.soundServer = true;
    // A single refresh both notices the verified microphone and moves the guide on. When
    // accessibility follows, the guide ends instead of showing the screen, and the stored entry is
    // cleared with it.
    coordinator->refresh();
    EXPECT_EQ(coordinator->guidedPermission(), SetupPermission::accessibility);
    permissions->accessibility = true;
    coordinator->refresh();
    EXPECT_EQ(coordinator->guidedPermission(), std::nullopt) << "the screen was verified already";
    EXPECT_EQ(coordinator->configuration().permissionGuideToResume, std::nullopt);
    EXPECT_EQ(persisted.back().permissionGuideToResume, std::nullopt);

    // With everything verified the guide opens on the first one.
    coordinator->showPermissionGuide();
    EXPECT_EQ(coordinator->guidedPermission(), SetupPermission::microphone);
    // A permission setup does not need is never guided.
    coordinator->selectMicrophone(MicrophoneSelection::off());
    // Ends the open guide first, so that the missing guide below can only mean that the new call
    // was refused.
    coordinator->endPermissionGuide();
    coordinator->showPermissionGuide(SetupPermission::microphone);
    EXPECT_EQ(coordinator->guidedPermission(), std::nullopt);
}

TEST_F(Setup, AGuideSavedBeforeARelaunchResumesAndReportsWhatWasVerifiedMeanwhile) {
    // Leaves something unverified besides the saved permission, so that the guide has a next stop
    // after the screen.
    permissions->accessibility = false;
    OnboardingConfiguration saved;
    saved.permissionGuideToResume = SetupPermission::screen;
    auto coordinator = make(saved);
    ASSERT_TRUE(coordinator->isRestoringPermissionGuide());
    coordinator->start();
    // start posts the refresh, and restoring ends once that refresh has measured; until this line
    // runs the coordinator is still restoring.
    serve();
    EXPECT_FALSE(coordinator->isRestoringPermissionGuide());
    EXPECT_EQ(coordinator->verifiedAfterReopen(), SetupPermission::screen);
    EXPECT_EQ(detailsOf("setup_reopen_verified"), std::vector<std::string>{"screen"});
    EXPECT_EQ(coordinator->guidedPermission(), SetupPermission::accessibility) << "then the next permission";
    EXPECT_EQ(coordinator->configuration().permissionGuideToResume, SetupPermission::accessibility);
    // Leaving the permissions step drops both the note about the verified permission and the guide
    // in progress.
    coordinator->goTo(OnboardingStep::review);
    EXPECT_EQ(coordinator->verifiedAfterReopen(), std::nullopt);
    EXPECT_EQ(coordinator->guidedPermission(), std::nullopt);
}

TEST_F(Setup, TheBrowserGuideAndThePermissionGuideTakeTurns) {
    auto coordinator = make();
    coordinator->showPermissionGuide(SetupPermission::screen);
    coordinator->showBrowserGuide();
    EXPECT_TRUE(coordinator->browserGuidePresented());
    EXPECT_EQ(coordinator->guidedPermission(), std::nullopt);
    coordinator->showPermissionGuide(SetupPermission::screen);
    EXPECT_FALSE(coordinator->browserGuidePresented());

    // Reported as connected before the attempt, so the measurement made during connectBrowser
    // finds it and the flag is set when the callback has run.
    connectedBrowsers = {"chrome"};
    bool done = false;
    coordinator->connectBrowser([&done] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(coordinator->browserGuidePresented());
    EXPECT_EQ(detailsOf("setup_browser_connect"), std::vector<std::string>{"Connecting chrome"});
    EXPECT_TRUE(coordinator->access().browserConnected);
}

// --- Finishing setup --------------------------------------------------------------------

TEST_F(Setup, FinishingFromTheWindowCompletesClosesAndReviews) {
    auto coordinator = make();
    // Starts the timer, so that the hidden interval can be checked after the window closes. The
    // guide opened next shows that finishing ends it too.
    coordinator->start();
    coordinator->showPermissionGuide(SetupPermission::screen);
    bool done = false;
    // The argument tells where the finish comes from: false is the setup window, which closes and
    // moves to review, and true is the settings, which leave both alone.
    coordinator->finishSetup(false, [&done] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(coordinator->configuration().completed);
    EXPECT_EQ(coordinator->configuration().introductionDismissed, true);
    EXPECT_EQ(coordinator->configuration().wizardStep, OnboardingStep::review);
    EXPECT_EQ(persisted.back().completed, true);
    EXPECT_FALSE(coordinator->isPresented());
    EXPECT_EQ(coordinator->guidedPermission(), std::nullopt);
    EXPECT_EQ(coordinator->timerInterval(), OnboardingCoordinator::hiddenInterval);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(detailsOf("setup_completed"),
              std::vector<std::string>{"Required workflow access verified; mode=automatic"});
    // No check ran beforehand, so this one listing was made by finishSetup itself; completion
    // rests on a new measurement.
    EXPECT_EQ(permissions->listings, 1) << "finishing verifies the screen sources";
}

TEST_F(Setup, FinishingFromSettingsLeavesTheWizardAndTheWindowAlone) {
    OnboardingConfiguration configuration;
    configuration.mode = DetectionMode::monitor;
    // Differs from review, so the test can tell that a finish from the settings did not move the
    // wizard. Setup starts out shown because it is neither completed nor dismissed.
    configuration.wizardStep = OnboardingStep::permissions;
    auto coordinator = make(configuration);
    coordinator->finishSetup(true);
    EXPECT_TRUE(coordinator->configuration().completed);
    EXPECT_EQ(coordinator->configuration().wizardStep, OnboardingStep::permissions);
    EXPECT_TRUE(coordinator->isPresented());
    EXPECT_EQ(detailsOf("setup_completed"),
              std::vector<std::string>{"Required workflow access verified; mode=monitor"});
}

TEST_F(Setup, AFinishThatCannotCompleteSaysWhyAndGoesToThePermissions) {
    // One missing permission is enough to refuse completion. The attempt then leaves a problem and
    // moves the wizard, but neither the finished callback nor the completed event may follow.
    permissions->accessibility = false;
    auto coordinator = make();
    coordinator->finishSetup(false);
    EXPECT_FALSE(coordinator->configuration().completed);
    EXPECT_EQ(coordinator->problem(),
              "Allow the required permissions and choose an available microphone before enabling recording.");
    EXPECT_EQ(coordinator->currentStep(), OnboardingStep::permissions);
    EXPECT_EQ(finishes, 0);
    EXPECT_TRUE(detailsOf("setup_completed").empty());

    // From settings it only says why.
    coordinator->goTo(OnboardingStep::review);
    // The wizard was put back to review first, so staying there differs from the jump to
    // permissions that the same failure caused above.
    coordinator->finishSetup(true);
    EXPECT_EQ(coordinator->currentStep(), OnboardingStep::review);
}

TEST_F(Setup, AFinishThatCompletesClearsTheProblemOfTheAttemptBefore) {
    // Recording without the screen, on a session without window capture.
    OnboardingConfiguration configuration;
    // Takes the screen out of the requirements, so its missing grant does not block completion and
    // the missing microphone is the one obstacle.
    configuration.requirements.includeScreenCapture = false;
    desktop.screenCapture = false;
    desktop.microphones.clear();
    desktop.defaultMicrophoneID.reset();
    auto coordinator = make(configuration);
    coordinator->finishSetup(false);
    ASSERT_FALSE(coordinator->configuration().completed);
    // Makes sure there is an old problem to clear; without it the final check would pass for the
    // wrong reason.
    ASSERT_TRUE(coordinator->problem().has_value());

    desktop.microphones = {{"mic-a", "Desk"}};
    desktop.defaultMicrophoneID = "mic-a";
    // The microphone is back, so this attempt completes. It has to remove the message itself,
    // because a successful listing, which clears a problem elsewhere, does not take place here.
    coordinator->finishSetup(false);
    EXPECT_TRUE(coordinator->configuration().completed);
    EXPECT_EQ(coordinator->problem(), std::nullopt);
    EXPECT_EQ(permissions->listings, 0) << "no screen: nothing else would have cleared it";
}

} // namespace
} // namespace mirvak
