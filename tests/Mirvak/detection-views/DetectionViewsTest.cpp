// The detection status box, the health box and the Detection tab over a
// real recorder, offscreen: what each state shows, what the controls write,
// and a picture of each state in build/test-artifacts.
#include "Mirvak/detection-views/DetectionHealthView.h"
#include "Mirvak/detection-views/DetectionSettingsView.h"
#include "Mirvak/detection-views/DetectionStatusView.h"
#include "Mirvak/detection/AccessibilityMeetingObserver.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "tests/Mirvak/detection-views/DetectionViewsFixture.h"
#include "tests/support/app/SavedSetup.h"
#include "tests/support/app/TestArtifacts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <fstream>

namespace mirvak::test {
namespace {

// The texts of the visible labels and buttons below `root`, in creation
// order, so that a test reads what a person sees.
std::vector<std::string> shownTexts(const QWidget& root) {
    std::vector<std::string> texts;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would be visible if `root` were, so this also works
        // on a view that has not been shown yet. isVisible would be false for everything there.
        if (!widget->isVisibleTo(&root)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            texts.push_back(label->text().toStdString());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                   button && !button->text().isEmpty()) {
            texts.push_back(button->text().toStdString());
        }
    }
    return texts;
}

// Compares whole texts, not parts of them: a label that holds the wanted words and something more
// does not match.
bool shows(const QWidget& root, const std::string& text) {
    const std::vector<std::string> texts = shownTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Finds hidden buttons too, so a test checks visibility separately with isVisibleTo. The result is
// null when no button has exactly this text.
QAbstractButton* button(const QWidget& root, const QString& text) {
    for (QAbstractButton* candidate : root.findChildren<QAbstractButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// Makes the store before each test body, so `detection` is ready there. A test that must change
// withDetection or browserBackend first cannot use this class, as its store already exists by
// then.
class DetectionViewsTest : public DetectionViewsFixture {
protected:
    // The whole column of the tab, not only the part the scroll area shows.
    static void saveTabPicture(DetectionSettingsView& tab, const std::string& name) {
        tab.resize(720, 780);
        tab.show();
        serve();
        tab.content()->grab().save(QString::fromStdString(testArtifact(name).string()));
    }

    void SetUp() override { makeStore(); }

    // Changes the mode in a copy of the current preferences, which keeps the other settings a test
    // has made. It goes straight to the coordinator, not through the onboarding configuration.
    void setMode(DetectionMode mode) {
        DetectionPreferences preferences = detection->preferences();
        preferences.mode = mode;
        detection->updatePreferences(preferences);
    }
};

TEST_F(DetectionViewsTest, WithDetectionOffTheBoxOffersSetupAndItsButtonOnlyOpensSetup) {
    int setups = 0;
    int settings = 0;
    DetectionStatusView view(
        *detection, [&] { ++setups; }, [&] { ++settings; });
    detection->refreshHealth();
    savePicture(view, 560, "detection-status-off.png");
    EXPECT_EQ(view.statusLabel()->text(), "Detection off");
    EXPECT_TRUE(shows(view, "Meeting detection is off. Enable monitoring or automatic recording."));
    EXPECT_FALSE(shows(view, DetectionStatusView::waitingText));
    // Taken just before the click, so a difference afterwards can only come from the button. The
    // two counters show in the same way that the click ran the setup callback once and left the
    // settings callback alone.
    const DetectionPreferences before = detection->preferences();
    button(view, "Set Up Meeting Detection")->click();
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(settings, 0);
    EXPECT_EQ(detection->preferences(), before);
}

TEST_F(DetectionViewsTest, DetectionOnWithoutCandidatesWaitsAndCandidatesReplaceTheWaitingText) {
    DetectionStatusView view(*detection, {}, {});
    setMode(DetectionMode::monitor);
    savePicture(view, 560, "detection-status-waiting.png");
    EXPECT_EQ(view.statusLabel()->text(), "Monitoring meetings");
    EXPECT_TRUE(shows(view, DetectionStatusView::waitingText));
    // The button still exists once detection is on; it is only hidden, so the lookup does not give
    // null here.
    EXPECT_EQ(button(view, "Set Up Meeting Detection")->isVisibleTo(&view), false);

    // No serve() follows, so the box has to take in the evidence during this call, without help
    // from the event loop.
    detection->receive(meetEvidence("abc-defg-hij", MeetingSignal::candidate), 0);
    EXPECT_EQ(view.statusLabel()->text(), "Meeting detected · monitor only");
    EXPECT_FALSE(shows(view, DetectionStatusView::waitingText));
    EXPECT_TRUE(shows(view, "Google Meet · Design review abc-defg-hij"));
}

TEST_F(DetectionViewsTest, AnActiveOccurrenceCountsDownAndOffersRetryForAFailedCapture) {
    setMode(DetectionMode::automatic);
    DetectionOccurrence occurrence("ID-1", meetEvidence("abc-defg-hij", MeetingSignal::joined),
                                   DetectionPhase::degraded);
    // The clock starts at 1000, so the deadline is 1012.2. The 12.2 seconds left are expected as
    // "13s", which means that a part of a second is rounded up.
    occurrence.endDeadline = clock + 12.2;
    occurrence.problem = "The capture worker stopped unexpectedly";
    // Assigning an occurrence fills both levels of the nested optional. An outer value with an
    // empty inner one would script "no active meeting", while an empty outer one falls back to the
    // detector's own. It is set before the view is built, so no publish() is needed yet.
    detection->scriptedActive = occurrence;
    for (int index = 0; index < 8; ++index) {
        detection->record("health", "check " + std::to_string(index));
    }
    DetectionStatusView view(*detection, {}, {});
    view.evidenceToggle()->click();
    savePicture(view, 560, "detection-status-active.png");
    EXPECT_EQ(view.statusLabel()->text(), "Google Meet · Degraded");
    EXPECT_TRUE(shows(view, "Waiting for meeting signals · 13s remaining"));
    EXPECT_TRUE(shows(view, "The capture worker stopped unexpectedly"));
    ASSERT_NE(button(view, "Retry Recording"), nullptr);
    EXPECT_TRUE(button(view, "Retry Recording")->isVisibleTo(&view));
    EXPECT_TRUE(shows(view, "meet-dom/2.1.1 · 98% confidence · joined"));

    // The box follows the coordinator's clock without being rebuilt.
    QLabel* status = view.statusLabel();
    // The same sum as the deadline's, 1000 + 12.2, so the difference is exactly 0. A tiny
    // remainder from another way of computing it could round up to "1s".
    clock += 12.2;
    // Moving the test's clock emits no signal; publish() is what tells the box to read it again.
    detection->publish();
    EXPECT_TRUE(shows(view, "Waiting for meeting signals · 0s remaining"));
    EXPECT_EQ(view.statusLabel(), status);

    occurrence.captureRunning = true;
    // scriptedActive holds its own copy, so a change to the local occurrence has to be assigned
    // again before publishing. The phase is still degraded here: the running capture alone must
    // hide the retry button.
    detection->scriptedActive = occurrence;
    detection->publish();
    EXPECT_FALSE(button(view, "Retry Recording")->isVisibleTo(&view));
}

TEST_F(DetectionViewsTest, AMeetingTheUserStoppedCanBeAllowedAgain) {
    setMode(DetectionMode::automatic);
    const MeetingEvidence stopped = meetEvidence("abc-defg-hij", MeetingSignal::joined);
    detection->scriptedCandidates = std::vector<MeetingEvidence>{stopped};
    // The key comes from the same evidence that is listed as a candidate, so that the two match.
    // With a key of another meeting the candidate would not count as stopped.
    detection->scriptedSuppressed = std::set<std::string>{stopped.meetingKey()};
    DetectionStatusView view(*detection, {}, {});
    savePicture(view, 560, "detection-status-suppressed.png");
    EXPECT_TRUE(shows(view, "Stopped by you · automatic restart suppressed"));
    ASSERT_NE(button(view, "Allow Recording"), nullptr);
    EXPECT_TRUE(button(view, "Allow Recording")->isVisibleTo(&view));
}

TEST_F(DetectionViewsTest, APossibleCallCanBeDismissedOrRecordedManually) {
    setMode(DetectionMode::automatic);
    detection->start();
    int manual = 0;
    detection->openManualSetup = [&] { ++manual; };
    const std::vector<AudioProcessSample> zoom{{4321, "us.zoom.xos", true}};
    detection->receiveAudioScan(zoom, clock, "");
    // The second scan is stamped three seconds after the first, 1003 against 1000, while the
    // fixture's clock stays where it is. Both scans report the same process, and together they
    // must give one possible call, not two.
    detection->receiveAudioScan(zoom, clock + 3, "");
    ASSERT_EQ(detection->possibleCalls().size(), 1u);
    DetectionStatusView view(*detection, {}, {});
    savePicture(view, 560, "detection-status-possible-call.png");
    EXPECT_TRUE(shows(view, "Possible call in Zoom"));
    EXPECT_TRUE(shows(view, "Waiting for confirmed in-call controls."));
    // One click has to do two things: run the manual setup hook and remove the suggestion. The
    // checks below look at the hook, the coordinator's list and the box in turn.
    button(view, "Record Manually…")->click();
    EXPECT_EQ(manual, 1);
    EXPECT_TRUE(detection->possibleCalls().empty());
    EXPECT_FALSE(shows(view, "Possible call in Zoom"));
}

TEST_F(DetectionViewsTest, TheStatusBoxShowsTheFirstIssueAndTheHealthBoxShowsThemAll) {
    permissions->accessibility = false;
    setMode(DetectionMode::monitor);
    // Reads the permission at each call, so the coordinator's answer follows the field. This
    // refusal and the browser detection switched off below are the two issues the test needs.
    detection->accessibilityTrusted = [this] { return permissions->accessibility; };
    DetectionPreferences preferences = detection->preferences();
    preferences.browserDetection = false;
    detection->updatePreferences(preferences);
    // Stops the test here if there are fewer issues, since the code below reads the second one by
    // index.
    ASSERT_EQ(detection->setupIssues().size(), 2u);
    DetectionStatusView status(*detection, {}, {});
    DetectionHealthView health(*detection);
    savePicture(health, 620, "detection-health-two-issues.png");
    EXPECT_EQ(status.firstIssueLabel()->text().toStdString(), detection->setupIssues()[0]);
    EXPECT_FALSE(shows(status, detection->setupIssues()[1]));
    ASSERT_EQ(health.issueLabels().size(), 2u);
    EXPECT_EQ(health.issueLabels()[1]->text().toStdString(), detection->setupIssues()[1]);
    EXPECT_EQ(health.blockReasonLabel()->text().toStdString(), detection->recordingBlockReason());
}

// With an accessibility bus that does not answer, the Detection tab leads
// with the bus, and asks for no access that could not be granted on it;
// once the bus answers, access is asked for again.
TEST_F(DetectionViewsTest, TheTabLeadsWithASilentAccessibilityBusAndAsksForNoAccess) {
    constexpr const char* required = "Accessibility access is required for meeting detection.";
    constexpr const char* grant = "Grant Accessibility access for confirmed Zoom, Teams and Google Meet detection.";
    permissions->accessibility = false;
    detection->accessibilityTrusted = [this] { return permissions->accessibility; };
    OnboardingConfiguration setup = store().onboarding().configuration();
    setup.mode = DetectionMode::automatic;
    // Goes through the onboarding's saved setup rather than setMode, so the recorder's setup and
    // the detection mode agree before detection starts.
    ASSERT_TRUE(useSavedSetup(store().onboarding(), setup));
    detection->start();
    DetectionSettingsView tab(store(), {});
    // start() must have made the native observer, because the test speaks through its callbacks.
    // An empty callback could not be called below.
    ASSERT_TRUE(native.status) << "no native observer was made";
    ASSERT_EQ(tab.healthView()->blockReasonLabel()->text().toStdString(), required);
    ASSERT_TRUE(shows(tab, grant));

    // Plays the observer reporting a silent bus. Access is still refused, so both problems exist
    // at once and the test shows which of them the tab puts first.
    native.status(AccessibilityMeetingObserver::silentBusStatus);
    serve();
    saveTabPicture(tab, "detection-settings-silent-bus.png");
    EXPECT_EQ(tab.healthView()->blockReasonLabel()->text().toStdString(), DetectionCoordinator::silentBusReason);
    ASSERT_FALSE(tab.healthView()->issueLabels().empty());
    EXPECT_EQ(tab.healthView()->issueLabels().front()->text().toStdString(), DetectionCoordinator::silentBusIssue);
    EXPECT_FALSE(shows(tab, grant));
    EXPECT_FALSE(shows(tab, required));

    // Only the bus has recovered; the access answer is still false. The block reason and the
    // request for access therefore return as they were at the start.
    native.status(AccessibilityMeetingObserver::statusText(0));
    serve();
    EXPECT_EQ(tab.healthView()->blockReasonLabel()->text().toStdString(), required);
    EXPECT_TRUE(shows(tab, grant));
    EXPECT_FALSE(shows(tab, DetectionCoordinator::silentBusIssue));
}

TEST_F(DetectionViewsTest, TheTabWritesEveryChangeAsAWholeCopyThroughTheRecorder) {
    DetectionSettingsView tab(store(), {});
    saveTabPicture(tab, "detection-settings-off.png");
    const DetectionPreferences before = detection->preferences();

    // Emitting the signal by hand does not move the combo box's current index. The picker's text
    // checked below can thus be right only if the tab sets it from the stored mode.
    emit tab.modePicker()->activated(1);
    // Built from the earlier preferences with one field changed, so comparing whole values also
    // catches a write that loses or alters another setting.
    DetectionPreferences expected = before;
    expected.mode = DetectionMode::monitor;
    EXPECT_EQ(detection->preferences(), expected);
    EXPECT_EQ(DetectionPreferences::load(*defaults), expected);
    EXPECT_EQ(store().onboarding().configuration().mode, DetectionMode::monitor);
    EXPECT_EQ(tab.modePicker()->currentText(), "Monitor only");

    // The count is checked before entry 2 is chosen: the third and last entry stands for 120
    // seconds.
    ASSERT_EQ(tab.gracePicker()->count(), 3);
    emit tab.gracePicker()->activated(2);
    EXPECT_EQ(detection->preferences().graceSeconds, 120.0);

    ASSERT_EQ(tab.providerSwitches().size(), 3u);
    EXPECT_EQ(tab.providerSwitches()[0]->text(), "Google Meet");
    EXPECT_EQ(tab.providerSwitches()[2]->text(), "Microsoft Teams");
    // The switches begin turned on, so this click removes the middle provider and leaves Meet and
    // Teams.
    tab.providerSwitches()[1]->click();
    EXPECT_EQ(detection->preferences().enabledProviders,
              (std::set<MeetingProvider>{MeetingProvider::meet, MeetingProvider::teams}));
    tab.providerSwitches()[0]->click();
    tab.providerSwitches()[2]->click();
    EXPECT_TRUE(detection->preferences().enabledProviders.empty());
    // An empty provider set is allowed, and the switches must stay usable in that state, or the
    // user could not turn a provider on again.
    EXPECT_TRUE(tab.providerSwitches()[1]->isEnabled());

    tab.browserSwitch()->click();
    EXPECT_FALSE(detection->preferences().browserDetection);
    // The browser switch has to reach the onboarding requirements as well as the detection
    // preferences, or the two would disagree.
    EXPECT_FALSE(store().onboarding().configuration().requirements.browserMeetings);
}

TEST_F(DetectionViewsTest, TheTabShowsTheCoordinatorsMessagesAndFollowsTheSetup) {
    DetectionSettingsView::Blocks blocks;
    // A fixed shortcut text makes the expected note independent of how a real shortcut is
    // formatted.
    blocks.shortcutText = [](const MomentShortcut&) { return std::string("Ctrl+M"); };
    std::vector<std::filesystem::path> opened;
    blocks.openFolder = [&](const std::filesystem::path& folder) { opened.push_back(folder); };
    DetectionSettingsView tab(store(), blocks);
    setMode(DetectionMode::automatic);
    // Both rows are hidden while there is no message, which shows that the calls below are what
    // bring them up.
    EXPECT_FALSE(tab.setupMessageRow()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.journalProblemLabel()->isVisibleTo(&tab));
    detection->installBridge("chrome");
    detection->setJournalProblem("The journal folder is not writable");
    saveTabPicture(tab, "detection-settings-automatic.png");
    EXPECT_TRUE(tab.setupMessageRow()->isVisibleTo(&tab));
    EXPECT_EQ(tab.setupMessageLabel()->text().toStdString(), *detection->setupMessage());
    EXPECT_TRUE(tab.journalProblemLabel()->isVisibleTo(&tab));
    EXPECT_EQ(tab.shortcutNote()->text(), "Start/stop: Super+Shift+R · Mark moment: Ctrl+M");
    EXPECT_EQ(tab.nativeStatusLabel()->text().toStdString(), detection->nativeStatus());

    detection->setSetupMessage(std::nullopt);
    EXPECT_FALSE(tab.setupMessageRow()->isVisibleTo(&tab));

    OnboardingConfiguration setup = store().onboarding().configuration();
    setup.requirements.includeMicrophone = false;
    // This change comes from the onboarding side and not from detection, so the tab has to follow
    // both sources to keep its microphone note current.
    store().onboarding().setConfiguration(setup);
    EXPECT_EQ(tab.microphoneNote()->text(), "Automatic recordings include meeting audio only.");

    tab.showDetectionJournal();
    // Comparing the whole list also proves that the folder was opened once and not repeatedly.
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{detection->journal()->root()});
}

TEST_F(DetectionViewsTest, TheNativeStatusSymbolFollowsAccessibilityTrust) {
    bool trusted = false;
    detection->accessibilityTrusted = [&] { return trusted; };
    DetectionSettingsView tab(store(), {});
    EXPECT_EQ(tab.nativeStatusIcon()->property("symbol").toString(), "hand.raised");
    trusted = true;
    // Changing the local flag notifies nobody, so the symbol changes only once the coordinator
    // publishes and the tab asks for trust again.
    detection->publish();
    EXPECT_EQ(tab.nativeStatusIcon()->property("symbol").toString(), "checkmark.circle");
}

// Has no SetUp, so its test can clear withDetection before it makes the store itself.
class DetectionViewsWithoutDetectionTest : public DetectionViewsFixture {};

TEST_F(DetectionViewsWithoutDetectionTest, TheTabIsEmptyWithoutACoordinator) {
    withDetection = false;
    makeStore();
    DetectionSettingsView tab(store(), {});
    // The detection factory gave null, so the tab has no coordinator to show and must build no
    // content, rather than fail.
    EXPECT_EQ(tab.widget(), nullptr);
    EXPECT_TRUE(shownTexts(tab).empty());
}

} // namespace
} // namespace mirvak::test
