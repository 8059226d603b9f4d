/*
 * Drives the onboarding step views through a store set up by the shared fixture. A typical test
 * changes the state behind a view (access answers, calendars, store flags), lets the store take it
 * in with verifyAccess() or refreshAccess() where access is concerned, calls refresh() on the view
 * and then reads back the texts, rows and enabled states it shows. Where the answer arrives
 * through the event loop, processEventsUntil() waits for it first. Several tests also save
 * pictures of their view in the light and the dark scheme, and one measures the contrast of the
 * drawn texts.
 */
#include "Mirvak/onboarding-views/OnboardingBrowserStepView.h"
#include "Mirvak/onboarding-views/OnboardingDisclosure.h"
#include "Mirvak/onboarding-views/OnboardingPermissionsView.h"
#include "Mirvak/onboarding-views/OnboardingPreferencesView.h"
#include "Mirvak/onboarding-views/OnboardingRecordingTestView.h"
#include "Mirvak/onboarding-views/OnboardingReviewStepView.h"
#include "Mirvak/onboarding-views/OnboardingSymbolBadge.h"
#include "tests/Mirvak/onboarding-views/OnboardingViewsFixture.h"
#include "tests/support/app/InertCalendarAccounts.h"
#include "tests/support/qt/Contrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace mirvak {
namespace {

using test::processEventsUntil;

// Builds views at a fixed width of 560 and saves pictures of them. make() suits views constructed
// from a store and a look; the tests construct the others directly and hand pictures() a callable
// of their own.
class OnboardingStepViewsTest : public test::OnboardingViewsFixture {
protected:
    Theme theme;

    // A view on a window-coloured sheet of the step column's width.
    template <class View>
    std::unique_ptr<View> make(Theme look = {}) {
        // The view only borrows the store, so the returned pointer has to go before the fixture
        // replaces or destroys the store.
        auto view = std::make_unique<View>(*store, look);
        view->setPalette(look.windowPalette());
        view->setAutoFillBackground(true);
        // heightForWidth() answers -1 when a widget's height does not depend on its width; the
        // size hint then supplies the height.
        view->resize(560, view->heightForWidth(560) > 0 ? view->heightForWidth(560) : view->sizeHint().height());
        return view;
    }
    static void picture(QWidget& view, const std::string& name) {
        // As tall as its content at the step column's width.
        view.resize(560, 100);
        // Layout changes wait in the event queue as posted requests. Delivering them here lets the
        // height below be measured from the current content at the new width rather than from an
        // older layout.
        QCoreApplication::sendPostedEvents();
        const int height = view.heightForWidth(560);
        view.resize(560, height > 0 ? height : view.sizeHint().height());
        savePicture(view, name);
    }
    // Pictures of a view made afresh in each scheme, as the window makes
    // its steps (the steps take their colours when they are made).
    template <class Make>
    static void pictures(const std::string& name, Make make) {
        // The application palette is global to the process, so it is put back after the loop;
        // otherwise tests that run later would draw in the dark scheme.
        const QPalette saved = QApplication::palette();
        for (const Theme& look : {Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false},
                                  Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}}) {
            QApplication::setPalette(look.windowPalette());
            // The parameter hides the fixture's own make() here. It is called once per scheme,
            // after the palette is set, and the pointer it returns is converted to one for
            // QWidget, so each caller can build a different view type.
            std::unique_ptr<QWidget> view = make(look);
            view->setAutoFillBackground(true);
            picture(*view, name + (look.scheme == Theme::Scheme::dark ? "-dark.png" : "-light.png"));
        }
        QApplication::setPalette(saved);
    }
};

// Every text a step shows, as drawn in each scheme, reads at 4.5 : 1 on
// what lies under it (its darkest or lightest pixel against the most
// common one): the permission cards' "Access verified" and "Waiting for
// your permission", the running test's red notice, the calendar state.
void expectTextsReadable(QWidget& view, const std::string& where) {
    SCOPED_TRACE(where);
    // One grab serves all labels; each label's content rectangle is mapped to the view's
    // coordinates to find its part of the picture.
    const QImage shot = view.grab().toImage();
    int measured = 0;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        // isVisibleTo() tells whether a label would show if the view were shown, so this works on
        // a view that never appears on screen. Hidden, blank and disabled labels and those
        // narrower than 8 pixels are passed over, since they offer no normal text to measure.
        if (!label->isVisibleTo(&view) || label->text().trimmed().isEmpty() || !label->isEnabled() ||
            label->width() < 8) {
            continue;
        }
        const QRect area(label->mapTo(&view, label->contentsRect().topLeft()), label->contentsRect().size());
        const test::AreaContrast seen = test::areaContrast(shot, area);
        // An expectation rather than an assertion, so one run reports each unreadable label, with
        // the start of its text and the two colours found.
        EXPECT_GE(seen.ratio, 4.5) << label->text().left(40).toStdString() << ": " << seen.ink.name().toStdString()
                                   << " on " << seen.background.name().toStdString();
        ++measured;
    }
    // Without this a view that shows no labels at all would pass with nothing measured.
    EXPECT_GT(measured, 0);
}

TEST_F(OnboardingStepViewsTest, EveryStatusTextReadsInBothSchemes) {
    // Denied before the store is made, so that one card is verified and another still waits: both
    // status texts are then on show for the contrast check.
    permissions->accessibility = false;
    makeStore();
    verifyAccess();
    const QPalette saved = QApplication::palette();
    for (const Theme& look : {Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false},
                              Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}}) {
        const std::string scheme = look.scheme == Theme::Scheme::dark ? "dark" : "light";
        QApplication::setPalette(look.windowPalette());
        {
            auto view = make<OnboardingPermissionsView>(look);
            // These two checks make sure the texts to be measured are really there; a card in
            // another state would make the contrast result meaningless.
            ASSERT_EQ(view->rows().front()->statusText(), "Access verified");
            ASSERT_EQ(view->rows()[1]->statusText(), "Waiting for your permission");
            picture(*view, "onboarding-permissions-contrast-" + scheme + ".png");
            expectTextsReadable(*view, "permissions " + scheme);
        }
        {
            // The running test inside its card of the review step.
            store->setIsSetupTest(true);
            auto view = make<OnboardingReviewStepView>(look);
            view->setShowingTest(true);
            view->refresh();
            picture(*view, "onboarding-test-running-contrast-" + scheme + ".png");
            expectTextsReadable(*view, "test running " + scheme);
            // Cleared again so that the dark pass builds its permissions view without a running
            // test, just as the light pass did.
            store->setIsSetupTest(false);
        }
    }
    QApplication::setPalette(saved);
}

// --- Preferences -----------------------------------------------------------------------

TEST_F(OnboardingStepViewsTest, MeetingPlacesBindToTheConfigurationAndTheModePicker) {
    makeStore();
    verifyAccess();
    auto view = make<OnboardingPreferencesView>();
    ASSERT_TRUE(view->desktopSwitch()->isChecked());
    view->browserSwitch()->click();
    // Turning off one of the two places keeps the mode; it falls to off only when the desktop
    // switch below goes too and no place is left.
    EXPECT_FALSE(onboarding().configuration().requirements.browserMeetings);
    EXPECT_EQ(onboarding().configuration().mode, DetectionMode::automatic);
    view->desktopSwitch()->click();
    EXPECT_EQ(onboarding().configuration().mode, DetectionMode::off);
    // With no place to detect meetings in, the picker shrinks to its manual entry.
    ASSERT_EQ(view->modePicker()->count(), 1);
    EXPECT_EQ(view->modePicker()->itemText(0), "Manually");
    EXPECT_EQ(view->modeDescription(), "Choose a window and press Record.");

    view->desktopSwitch()->click();
    EXPECT_EQ(onboarding().configuration().mode, DetectionMode::off) << "the previous mode is not restored";
    // Switching a place back on brings back all three choices, yet the picker stays on the manual
    // one until the user picks another.
    ASSERT_EQ(view->modePicker()->count(), 3);
    EXPECT_EQ(view->modePicker()->currentText(), "Manually");
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so the test sends it by hand. Index 1 is the monitor mode.
    view->modePicker()->setCurrentIndex(1);
    emit view->modePicker()->activated(1);
    EXPECT_EQ(onboarding().configuration().mode, DetectionMode::monitor);
    EXPECT_EQ(view->modeDescription(), "Detect meetings; you start recording.");
}

TEST_F(OnboardingStepViewsTest, NoMicrophoneDropsTheMicrophoneCard) {
    makeStore();
    verifyAccess();
    auto view = make<OnboardingPreferencesView>();
    EXPECT_EQ(view->microphoneExplanation(), "Records your voice even when the meeting app is muted.");
    EXPECT_EQ(view->microphonePicker()->itemText(0), "System Default \u2014 Test Microphone");
    // The entry sits last, after however many microphones are listed, so its index comes from the
    // count.
    const int noMicrophone = view->microphonePicker()->count() - 1;
    ASSERT_EQ(view->microphonePicker()->itemText(noMicrophone), "No Microphone");
    // Only the signal is sent and the current index is not moved, so the view has to act on the
    // index that the signal carries.
    emit view->microphonePicker()->activated(noMicrophone);
    EXPECT_FALSE(onboarding().configuration().requirements.includeMicrophone);
    EXPECT_EQ(view->microphoneExplanation(), "Meeting audio only.");
    // Built after the change, so its cards come from requirements that no longer include the
    // microphone.
    OnboardingPermissionsView cards(*store, theme);
    for (const OnboardingPermissionRow* row : cards.rows()) {
        EXPECT_NE(row->permission(), SetupPermission::microphone);
    }
}

TEST_F(OnboardingStepViewsTest, CalendarButtonAndTheWholeStepWhileBusy) {
    makeStore();
    auto view = make<OnboardingPreferencesView>();
    EXPECT_EQ(view->calendarButton()->text(), "Connect System Calendar");
    view->calendarButton()->click();
    EXPECT_EQ(calendars->connects, 1);
    // Enabled and connecting at once: the label speaks of refreshing, and the button is disabled
    // for as long as the connection is under way.
    calendars->enabled = true;
    calendars->isConnecting = true;
    view->refresh();
    EXPECT_EQ(view->calendarButton()->text(), "Refresh calendars");
    EXPECT_FALSE(view->calendarButton()->isEnabled());
    calendars->setProblem("Calendar access is unavailable.");
    view->refresh();
    EXPECT_EQ(view->calendarProblem(), "Calendar access is unavailable.");
    EXPECT_EQ(view->calendarButton()->text(), "Retry calendar access");

    // Checking and a recording reservation each disable the whole step. The first is cleared
    // before the second is set, so the last expectation rests on the reservation alone.
    onboarding().setIsChecking(true);
    view->refresh();
    EXPECT_FALSE(view->isEnabled());
    onboarding().setIsChecking(false);
    store->setStartReservation(Uuid::random());
    view->refresh();
    EXPECT_FALSE(view->isEnabled()) << "nothing changes while recording";
}

// A desktop whose calendar service cannot be started.
class UnavailableCalendar : public CalendarSource {
public:
    // Asking for access gives the same restricted answer as reading the state, so no attempt to
    // enable this source can succeed, and it has no calendars or events to offer.
    CalendarProvider provider() const override { return CalendarProvider::apple; }
    CalendarAuthorization authorizationState() override { return CalendarAuthorization::restricted; }
    CalendarAuthorization requestAccess() override { return CalendarAuthorization::restricted; }
    std::vector<CalendarSelection> calendars() override { return {}; }
    std::vector<CalendarEvent> events(Date, Date, const std::set<std::string>&) override { return {}; }
};

TEST_F(OnboardingStepViewsTest, AnUnavailableCalendarSaysWhyNothingConnected) {
    CalendarCoordinator coordinator(folder.path(), std::make_shared<UserDefaults>(folder.path() / "calendar.json"),
                                    std::make_shared<UnavailableCalendar>(), test::withInertAccounts());
    coordinator.enableAppleCalendar();
    // Enabling finishes through the event loop; the problem and the enabled state are read only
    // once connecting() has turned false.
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator.connecting(); }));
    EXPECT_EQ(coordinator.problem(), "Calendar access is unavailable. Install or start the desktop calendar service "
                                     "(evolution-data-server), then choose Retry access.");
    // A failed attempt leaves the calendar switched off instead of enabled with nothing behind it.
    EXPECT_FALSE(coordinator.appleEnabled());
}

// --- Permissions ----------------------------------------------------------------------

TEST_F(OnboardingStepViewsTest, PermissionCardsFollowTheRequirementsAndTheDesktop) {
    makeStore();
    verifyAccess();
    OnboardingPermissionsView view(*store, theme);
    // The cards keep a fixed order of microphone, accessibility, screen. Tests here reach them by
    // index or by front() and back(), so a change of order breaks more than this one.
    ASSERT_EQ(view.rows().size(), 3u);
    EXPECT_EQ(view.rows()[0]->permission(), SetupPermission::microphone);
    EXPECT_EQ(view.rows()[1]->permission(), SetupPermission::accessibility);
    EXPECT_EQ(view.rows()[2]->permission(), SetupPermission::screen);
    EXPECT_EQ(view.rows()[0]->statusText(), "Access verified");
    // A verified card has nothing left to ask for, so its button is hidden.
    EXPECT_FALSE(view.rows()[0]->button()->isVisibleTo(&view));
    EXPECT_EQ(view.rows()[1]->statusText(), "Waiting for your permission");
    EXPECT_EQ(view.rows()[1]->button()->text(), "Continue");
    // The accessible name adds the card's subject, because "Continue" alone would not tell one
    // card's button from another's.
    EXPECT_EQ(view.rows()[1]->button()->accessibleName(), "Continue Accessibility access");

    // "Continue" asks the desktop; the card turns green with the refresh.
    view.rows()[1]->button()->click();
    // The view is refreshed on each try, since its status text follows the store only through
    // refresh().
    ASSERT_TRUE(processEventsUntil([&] {
        view.refresh();
        return view.rows()[1]->statusText() == "Access verified";
    }));
    EXPECT_EQ(permissions->requests, std::vector<SetupPermission>{SetupPermission::accessibility});
    // The status changed on the existing card without a rebuild, which is what lets a caller hold
    // on to a row pointer across refreshes. A change of requirements, as below, does rebuild the
    // cards and ends the life of such pointers.
    EXPECT_EQ(view.cardBuilds(), 1);

    OnboardingConfiguration none = onboarding().configuration();
    // With all four requirements off no card remains, and the count goes from 1 to 2.
    none.requirements = SetupRequirements{false, false, false, false};
    onboarding().update(none);
    view.refresh();
    EXPECT_TRUE(view.rows().empty());
    EXPECT_EQ(view.cardBuilds(), 2);
}

TEST_F(OnboardingStepViewsTest, ABadgeBouncesWhenItsPermissionTurnsVerifiedUnlessMotionIsReduced) {
    makeStore();
    verifyAccess();
    // The two views share one store and differ only in the last argument, which says whether
    // motion is reduced.
    OnboardingPermissionsView moving(*store, theme, false);
    OnboardingPermissionsView still(*store, theme, true);
    EXPECT_FALSE(moving.rows()[1]->badge()->bouncing()) << "no bounce at first display";
    // Setting the answer is not enough: refreshAccess() brings it into the store, and refresh()
    // then lets each view see the change from waiting to verified. That change starts the bounce;
    // the checkmark appears in both views.
    permissions->accessibility = true;
    refreshAccess();
    moving.refresh();
    still.refresh();
    EXPECT_EQ(moving.rows()[1]->badge()->symbol(), "checkmark");
    EXPECT_TRUE(moving.rows()[1]->badge()->bouncing());
    EXPECT_EQ(still.rows()[1]->badge()->symbol(), "checkmark");
    EXPECT_FALSE(still.rows()[1]->badge()->bouncing());
}

TEST_F(OnboardingStepViewsTest, UnverifiedScreenAsksForReviewAndDuringARestoreEveryCardIsChecking) {
    OnboardingConfiguration configuration = freshConfiguration();
    // A guide to resume puts onboarding into its restoring state as soon as the store is made. It
    // lasts until start() has checked access, so the first view is examined before that call.
    configuration.permissionGuideToResume = SetupPermission::screen;
    makeStore(configuration);
    {
        OnboardingPermissionsView view(*store, theme);
        ASSERT_TRUE(onboarding().isRestoringPermissionGuide());
        for (const OnboardingPermissionRow* row : view.rows()) {
            EXPECT_EQ(row->statusText(), "Checking with the desktop\u2026");
        }
        EXPECT_EQ(view.bannerText(), "Checking access after reopening\u2026");
        pictures("onboarding-permissions-restoring", [&](const Theme& look) { return std::make_unique<OnboardingPermissionsView>(*store, look); });
    }
    onboarding().start();
    ASSERT_TRUE(processEventsUntil([&] { return !onboarding().isRestoringPermissionGuide(); }));
    OnboardingPermissionsView view(*store, theme);
    // The banner names the permission recorded here, so this is checked before the text.
    ASSERT_EQ(onboarding().verifiedAfterReopen(), SetupPermission::screen);
    EXPECT_EQ(view.bannerText(), "Mirvak reopened and verified Screen & System Audio Recording access.");
    // Ends what start() began before the fixture takes the store down.
    onboarding().shutDown();
}

TEST_F(OnboardingStepViewsTest, ScreenGrantedButNotVerifiedOffersReview) {
    // The screen permission is granted but listing the windows fails, which separates the two
    // conditions: access is there, while the sources stay unverified.
    permissions->listingFailure = "no windows";
    makeStore();
    verifyAccess(); // the windows cannot be listed
    ASSERT_TRUE(onboarding().access().screenCapture());
    ASSERT_FALSE(onboarding().access().sourcesVerified());
    OnboardingPermissionsView view(*store, theme);
    // The pointer is used again after two refreshes; that works because the requirements stay the
    // same and the cards are updated in place.
    const OnboardingPermissionRow* screen = view.rows().back();
    ASSERT_EQ(screen->permission(), SetupPermission::screen);
    EXPECT_EQ(screen->statusText(), "Recording windows need verification");
    EXPECT_EQ(screen->button()->text(), "Review");
    onboarding().setIsChecking(true);
    view.refresh();
    EXPECT_EQ(screen->statusText(), "Verifying recording windows\u2026");
    EXPECT_FALSE(screen->button()->isEnabled());
    onboarding().setIsChecking(false);
    view.refresh();
    // The reason given by the failed listing is appended to the view's own wording.
    EXPECT_EQ(view.problemText(), "Could not verify screen access: no windows");
    pictures("onboarding-permissions-pending", [&](const Theme& look) { return std::make_unique<OnboardingPermissionsView>(*store, look); });
}

// --- Review ---------------------------------------------------------------------------------

TEST_F(OnboardingStepViewsTest, ReviewReadinessAndReviewPermissions) {
    makeStore();
    verifyAccess();
    OnboardingReviewStepView view(*store, theme);
    // The fixture starts with accessibility denied, which is enough to keep the step from being
    // ready.
    EXPECT_FALSE(view.ready()) << "accessibility is missing";
    EXPECT_EQ(view.readinessTitle(), "Access still needed");
    // Without a tray icon the controls are where the desktop shows them.
    EXPECT_EQ(view.summaryLines(),
              (QStringList{"Desktop meetings + Google Chrome", "Selected microphone + meeting audio",
                           "Start confirmed meetings automatically",
                           "Controls live in the Mirvak window and the launcher icon’s menu"}));
    store->setTrayIconShown(true);
    view.refresh();
    EXPECT_EQ(view.summaryLines().back(), "Controls live in the tray icon’s menu");
    ASSERT_TRUE(view.reviewPermissionsButton()->isVisibleTo(&view));
    pictures("onboarding-review-not-ready", [&](const Theme& look) { return std::make_unique<OnboardingReviewStepView>(*store, look); });

    // Granted in the desktop's settings just before the click: it stays.
    permissions->accessibility = true;
    // The step is set explicitly so that staying on review can be told apart from being sent to
    // permissions.
    onboarding().goTo(OnboardingStep::review);
    // Neither refreshAccess() nor refresh() is called after the grant, so reviewPermissions() has
    // to read access anew and update the view by itself.
    view.reviewPermissions();
    EXPECT_EQ(onboarding().currentStep(), OnboardingStep::review);
    EXPECT_TRUE(view.ready());
    EXPECT_EQ(view.readinessTitle(), "Ready to record");
    EXPECT_EQ(view.readinessMessage(), "Get started enables automatic recording for confirmed meetings.");
    EXPECT_FALSE(view.reviewPermissionsButton()->isVisibleTo(&view));
    pictures("onboarding-review-ready", [&](const Theme& look) { return std::make_unique<OnboardingReviewStepView>(*store, look); });

    // The microphone unplugged: to the permissions step.
    microphones.clear();
    // The list and the default are both emptied, so no microphone is left to record from and the
    // same call now leads to the permissions step.
    defaultMicrophone.reset();
    view.reviewPermissions();
    EXPECT_EQ(onboarding().currentStep(), OnboardingStep::permissions);
}

TEST_F(OnboardingStepViewsTest, TheTestSectionOpensWhenATestStartsAndClosesOnlyByTheUser) {
    makeStore();
    OnboardingReviewStepView view(*store, theme);
    EXPECT_FALSE(view.showingTest());
    store->setIsSetupTest(true);
    view.refresh();
    EXPECT_TRUE(view.showingTest());
    // The user closes the section while the test still runs. The end of the test and the next
    // refresh must not open it again.
    view.testToggle()->click();
    EXPECT_FALSE(view.showingTest());
    store->setIsSetupTest(false);
    view.refresh();
    EXPECT_FALSE(view.showingTest());

    // Another recording disables the section but leaves it as it was.
    view.setShowingTest(true);
    store->setStartReservation(Uuid::random());
    view.refresh();
    EXPECT_FALSE(view.testToggle()->isEnabled());
    EXPECT_TRUE(view.showingTest());
}

// --- The test recording -------------------------------------------------------------------

TEST_F(OnboardingStepViewsTest, LevelRowsOfARunningTest) {
    OnboardingConfiguration configuration = freshConfiguration();
    // Without the microphone the instruction must not ask the user to speak.
    configuration.requirements.includeMicrophone = false;
    makeStore(configuration);
    verifyAccess();
    OnboardingRecordingTestView view(*store);
    EXPECT_EQ(view.instruction().indexOf("speak"), -1);
    view.chooseWindow(permissions->windows.front());
    // Three tracks go in but two rows come out: the picture track has no level to show.
    std::vector<TrackHealth> health = {TrackHealth("meeting_view"), TrackHealth("application_audio"),
                                       TrackHealth("testmic")};
    health[1].audioLevel = 0.1;
    store->setIsSetupTest(true);
    store->setHealth(health);
    view.refresh();
    auto rows = view.levelRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::pair<QString, int>{"Application audio", 500}));
    // The microphone track has reported no level yet, and -1 marks that, as distinct from a silent
    // 0.
    EXPECT_EQ(rows[1], (std::pair<QString, int>{"Microphone", -1}));
    const int builds = view.levelRowBuilds();
    // The bar runs from 0 to 1000. The three levels fit a scale of 5000 per unit: 0.1 gives 500
    // and 0.02 gives 100, while 0.25 would give 1250 and is held at 1000.
    health[1].audioLevel = 0.25;
    health[2].audioLevel = 0.02;
    store->setHealth(health);
    view.refresh();
    rows = view.levelRows();
    EXPECT_EQ(rows[0].second, 1000);
    EXPECT_EQ(rows[1].second, 100);
    EXPECT_EQ(view.levelRowBuilds(), builds) << "a new level only moves the bars";
    EXPECT_TRUE(view.stopButton()->isVisibleTo(&view));
    // This view takes no look, so the scheme reaches it through the application palette that
    // pictures() sets.
    pictures("onboarding-test-running", [&](const Theme&) {
        auto shown = std::make_unique<OnboardingRecordingTestView>(*store);
        shown->chooseWindow(permissions->windows.front());
        return shown;
    });
}

TEST_F(OnboardingStepViewsTest, AWindowThatWentAwayIsClearedWithAProblem) {
    makeStore();
    verifyAccess();
    onboarding().present();
    OnboardingRecordingTestView view(*store);
    EXPECT_EQ(view.windowButton()->accessibleName(), "Choose a test window");
    ASSERT_TRUE(view.windowButton()->isEnabled());
    // A window the desktop does not list. Choosing it is accepted as it stands; its absence comes
    // to light only when the test starts.
    view.chooseWindow({0x500009, "Closed meanwhile", "Meetings App"});
    EXPECT_EQ(view.windowButton()->accessibleName(), "Change test window, Meetings App, Closed meanwhile");
    // A test needs screen and microphone only, not detection's access.
    ASSERT_TRUE(view.recordButton()->isEnabled());
    view.startTest();
    // The window is looked up through the event loop, so the problem appears some time after
    // startTest() returns.
    ASSERT_TRUE(processEventsUntil([&] { return view.windowProblem().has_value(); }));
    EXPECT_EQ(*view.windowProblem(), "That window is no longer available. Choose another window to try again.");
    EXPECT_FALSE(view.testWindow());
    EXPECT_FALSE(store->isRecording());
    // A new choice clears the old problem at once, without a refresh.
    view.chooseWindow(permissions->windows.front());
    EXPECT_FALSE(view.windowProblem());
}

TEST_F(OnboardingStepViewsTest, TheChooserClosesWhenScreenAccessIsLost) {
    makeStore();
    verifyAccess();
    OnboardingRecordingTestView view(*store);
    view.windowButton()->click();
    ASSERT_TRUE(view.showingWindowPicker());
    // Access is withdrawn while the chooser is open; the refresh must close it as well as disable
    // the button that opens it.
    screen = false;
    refreshAccess();
    view.refresh();
    EXPECT_FALSE(view.showingWindowPicker());
    EXPECT_FALSE(view.windowButton()->isEnabled());
    screen = true;
    verifyAccess();
    view.refresh();
    EXPECT_FALSE(view.showingWindowPicker()) << "regaining access does not reopen it";
}

TEST_F(OnboardingStepViewsTest, PlayTestRecordingOpensTheLatestTest) {
    makeStore();
    onboarding().present();
    OnboardingRecordingTestView view(*store);
    EXPECT_FALSE(view.playButton()->isVisibleTo(&view));
    store->setLastSetupTestID(std::string("first"));
    // Two tests in a row, so that the button is shown to open the later one and not the first.
    store->setLastSetupTestID(std::string("second"));
    view.refresh();
    ASSERT_TRUE(view.playButton()->isVisibleTo(&view));
    view.playButton()->click();
    // Playing leaves onboarding and selects the recording in the store, but setup stays
    // unfinished.
    EXPECT_FALSE(onboarding().isPresented());
    EXPECT_EQ(store->selection(), std::optional<std::string>("second"));
    EXPECT_FALSE(onboarding().configuration().completed) << "playing the test does not finish setup";
}

// --- The browser connection -------------------------------------------------------------

TEST_F(OnboardingStepViewsTest, BrowserPanelNamesTheChosenBrowserEverywhere) {
    makeStore();
    OnboardingBrowserStepView view(*store);
    EXPECT_EQ(view.state(), OnboardingStepRules::BrowserState::notConnected);
    EXPECT_EQ(view.connectButton()->text(), "Connect Google Chrome");
    // The index is moved and the signal sent by hand, as setCurrentIndex() alone does not count as
    // a user's choice.
    view.browserPicker()->setCurrentIndex(1);
    emit view.browserPicker()->activated(1);
    EXPECT_EQ(onboarding().configuration().browser, "edge");
    const QStringList texts = view.visibleTexts();
    EXPECT_TRUE(texts.contains("Connect Microsoft Edge"));
    EXPECT_TRUE(texts.contains(
        "Click Connect below. Mirvak will open Microsoft Edge and show a guide alongside it."));
    // filter() keeps each text containing the name, so this finds leftovers of the former browser
    // anywhere in the visible panel, not just in the title.
    EXPECT_EQ(texts.filter("Google Chrome").size(), 0);
    pictures("onboarding-browser-not-connected", [&](const Theme&) {
        auto shown = std::make_unique<OnboardingBrowserStepView>(*store);
        shown->helpToggle()->setExpanded(true);
        return shown;
    });

    store->setStartReservation(Uuid::random());
    view.refresh();
    EXPECT_FALSE(view.isEnabled()) << "a recording disables everything";
    // Released before the connection is tested, so that the recording no longer holds the panel
    // disabled.
    store->setStartReservation(std::nullopt);

    // A default-made connection is enough to count as connected once refreshAccess() has passed it
    // on; the text then names the browser chosen above.
    browserConnection = BrowserConnection{};
    refreshAccess();
    view.refresh();
    EXPECT_EQ(view.state(), OnboardingStepRules::BrowserState::connected);
    EXPECT_FALSE(view.connectButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.visibleTexts().contains(
        "Mirvak can recognize meetings in Microsoft Edge. Choose Continue when you\u2019re ready."));
    pictures("onboarding-browser-connected", [&](const Theme&) { return std::make_unique<OnboardingBrowserStepView>(*store); });
}

} // namespace
} // namespace mirvak
