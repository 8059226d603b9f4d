// The permission guide's content: the walkthrough's states as a table over
// the coordinator's facts, the walkthrough and the hand-off card over a
// recorder whose permission checker is scripted (the automatic advance,
// dropping the microphone, the way back), and pictures of each state, the
// card and the drag chip in light and dark.
#include "Mirvak/onboarding-views/PermissionCompanionView.h"
#include "Mirvak/onboarding-views/PermissionHandoffView.h"
#include "Mirvak/onboarding-views/PermissionWalkthroughRules.h"
#include "Mirvak/onboarding-views/PermissionWalkthroughView.h"
#include "Mirvak/settings/AppBundleDragSource.h"
#include "Mirvak/ui/MotionPreference.h"
#include "tests/Mirvak/onboarding-views/OnboardingViewsFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using Rules = PermissionWalkthroughRules;
using test::processEventsUntil;

// --- The state table ---------------------------------------------------------------

struct StateRow {
    std::string name;
    SetupPermission permission;
    bool granted;
    // Stronger than granted: a screen can be granted without its windows verified, and a
    // microphone without an input. Those two cases have states of their own.
    bool verified;
    // Decides microphone rows only: 0 is not determined, 1 restricted, 2 denied and 3 authorised.
    // The screen and accessibility rows carry 3 throughout, also when nothing is granted.
    int microphoneStatus;
    std::string actionTitle; // what the coordinator answers
    Rules::State state;
    // Equals the coordinator's title while the permission is still to be asked for or switched on.
    // Once it is granted or verified, the state replaces that title with its own.
    std::string button;
    bool buttonEnabled;
    // True in every state but two: a verified permission needs no help, and a microphone that was
    // never asked for has nothing to recover from yet.
    bool recovery;
    // Only for screen and accessibility while they aren't granted; a denied microphone shows none.
    bool disclosures;
    // Needs a granted microphone, verified or not, because the list is also the way to pick an
    // input when the chosen one is missing.
    bool inputList;
};

// The same facts object is changed step by step within a row: first the plain state, then with the
// settings opened by the guide, then busy as well. The checks must keep this order, since each
// later flag would change the earlier answers.
TEST(PermissionWalkthroughRules, EachPermissionStateShowsItsBlockButtonAndHelp) {
    const std::vector<StateRow> rows{
        {"screen never asked", SetupPermission::screen, false, false, 3, "Continue to screen permission",
         Rules::State::notGranted, "Continue to screen permission", true, true, true, false},
        {"screen asked before", SetupPermission::screen, false, false, 3, "Open Settings", Rules::State::notGranted,
         "Open Settings", true, true, true, false},
        {"screen granted, windows not verified", SetupPermission::screen, true, false, 3, "Open Settings",
         Rules::State::screenGranted, "Verify Screen Access", true, true, false, false},
        {"screen verified", SetupPermission::screen, true, true, 3, "Open Settings", Rules::State::verified,
         "Continue", true, false, false, false},
        {"microphone not determined", SetupPermission::microphone, false, false, 0, "Continue to microphone request",
         Rules::State::microphoneNotAsked, "Continue to microphone request", true, false, false, false},
        {"microphone denied", SetupPermission::microphone, false, false, 2, "Open Settings", Rules::State::notGranted,
         "Open Settings", true, true, false, false},
        {"microphone restricted", SetupPermission::microphone, false, false, 1, "Open Settings",
         Rules::State::notGranted, "Open Settings", false, true, false, false},
        {"microphone authorised, input missing", SetupPermission::microphone, true, false, 3, "Open Settings",
         Rules::State::microphoneGranted, "Use Application Audio Only", true, true, false, true},
        {"microphone verified", SetupPermission::microphone, true, true, 3, "Open Settings", Rules::State::verified,
         "Continue", true, false, false, true},
        {"accessibility never asked", SetupPermission::accessibility, false, false, 3, "Continue to Accessibility",
         Rules::State::notGranted, "Continue to Accessibility", true, true, true, false},
        {"accessibility asked before", SetupPermission::accessibility, false, false, 3, "Open Settings",
         Rules::State::notGranted, "Open Settings", true, true, true, false},
        {"accessibility trusted", SetupPermission::accessibility, true, true, 3, "Open Settings",
         Rules::State::verified, "Continue", true, false, false, false},
    };
    for (const StateRow& row : rows) {
        Rules::Facts facts;
        facts.permission = row.permission;
        facts.required = {SetupPermission::microphone, SetupPermission::accessibility, SetupPermission::screen};
        facts.granted = row.granted;
        facts.verified = row.verified;
        facts.microphoneStatus = row.microphoneStatus;
        facts.actionTitle = row.actionTitle;
        EXPECT_EQ(Rules::state(facts), row.state) << row.name;
        EXPECT_EQ(Rules::button(facts).title, row.button) << row.name;
        EXPECT_EQ(Rules::button(facts).enabled, row.buttonEnabled) << row.name;
        EXPECT_EQ(Rules::showsRecovery(facts), row.recovery) << row.name;
        EXPECT_EQ(Rules::showsDisclosures(facts), row.disclosures) << row.name;
        EXPECT_EQ(Rules::showsInputList(facts), row.inputList) << row.name;
        // The waiting line only once the guide opened the settings, and
        // only while the permission is not granted yet.
        EXPECT_EQ(Rules::waitingText(facts), std::nullopt) << row.name;
        facts.guideOpenedSettings = true;
        EXPECT_EQ(Rules::waitingText(facts).has_value(), !row.granted && !row.verified) << row.name;
        // Busy: every request, verify and check waits.
        facts.busy = true;
        // "Continue" and "Use Application Audio Only" ask the desktop for nothing, so these two
        // states are left out of the busy check. The restricted microphone's button was disabled
        // before and has to stay so.
        if (row.state != Rules::State::verified && row.state != Rules::State::microphoneGranted) {
            EXPECT_FALSE(Rules::button(facts).enabled) << row.name;
        }
    }
}

TEST(PermissionWalkthroughRules, TheTextsSpeakOfThisDesktopAndTheChosenInput) {
    Rules::Facts facts;
    facts.permission = SetupPermission::microphone;
    facts.granted = true;
    // Picks between two remedies for a missing input: choosing another one in the system settings
    // when the recorder follows them, or connecting a microphone when it doesn't.
    facts.followsSystemInput = true;
    EXPECT_EQ(Rules::stateText(facts),
              "Select an available input in Settings \u2192 Sound \u2192 Input to continue. Mirvak checks "
              "automatically.");
    facts.followsSystemInput = false;
    EXPECT_EQ(Rules::stateText(facts), "Connect a microphone to continue. Mirvak discovers inputs automatically.");
    EXPECT_EQ(Rules::inputListNote(facts),
              "One selected microphone is saved alongside meeting audio. You can change the input during recording.");
    EXPECT_EQ(Rules::microphoneInstructions(facts)[1].detail,
              "Mirvak will record your selected microphone alongside meeting audio.");
    // The same granted microphone with its input found: the label now speaks of verification,
    // where the texts above dealt with the missing input.
    facts.verified = true;
    EXPECT_EQ(Rules::stateLabel(facts), "Verified by the desktop");
    EXPECT_EQ(Rules::settingsPath(SetupPermission::accessibility), "Settings \u2192 Accessibility");
    EXPECT_EQ(Rules::settingsPath(SetupPermission::microphone), "Settings \u2192 Sound");

    Rules::Facts restricted;
    restricted.permission = SetupPermission::microphone;
    restricted.microphoneStatus = 1;
    EXPECT_EQ(Rules::microphoneTail(restricted),
              "Microphone access is restricted on this computer. Ask the person who manages it to allow access.");

    Rules::Facts checking;
    checking.permission = SetupPermission::screen;
    checking.granted = true;
    checking.checking = true;
    EXPECT_EQ(Rules::stateText(checking), "Verifying access to recording windows\u2026");
    checking.guideOpenedSettings = true;
    // The waiting line needs both an opened settings window and a permission that isn't granted,
    // so the grant is taken back here. With a check running the line reads as checking.
    checking.granted = false;
    EXPECT_EQ(Rules::waitingText(checking), "Checking access\u2026");
}

// The number is the permission's place in the required list, counted from 1, over the length of
// that list. Accessibility at index 1 of three gives "2 of 3"; with the microphone and screen
// alone, the screen is "2 of 2". An empty list still counts from 1, hence "1 of 0".
TEST(PermissionWalkthroughRules, ThePositionCountsTheRequiredPermissions) {
    struct Case {
        SetupPermission permission;
        std::vector<SetupPermission> required;
        std::string expected;
    };
    const std::vector<Case> cases{
        {SetupPermission::accessibility,
         {SetupPermission::microphone, SetupPermission::accessibility, SetupPermission::screen},
         "Permission 2 of 3"},
        {SetupPermission::screen, {SetupPermission::microphone, SetupPermission::screen}, "Permission 2 of 2"},
        {SetupPermission::screen, {}, "Permission 1 of 0"},
    };
    for (const Case& c : cases) {
        Rules::Facts facts;
        facts.permission = c.permission;
        facts.required = c.required;
        EXPECT_EQ(Rules::positionText(facts), c.expected);
    }
}

// --- The views over a recorder -----------------------------------------------------------

class PermissionWalkthroughTest : public test::OnboardingViewsFixture {
protected:
    // Makes the guide cover microphone, accessibility and screen, in that order. Accessibility has
    // no flag of its own; it is required because meeting detection is on.
    static OnboardingConfiguration everythingRequired() {
        OnboardingConfiguration configuration = freshConfiguration();
        configuration.requirements.includeMicrophone = true;
        configuration.requirements.nativeMeetings = true;
        configuration.requirements.includeScreenCapture = true;
        return configuration;
    }
    // Needs a store from makeStore(). The callback counts how often the guide asks to bring Mirvak
    // to the front, and it captures the fixture, so the view must not outlive the test.
    std::unique_ptr<PermissionWalkthroughView> makeWalkthrough() {
        auto view = std::make_unique<PermissionWalkthroughView>(*store, [this] { ++activations; });
        view->resize(340, 720);
        return view;
    }
    static QString labelText(QWidget& view, const char* name) {
        // Labels waiting for deleteLater() are still children of the view, and findChild() could
        // return one with the old text. They are deleted first. A label that isn't there gives an
        // empty string, so the comparison fails instead of the test crashing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* label = view.findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    int activations = 0;
};

TEST_F(PermissionWalkthroughTest, ACheckThatFindsTheGuidedPermissionVerifiedMovesTheGuideOn) {
    // Without an input the microphone is granted but can't be verified, which keeps the guide on
    // it. The list is emptied before the store is made and checked, so no earlier check can find a
    // device.
    microphones.clear();
    makeStore(everythingRequired());
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::microphone);
    auto view = makeWalkthrough();
    EXPECT_EQ(labelText(*view, "walkthroughTitle"), "Microphone");
    EXPECT_EQ(view->primaryButton()->text(), "Use Application Audio Only");
    // The input comes back: the next check verifies the microphone and the
    // guide moves to accessibility by itself.
    microphones = {{"testmic", "Test Microphone"}};
    verifyAccess();
    // Nobody pressed a button: the check itself moves the guide on when it finds the guided
    // permission verified. Tests that want to look at a verified permission therefore check first
    // and open the guide afterwards.
    EXPECT_EQ(onboarding().guidedPermission(), SetupPermission::accessibility);
    EXPECT_EQ(labelText(*view, "walkthroughTitle"), "Accessibility");
    EXPECT_EQ(labelText(*view, "walkthroughPosition"), "Permission 2 of 3");
    EXPECT_EQ(view->primaryButton()->text(), "Continue to Accessibility");
}

TEST_F(PermissionWalkthroughTest, UsingApplicationAudioOnlyDropsTheMicrophoneAndEndsItsGuide) {
    microphones.clear();
    makeStore(everythingRequired());
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::microphone);
    auto view = makeWalkthrough();
    ASSERT_EQ(view->primaryButton()->text(), "Use Application Audio Only");
    view->primaryButton()->click();
    // Dropping the microphone changes the saved requirements, not just the guide, so it also
    // leaves the list of required permissions.
    EXPECT_FALSE(onboarding().configuration().requirements.includeMicrophone);
    EXPECT_EQ(onboarding().requiredPermissions(),
              (std::vector<SetupPermission>{SetupPermission::accessibility, SetupPermission::screen}));
    // The guide ends here and doesn't go on to accessibility, although that is still required and
    // not verified.
    EXPECT_EQ(onboarding().guidedPermission(), std::nullopt);
}

TEST_F(PermissionWalkthroughTest, ReturnToSetupShowsOnlyWhenEveryPermissionIsVerified) {
    permissions->accessibility = true;
    makeStore(everythingRequired());
    verifyAccess();
    // Opened after the check on purpose: a check with the microphone already guided would move on
    // from it, and the button for a verified permission would never be seen.
    onboarding().showPermissionGuide(SetupPermission::microphone);
    auto view = makeWalkthrough();
    EXPECT_EQ(view->primaryButton()->text(), "Return to setup");
    view->primaryButton()->click();
    EXPECT_EQ(onboarding().guidedPermission(), std::nullopt) << "nothing is left to guide";
    EXPECT_EQ(activations, 1) << "Mirvak comes to the front";

    // With accessibility still off, the verified microphone only continues.
    permissions->accessibility = false;
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::microphone);
    // The view from the first half is used again, so it is told to read the coordinator anew
    // before its button is looked at.
    view->refresh();
    EXPECT_EQ(view->primaryButton()->text(), "Continue");
    view->primaryButton()->click();
    EXPECT_EQ(onboarding().guidedPermission(), SetupPermission::accessibility);
    // Still the one call from "Return to setup": going on to the next permission must not bring
    // Mirvak to the front.
    EXPECT_EQ(activations, 1);
}

// Continue pressed from the keyboard on a verified permission leaves the
// keyboard on the next permission's own button, not on Back to Mirvak,
// where a second Space would end the guide.
TEST_F(PermissionWalkthroughTest, ContinueFromTheKeyboardLeavesTheFocusOnTheNextPermissionsButton) {
    makeStore(everythingRequired());
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::microphone);
    auto view = makeWalkthrough();
    view->show();
    // Qt reports a focus widget only for the active window, so without this the check at the end
    // would see nothing.
    QApplication::setActiveWindow(view.get());
    ASSERT_EQ(view->primaryButton()->text(), "Continue");
    view->primaryButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->primaryButton(), Qt::Key_Space);
    // Removes widgets the step to accessibility has put up for deletion. The focus is then
    // compared with a freshly fetched primary button, not with the one that was pressed, which may
    // no longer exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(onboarding().guidedPermission(), SetupPermission::accessibility);
    EXPECT_EQ(QApplication::focusWidget(), view->primaryButton())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_EQ(view->primaryButton()->text(), "Continue to Accessibility");
}

TEST_F(PermissionWalkthroughTest, BackToMirvakEndsTheGuideEvenBeforeThePermissionIsVerified) {
    makeStore(everythingRequired());
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::accessibility);
    auto view = makeWalkthrough();
    // Accessibility is neither granted nor verified here. Leaving must work all the same, and it
    // brings Mirvak to the front once.
    view->backButton()->click();
    EXPECT_EQ(onboarding().guidedPermission(), std::nullopt);
    EXPECT_EQ(activations, 1);
}

TEST_F(PermissionWalkthroughTest, TheCardShowsOnlyWhileAPermissionIsGuided) {
    makeStore(everythingRequired());
    verifyAccess();
    // Asking for the hand-off isn't enough: the card also needs a guided permission, so the
    // companion starts with the walkthrough and changes to the card when the guide opens.
    PermissionCompanionView companion(*store, true, Theme{}, [] {});
    EXPECT_FALSE(companion.showsHandoff());
    EXPECT_NE(companion.walkthrough(), nullptr) << "no guided permission: the walkthrough";
    onboarding().showPermissionGuide(SetupPermission::accessibility);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(companion.handoffCard(), nullptr);
    EXPECT_EQ(companion.handoffCard()->permission(), SetupPermission::accessibility);
    // "Already on? Check access" restarts the guide and checks again.
    permissions->accessibility = true;
    // The new answer was set just before, and the click has to start the check that finds it. The
    // result is expected right after the click, with no event loop in between.
    companion.handoffCard()->recoveryButton()->click();
    EXPECT_TRUE(onboarding().isVerified(SetupPermission::accessibility));
    // Taking the hand-off back returns the walkthrough in the same companion view.
    companion.setHandoff(false);
    EXPECT_NE(companion.walkthrough(), nullptr);
}

TEST_F(PermissionWalkthroughTest, EscapeOnTheCardActsAsBackToMirvak) {
    makeStore(everythingRequired());
    verifyAccess();
    onboarding().showPermissionGuide(SetupPermission::accessibility);
    int backs = 0;
    // Only the first of the three callbacks counts its calls; the others do nothing. One count
    // therefore shows that Escape took the way back and not another action of the card.
    PermissionHandoffView card(
        SetupPermission::accessibility, Theme{}, [&backs] { ++backs; }, [] {}, [] {});
    card.resize(500, 232);
    card.show();
    QApplication::setActiveWindow(&card);
    // If the card never becomes the active window the test stops here, so a window problem isn't
    // mistaken for an ignored Escape key.
    ASSERT_TRUE(processEventsUntil([&] { return card.isActiveWindow(); }));
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
}

TEST_F(PermissionWalkthroughTest, ReducedMotionKeepsTheArrowOnePointLowAndStill) {
    // Set before the card is built and shown, so that it starts with the arrow at rest. Positive
    // offsets lie below the arrow's zero line, negative ones above it.
    MotionPreference::setReduceMotion(true);
    PermissionHandoffView still(
        SetupPermission::screen, Theme{}, [] {}, [] {}, [] {});
    still.show();
    // Gives a bounce that shouldn't be running time to show itself; reading the offset at once
    // would pass even with the arrow about to move.
    QTest::qWait(300);
    EXPECT_EQ(still.arrowOffset(), 1);
    MotionPreference::setReduceMotion(false);
    // With motion on, the arrow rises.
    ASSERT_TRUE(processEventsUntil([&] { return still.arrowOffset() < 0; }));
    // Switched while the arrow is above its line, so the expectation next to it proves that it
    // jumps back to rest at once and doesn't finish its movement.
    MotionPreference::setReduceMotion(true);
    EXPECT_EQ(still.arrowOffset(), 1) << "turning motion off stops the bounce at rest";
}

// Seven scenes in two looks give fourteen walkthrough pictures, and each look adds one card and
// one chip. The test only saves them; it compares nothing itself.
TEST_F(PermissionWalkthroughTest, PicturesOfEachStateTheCardAndTheChip) {
    struct Look {
        std::string name;
        Theme theme;
    };
    const std::vector<Look> looks{{"light", Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}},
                                  {"dark", Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}}};
    struct Scene {
        std::string name;
        SetupPermission permission;
        // Sets the scripted answers that lead to the scene's state. It runs before the store is
        // made and checked, so it can't rely on a store of its own scene.
        std::function<void()> arrange;
    };
    const std::vector<Scene> scenes{
        {"screen-not-granted", SetupPermission::screen, [this] { screen = false; }},
        {"screen-granted", SetupPermission::screen, [this] { permissions->listingFailure = "no windows yet"; }},
        {"microphone-not-asked", SetupPermission::microphone, [this] { permissions->microphoneAnswer = 0; }},
        {"microphone-restricted", SetupPermission::microphone, [this] { permissions->microphoneAnswer = 1; }},
        {"microphone-no-input", SetupPermission::microphone, [this] { microphones.clear(); }},
        {"accessibility-waiting", SetupPermission::accessibility, [] {}},
        {"verified", SetupPermission::accessibility, [this] { permissions->accessibility = true; }},
    };
    const QPalette saved = QApplication::palette();
    for (const Look& look : looks) {
        // The palette is changed for the whole application before the views of this look are
        // built, so that they take their colours from it.
        QApplication::setPalette(look.theme.windowPalette());
        for (const Scene& scene : scenes) {
            SCOPED_TRACE(scene.name);
            // Every answer a scene can change is put back first. Otherwise the missing input of
            // one scene or the failed window listing of another would carry over into the next
            // picture.
            screen = true;
            microphones = {{"testmic", "Test Microphone"}};
            permissions->accessibility = false;
            permissions->listingFailure.reset();
            permissions->microphoneAnswer.reset();
            scene.arrange();
            makeStore(everythingRequired());
            verifyAccess();
            // The guide opens only after the check, or the "verified" scene would be moved on from
            // accessibility before its picture is taken.
            onboarding().showPermissionGuide(scene.permission);
            // A missing permission alone doesn't show the waiting line; the guide must also have
            // opened the settings, which no click does here.
            if (scene.name == "accessibility-waiting") {
                onboarding().setGuideOpenedSettings(true);
            }
            // Lives for one scene only, so it is gone before the next scene makes its own store.
            auto view = makeWalkthrough();
            view->setAutoFillBackground(true);
            view->adjustSize();
            // The height is 540 at least and grows with the content, so a state with long help
            // texts isn't cut off in its picture.
            view->resize(340, std::max(540, view->sizeHint().height()));
            savePicture(*view, "permission-walkthrough-" + scene.name + "-" + look.name + ".png");
        }
        // Outside the scene loop, because the card depends on the permission and theme it is given
        // and not on the recorder's state.
        PermissionHandoffView card(
            SetupPermission::accessibility, look.theme, [] {}, [] {}, [] {});
        card.resize(500, 232);
        savePicture(card, "permission-handoff-" + look.name + ".png");
        AppBundleDragSource chip(true);
        chip.resize(300, 48);
        chip.setAutoFillBackground(true);
        savePicture(chip, "app-drag-chip-" + look.name + ".png");
    }
    // The application outlives this test, so later ones must not find the dark palette still in
    // place.
    QApplication::setPalette(saved);
}

} // namespace
} // namespace mirvak
