#include "Mirvak/onboarding-views/OnboardingArtwork.h"
#include "Mirvak/onboarding-views/OnboardingDisclosure.h"
#include "Mirvak/onboarding-views/OnboardingPermissionsView.h"
#include "Mirvak/onboarding-views/OnboardingRecordingTestView.h"
#include "Mirvak/onboarding-views/OnboardingReviewStepView.h"
#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/onboarding-views/OnboardingView.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "Mirvak/recording/WindowPickerView.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "tests/Mirvak/onboarding-views/OnboardingViewsFixture.h"
#include "tests/support/ScopedEnvironment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace mirvak {
namespace {

using test::processEventsUntil;

class OnboardingWindowTest : public test::OnboardingViewsFixture {
protected:
    OnboardingWindowController& makeWindow(bool reduceMotion = true) {
        window = std::make_unique<OnboardingWindowController>(
            *store, true, [this] { ++mainWindowOpenings; }, theme,
            reduceMotion);
        return *window;
    }
    OnboardingView& host() { return window->view(); }

    // The window in its own size on the last step, as a new user sees it.
    OnboardingReviewStepView* showReview() {
        OnboardingConfiguration configuration = freshConfiguration();
        configuration.wizardStep = OnboardingStep::review;
        makeStore(configuration);
        verifyAccess();
        makeWindow();
        window->show();
        host().refresh();
        return host().review();
    }
    // The page's viewport on screen.
    QRect viewportOnScreen() {
        QWidget* viewport = host().scrollArea()->viewport();
        return {viewport->mapToGlobal(QPoint(0, 0)), viewport->size()};
    }
    static QRect onScreen(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }
    bool wholeInView(const QWidget* control) {
        return control->isVisible() && viewportOnScreen().contains(onScreen(control));
    }
    // Whole in view and clear of the viewport's edges by the margin, where
    // the page goes on beyond the control.
    bool clearInView(const QWidget* control) {
        const int margin = OnboardingView::revealMargin;
        const QRect wanted = onScreen(control).adjusted(0, -margin, 0, margin) & onScreen(host().scrollArea()->widget());
        return control->isVisible() && viewportOnScreen().contains(wanted);
    }
    // How far `control`'s bottom lies above the viewport's (negative: below).
    int roomBelow(const QWidget* control) {
        return viewportOnScreen().bottom() - onScreen(control).bottom();
    }
    // Serves the event loop until the layouts and the scrolling a change
    // started are done: a change climbs one enclosing layout per turn, so
    // a control's place read earlier may be a stale one.
    static void settle() {
        for (int turn = 0; turn < 40; ++turn) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    Theme theme;
    std::unique_ptr<OnboardingWindowController> window;
    int mainWindowOpenings = 0;
};

TEST_F(OnboardingWindowTest, TheWindowIsWelcomeToMirvak) {
    makeStore();
    OnboardingWindowController& controller = makeWindow();
    EXPECT_EQ(controller.objectName(), "mirvak.onboarding");
    EXPECT_EQ(controller.windowTitle(), "Welcome to Mirvak");
    EXPECT_EQ(controller.size(), QSize(680, 700));
    EXPECT_EQ(controller.minimumSize(), QSize(680, 640));
    EXPECT_FALSE(controller.testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(OnboardingWindowTest, FooterByStepReadinessBusyAndRecording) {
    // step, ready (everything granted), busy, recording → title, primary,
    // back shown, not now shown, buttons enabled
    struct Row {
        OnboardingStep step;
        bool ready;
        bool busy;
        bool recording;
        const char* title;
        const char* primary;
        bool back;
        bool notNow;
        bool enabled;
    };
    const Row rows[] = {
        {OnboardingStep::welcome, false, false, false, "Be in the meeting. Mirvak the rest.", "Make it yours", false,
         true, true},
        {OnboardingStep::preferences, false, false, false, "Make Mirvak yours", "Continue", true, true, true},
        {OnboardingStep::permissions, true, true, false, "Allow recording access", "Continue", true, true, false},
        {OnboardingStep::review, true, false, false, "You\u2019re nearly ready", "Get started", true, false, true},
        {OnboardingStep::review, false, false, false, "You\u2019re nearly ready", "Finish for now", true, false, true},
        {OnboardingStep::review, true, false, true, "You\u2019re nearly ready", "Get started", true, false, false},
        {OnboardingStep::welcome, false, false, true, "Be in the meeting. Mirvak the rest.", "Make it yours", false,
         true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.title) + " " + row.primary);
        permissions->accessibility = row.ready;
        OnboardingConfiguration configuration = freshConfiguration();
        configuration.wizardStep = row.step;
        makeStore(configuration);
        verifyAccess();
        makeWindow();
        onboarding().setIsChecking(row.busy);
        store->setStartReservation(row.recording ? std::optional(Uuid::random()) : std::nullopt);
        host().refresh();
        EXPECT_EQ(host().titleLabel()->text().toStdString(), row.title);
        EXPECT_EQ(host().primaryButton()->text().toStdString(), row.primary);
        EXPECT_EQ(host().backButton()->isVisibleTo(&host()), row.back);
        EXPECT_EQ(host().notNowButton()->isVisibleTo(&host()), row.notNow);
        for (QPushButton* button : {host().backButton(), host().notNowButton(), host().primaryButton()}) {
            EXPECT_EQ(button->isEnabled(), row.enabled) << button->objectName().toStdString();
        }
        EXPECT_EQ(window->mayClose(), row.enabled);
        store->setStartReservation(std::nullopt);
        onboarding().setIsChecking(false);
        window.reset();
    }
}

// The keys go on to the new step's first control, as after any button
// that moves on; the step's title is told to a screen reader instead.
TEST_F(OnboardingWindowTest, ReturnPressesThePrimaryButtonAndTheNewStepsFirstControlTakesFocus) {
    makeStore();
    OnboardingWindowController& controller = makeWindow();
    onboarding().present();
    ASSERT_TRUE(controller.isVisible());
    QApplication::setActiveWindow(&controller);
    QTest::keyClick(&controller, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return onboarding().currentStep() == OnboardingStep::preferences; }));
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::preferences; }));
    EXPECT_EQ(host().titleLabel()->text(), "Make Mirvak yours");
    EXPECT_FALSE(host().titleLabel()->hasFocus());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->accessibleName(), "Desktop meetings") << focused->metaObject()->className();
    EXPECT_EQ(host().titleLabel()->accessibleName(), "Make Mirvak yours");
    EXPECT_FALSE(host().transitioning()) << "reduce motion changes steps without a transition";
    host().goBack();
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::welcome; }));
}

TEST_F(OnboardingWindowTest, AStepChangeFadesInWithoutReduceMotion) {
    makeStore();
    OnboardingWindowController& controller = makeWindow(false);
    onboarding().present();
    ASSERT_TRUE(controller.isVisible());
    onboarding().advance();
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::preferences; }));
    EXPECT_TRUE(host().transitioning());
    EXPECT_FALSE(host().artwork()->appeared()) << "the new picture starts from its entrance";
    ASSERT_TRUE(processEventsUntil([&] { return !host().transitioning() && host().artwork()->appeared(); }));
}

TEST_F(OnboardingWindowTest, ClosingIsRefusedWhileBusyAndOtherwiseDismissesWithoutTheMainWindow) {
    makeStore();
    OnboardingWindowController& controller = makeWindow();
    onboarding().present();
    ASSERT_TRUE(controller.isVisible());

    onboarding().setIsChecking(true);
    EXPECT_FALSE(controller.close());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(onboarding().isPresented());

    onboarding().setIsChecking(false);
    EXPECT_TRUE(controller.close());
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(onboarding().isPresented());
    EXPECT_EQ(mainWindowOpenings, 0) << "a close by the user opens no main window";
}

TEST_F(OnboardingWindowTest, NotNowAndFinishForNowHandOverToTheMainWindow) {
    makeStore();
    OnboardingWindowController& controller = makeWindow();
    onboarding().present();
    host().skip();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(mainWindowOpenings, 1);
    EXPECT_EQ(onboarding().configuration().introductionDismissed, true);
    EXPECT_FALSE(onboarding().configuration().completed);
    // The next presentation starts at the permissions step.
    onboarding().present();
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::permissions; }));

    // "Finish for now" on review with a permission missing.
    onboarding().goTo(OnboardingStep::review);
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::review; }));
    ASSERT_EQ(host().primaryButton()->text(), "Finish for now");
    host().proceed();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(mainWindowOpenings, 2);
    EXPECT_FALSE(onboarding().configuration().completed);
}

TEST_F(OnboardingWindowTest, GetStartedFinishesSetupAndOpensTheMainWindow) {
    permissions->accessibility = true;
    OnboardingConfiguration configuration = freshConfiguration();
    configuration.wizardStep = OnboardingStep::review;
    makeStore(configuration);
    OnboardingWindowController& controller = makeWindow();
    onboarding().present();
    verifyAccess();
    host().refresh();
    ASSERT_EQ(host().primaryButton()->text(), "Get started");
    host().proceed();
    ASSERT_TRUE(processEventsUntil([&] { return onboarding().configuration().completed; }));
    ASSERT_TRUE(processEventsUntil([&] { return !controller.isVisible(); }));
    EXPECT_GE(mainWindowOpenings, 1);
}

// "Play Test Recording" makes way for the test's review; leaving that
// review brings setup back on the step the user left, once.
TEST_F(OnboardingWindowTest, LeavingTheTestsReviewBringsSetupBackWhereTheUserLeft) {
    OnboardingConfiguration configuration = freshConfiguration();
    configuration.wizardStep = OnboardingStep::review;
    makeStore(configuration);
    OnboardingWindowController& controller = makeWindow();
    onboarding().present();
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::review; }));
    store->setLastSetupTestID(std::string("setup-test-meeting"));
    host().refresh();
    QPushButton* play = nullptr;
    for (QPushButton* button : host().findChildren<QPushButton*>()) {
        if (button->text() == "Play Test Recording") {
            play = button;
        }
    }
    ASSERT_TRUE(play);
    play->click();
    EXPECT_FALSE(onboarding().isPresented());
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(store->selection(), "setup-test-meeting");
    EXPECT_EQ(mainWindowOpenings, 1);

    // Still in the review: setup stays away.
    store->setPlaybackRequest(PlaybackRequest::make("setup-test-meeting", "microphone", 2));
    QApplication::processEvents();
    EXPECT_FALSE(onboarding().isPresented());

    // The review closes: setup is back on its review step.
    // Back to the archive, which dismisses setup as it goes.
    store->showArchive();
    ASSERT_TRUE(processEventsUntil([&] { return controller.isVisible(); }));
    EXPECT_TRUE(onboarding().isPresented());
    ASSERT_TRUE(processEventsUntil([&] { return host().shownStep() == OnboardingStep::review; }));
    EXPECT_EQ(onboarding().currentStep(), OnboardingStep::review);

    // Only once: dismissed again, opening and leaving the meeting from the
    // archive leaves setup alone.
    onboarding().dismiss();
    store->select(std::string("setup-test-meeting"));
    store->showArchive();
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
    }
    EXPECT_FALSE(onboarding().isPresented());
}

// In the window's own size the last step scrolls once the test section is
// open. Each control of the test comes whole into view as it appears, clear
// of the footer, with no scrolling by the user: Record when the section
// opens and again when the chosen window's names make its button taller,
// Stop when the test starts and again when the recorder's tracks add their
// level rows above it, Play with its caption when the test has finished.
TEST_F(OnboardingWindowTest, TheTestsControlsComeIntoViewAsTheyAppear) {
    OnboardingReviewStepView* review = showReview();
    ASSERT_TRUE(review);
    ASSERT_EQ(window->size(), QSize(680, 700));
    OnboardingRecordingTestView* test = review->testView();
    QScrollArea* scroll = host().scrollArea();

    review->testToggle()->click();
    ASSERT_TRUE(review->showingTest());
    settle();
    EXPECT_TRUE(clearInView(test->recordButton())) << "section opened: " << roomBelow(test->recordButton());

    test->chooseWindow(WindowChoice{0x400001, "Weekly sync", "Meetings App"});
    settle();
    EXPECT_TRUE(clearInView(test->recordButton())) << "window chosen: " << roomBelow(test->recordButton());
    EXPECT_TRUE(test->recordButton()->isEnabled());
    savePicture(*window, "onboarding-test-window-chosen.png");

    store->setIsSetupTest(true);
    settle();
    EXPECT_TRUE(clearInView(test->stopButton())) << "test started: " << roomBelow(test->stopButton());
    store->setHealth({TrackHealth("meeting_view"), TrackHealth("application_audio"), TrackHealth("testmic")});
    settle();
    ASSERT_EQ(test->levelRows().size(), 2u);
    EXPECT_TRUE(clearInView(test->stopButton())) << "level rows shown: " << roomBelow(test->stopButton());
    savePicture(*window, "onboarding-test-running.png");

    store->setIsSetupTest(false);
    store->setLastSetupTestID(std::string("setup-test"));
    settle();
    EXPECT_TRUE(clearInView(test->playButton())) << "test finished: " << roomBelow(test->playButton());
    EXPECT_TRUE(clearInView(test->playButton()->parentWidget()))
        << "with the caption below it: " << roomBelow(test->playButton()->parentWidget());
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height()) << "the page scrolls: the case is real";
    savePicture(*window, "onboarding-test-play-in-view.png");
}

// A test the capture worker (tests/helpers/fake-capture-worker) refuses
// before it records, in the shown window. Too little free space: the panel
// says so under the window row, where a window's problem shows, access
// stays verified and the test is offered again. A refusal that may mean
// lost access: the review's own problem line says why (the panel does not
// repeat it) and access is needed again. Either way no test is left to
// play and the title field holds what the user typed. Columns: name; the
// worker's error; the panel's problem ("" none); the review's problem;
// the readiness title; whether Record is offered again.
TEST_F(OnboardingWindowTest, ATestTheWorkerRefusesSaysWhy) {
    const struct Row {
        const char* name;
        const char* error;
        const char* panelProblem;
        const char* reviewProblem;
        const char* readiness;
        bool recordAgain;
    } rows[] = {
        {"freeSpace", "At least 1 GB free is required to start.", "At least 1 GB free is required to start.", "",
         "Ready to record", true},
        {"windowGone", "Selected window no longer exists. Refresh the window list.", "",
         "Selected window no longer exists. Refresh the window list.", "Access still needed", false},
    };
    // Every permission granted: setup is ready to record before the test.
    permissions->accessibility = true;
    test::ScopedEnvironment variables;
    adjustEnvironment = [](RecorderEnvironment& environment) {
        environment.workerExecutable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker";
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        variables.set("MIRVAK_FAKE_WORKER", std::string("error=") + row.error + ",exit=0");
        OnboardingReviewStepView* review = showReview();
        ASSERT_TRUE(review);
        onboarding().present();
        ASSERT_EQ(review->readinessTitle(), "Ready to record");
        store->setTitle("Budget review");
        review->setShowingTest(true);
        OnboardingRecordingTestView* test = review->testView();
        test->chooseWindow(permissions->windows.front());
        ASSERT_TRUE(test->recordButton()->isEnabled());
        test->recordButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return store->setupTestRefusal().has_value() && !store->isRecording(); }));
        settle();

        EXPECT_FALSE(store->problem()) << "told here, not again in an alert";
        EXPECT_EQ(test->problem().value_or(QString()).toStdString(), row.panelProblem);
        EXPECT_EQ(review->problemText().toStdString(), row.reviewProblem);
        EXPECT_EQ(review->readinessTitle().toStdString(), row.readiness);
        EXPECT_FALSE(test->playButton()->isVisibleTo(test));
        EXPECT_TRUE(test->recordButton()->isVisibleTo(test));
        EXPECT_EQ(test->recordButton()->isEnabled(), row.recordAgain);
        EXPECT_EQ(store->title(), "Budget review");
        savePicture(*window, std::string("onboarding-test-refused-") + row.name + ".png");

        window.reset();
        store.reset();
    }
}

// Every access recording needs is granted, only the one meeting detection
// needs is not: the last step says that this is what it costs and how to
// finish, and its ten-second test records meanwhile (the capture worker of
// tests/helpers/fake-capture-worker commits a segment).
TEST_F(OnboardingWindowTest, WithOnlyAccessibilityMissingTheStepNamesDetectionWhileTheTestRecords) {
    const std::string message = "Detecting meetings needs Accessibility access. Allow it, or turn off Desktop "
                                "meetings and Browser meetings, to finish setup; the 10-second test works without it.";
    test::ScopedEnvironment variables;
    variables.set("MIRVAK_FAKE_WORKER", "started,segment");
    adjustEnvironment = [](RecorderEnvironment& environment) {
        environment.workerExecutable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker";
    };
    ASSERT_FALSE(permissions->accessibility);
    OnboardingReviewStepView* review = showReview();
    ASSERT_TRUE(review);
    onboarding().present();
    settle();
    EXPECT_EQ(review->readinessTitle().toStdString(), "Access still needed");
    EXPECT_EQ(review->readinessMessage().toStdString(), message);
    EXPECT_EQ(host().primaryButton()->text().toStdString(), "Finish for now");
    savePicture(*window, "onboarding-only-accessibility-missing.png");

    review->setShowingTest(true);
    OnboardingRecordingTestView* test = review->testView();
    test->chooseWindow(permissions->windows.front());
    ASSERT_TRUE(test->recordButton()->isEnabled());
    test->recordButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return store->isSetupTest() && store->isRecording(); }));
    settle();
    EXPECT_EQ(review->readinessMessage().toStdString(), message) << "the test records: recording is not off";
    savePicture(*window, "onboarding-only-accessibility-missing-testing.png");
    test->stopButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !store->isRecording(); }));
}

// The window chooser of the ten-second test sends the user back to the
// test's own Record button, and its search field's clear button has a name
// a screen reader announces; it empties the search it clears.
TEST_F(OnboardingWindowTest, TheTestsWindowChooserPointsToRecordAndNamesItsClearButton) {
    OnboardingReviewStepView* review = showReview();
    ASSERT_TRUE(review);
    onboarding().present();
    review->setShowingTest(true);
    OnboardingRecordingTestView* test = review->testView();
    settle();
    test->windowButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return test->windowPicker() && test->windowPicker()->isVisible(); }));
    QDialog* chooser = test->windowPicker();
    auto* subtitle = chooser->findChild<QLabel*>("window-picker-subtitle");
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->text().toStdString(),
              "Select a window for your 10-second test, then start it with \u201CRecord 10-second Test\u201D.");
    EXPECT_NE(test->recordButton()->text().toStdString().find("Record 10-second Test"), std::string::npos)
        << "the button the subtitle names";

    auto* search = chooser->findChild<QLineEdit*>("window-picker-search");
    ASSERT_TRUE(search);
    QTest::keyClicks(search, "Weekly");
    QToolButton* clear = nullptr;
    for (QToolButton* button : search->findChildren<QToolButton*>()) {
        if (button->isVisible()) {
            clear = button;
        }
    }
    ASSERT_TRUE(clear) << "the clear button shows once there is text";
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(clear);
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->text(QAccessible::Name).toStdString(), "Clear Search");
    savePicture(*chooser, "onboarding-window-chooser-search.png");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    auto* picker = qobject_cast<WindowPickerView*>(chooser);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->model().search(), "") << "the list shows every window again";
    chooser->reject();
}

// Brought into view, a control ends clear of the viewport's edges wherever
// the page had it: below, half under the footer, whole but touching the
// edge, or half scrolled off the top; one already clear stays where it is.
TEST_F(OnboardingWindowTest, AControlIsBroughtClearOfTheViewportsEdges) {
    OnboardingReviewStepView* review = showReview();
    ASSERT_TRUE(review);
    review->setShowingTest(true);
    store->setLastSetupTestID(std::string("setup-test"));
    settle();
    QScrollArea* scroll = host().scrollArea();
    QScrollBar* bar = scroll->verticalScrollBar();
    QWidget* page = scroll->widget();
    QPushButton* play = review->testView()->playButton();
    QWidget* artwork = host().artwork();
    const int viewportHeight = scroll->viewport()->height();
    const int playTop = play->mapTo(page, QPoint(0, 0)).y();
    const int playBottom = playTop + play->height();
    const int artworkTop = artwork->mapTo(page, QPoint(0, 0)).y();
    ASSERT_GE(playTop, viewportHeight) << "at the top the play button lies below the viewport";
    ASSERT_GT(bar->maximum(), artworkTop + artwork->height() / 2);

    const struct {
        const char* name;
        QWidget* control;
        int scrolledTo;
        bool moves;
    } rows[] = {
        {"wholly below the viewport", play, 0, true},
        {"half under the viewport's edge", play, playTop + play->height() / 2 - viewportHeight, true},
        {"whole but touching the edge", play, playBottom - viewportHeight, true},
        {"half scrolled off the top", artwork, artworkTop + artwork->height() / 2, true},
        {"already clear of the edges", play, playBottom + 2 * OnboardingView::revealMargin - viewportHeight, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bar->setValue(row.scrolledTo);
        settle();
        ASSERT_EQ(bar->value(), row.scrolledTo);
        EXPECT_EQ(clearInView(row.control), !row.moves);
        host().bringIntoView(row.control);
        settle();
        EXPECT_TRUE(clearInView(row.control)) << roomBelow(row.control);
        EXPECT_EQ(bar->value() != row.scrolledTo, row.moves);
    }
}

// A screen reader is told where a test control really shows: the visible
// part of one the page has scrolled half under the footer, nothing (and
// off screen) for one scrolled wholly out of view, never the place of the
// footer's Back. Name and Press are still the button's.
TEST_F(OnboardingWindowTest, AClippedTestControlIsReportedWhereItShows) {
    OnboardingReviewStepView* review = showReview();
    ASSERT_TRUE(review);
    review->setShowingTest(true);
    store->setLastSetupTestID(std::string("setup-test"));
    QPushButton* play = review->testView()->playButton();
    QScrollArea* scroll = host().scrollArea();
    settle();
    scroll->ensureWidgetVisible(play, 0, 0);
    settle();
    ASSERT_TRUE(wholeInView(play));
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(play);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->role(), QAccessible::Button);
    EXPECT_EQ(described->text(QAccessible::Name), "Play Test Recording");
    EXPECT_EQ(described->rect(), onScreen(play)) << "whole in view: its whole rectangle";
    EXPECT_FALSE(described->state().offscreen);

    const int playTop = play->mapTo(scroll->widget(), QPoint(0, 0)).y();
    const int viewportHeight = scroll->viewport()->height();
    const QRect back = onScreen(host().backButton());
    ASSERT_TRUE(host().backButton()->isVisible());
    const struct {
        const char* name;
        int scrolledTo;
        int shownHeight;
    } rows[] = {
        {"half under the viewport's edge", playTop + play->height() / 2 - viewportHeight,
         play->height() - play->height() / 2},
        {"wholly below the viewport", 0, 0},
    };
    ASSERT_GE(playTop, viewportHeight) << "at the top the play button lies below the viewport";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        scroll->verticalScrollBar()->setValue(row.scrolledTo);
        settle();
        ASSERT_EQ(scroll->verticalScrollBar()->value(), row.scrolledTo);
        const QRect reported = described->rect();
        EXPECT_EQ(reported.height(), row.shownHeight);
        EXPECT_EQ(reported, onScreen(play) & viewportOnScreen());
        EXPECT_FALSE(reported.intersects(back)) << "reported on top of the footer's Back";
        EXPECT_EQ(described->state().offscreen, row.shownHeight == 0);
    }

    // Press presses it wherever it is: the test's review opens.
    QAccessibleActionInterface* actions = described->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(processEventsUntil([&] { return store->selection() == "setup-test"; }));
}

// The review's picture and the summary line beside it show where this
// desktop keeps the controls, and follow a tray that comes or goes.
TEST_F(OnboardingWindowTest, TheReviewPicturesTheControlsThisDesktopOffers) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        OnboardingReviewStepView* review = showReview();
        ASSERT_TRUE(review);
        store->setTrayIconShown(tray);
        QApplication::processEvents();
        const OnboardingStepRules::ControlsPicture picture = OnboardingStepRules::controlsPicture(tray);
        EXPECT_EQ(host().artwork()->trayIconShown(), tray);
        EXPECT_EQ(review->summarySymbols().back(), picture.lineSymbol);
        EXPECT_EQ(review->summaryLines().back().toStdString(), OnboardingStepRules::controlsLine(tray));
        savePicture(*window, std::string("onboarding-review-") + (tray ? "tray" : "no-tray") + ".png");

        // The tray goes away (or comes) while setup shows.
        store->setTrayIconShown(!tray);
        QApplication::processEvents();
        EXPECT_EQ(host().artwork()->trayIconShown(), !tray);
        EXPECT_EQ(review->summarySymbols().back(), OnboardingStepRules::controlsPicture(!tray).lineSymbol);
        window.reset();
    }
}

TEST_F(OnboardingWindowTest, ReopenRestoresAMinimisedWindowOrOpensTheMainWindow) {
    makeStore();
    OnboardingWindowController& controller = makeWindow();
    controller.setAllowsPresentation(false);
    onboarding().present();
    controller.showMinimized();
    controller.reopen();
    EXPECT_TRUE(controller.allowsPresentation());
    EXPECT_FALSE(controller.isMinimized());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(mainWindowOpenings, 0);

    // Not presented and not yet dismissed: setup comes back.
    controller.close();
    controller.reopen();
    EXPECT_TRUE(onboarding().isPresented());
    EXPECT_TRUE(controller.isVisible());

    // After completion the main window opens instead.
    controller.close();
    OnboardingConfiguration completed = onboarding().configuration();
    completed.completed = true;
    onboarding().setConfiguration(completed);
    const int before = mainWindowOpenings;
    controller.reopen();
    EXPECT_FALSE(onboarding().isPresented());
    EXPECT_EQ(mainWindowOpenings, before + 1);
}

TEST_F(OnboardingWindowTest, APresentationWaitsUntilTheLaunchAllowsIt) {
    makeStore();
    store->setAllowsSetupPresentation(false);
    window = std::make_unique<OnboardingWindowController>(
        *store, false, [this] { ++mainWindowOpenings; }, theme,
        true);
    onboarding().present();
    EXPECT_FALSE(window->isVisible());
    window->setAllowsPresentation(true);
    onboarding().present();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OnboardingWindowTest, ACoordinatorTickThatChangesNothingBuildsNothing) {
    makeStore(freshConfiguration());
    makeWindow();
    onboarding().goTo(OnboardingStep::permissions);
    host().refresh();
    verifyAccess();
    OnboardingPermissionsView* step = host().permissions();
    ASSERT_NE(step, nullptr);
    const int pages = host().pageBuilds();
    const int cards = step->cardBuilds();
    for (int tick = 0; tick < 5; ++tick) {
        refreshAccess();
    }
    EXPECT_EQ(host().pageBuilds(), pages);
    EXPECT_EQ(step->cardBuilds(), cards) << "cards are made again only when the required permissions change";
}

TEST_F(OnboardingWindowTest, EveryStepLightAndDark) {
    const struct {
        const char* name;
        Theme theme;
    } looks[] = {
        {"light-default", Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}},
        {"dark-default", Theme{Theme::Selection::defaultTheme, Theme::Scheme::dark, false}},
        {"light-forest", Theme{Theme::Selection::forest, Theme::Scheme::light, false}},
        {"dark-forest", Theme{Theme::Selection::forest, Theme::Scheme::dark, false}},
    };
    for (const auto& look : looks) {
        for (const OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::preferences,
                                          OnboardingStep::permissions, OnboardingStep::review}) {
            SCOPED_TRACE(look.name);
            OnboardingConfiguration configuration = freshConfiguration();
            configuration.wizardStep = step;
            permissions->accessibility = false;
            makeStore(configuration);
            verifyAccess();
            theme = look.theme;
            // The window shows the theme the application's palette does.
            QApplication::setPalette(look.theme.windowPalette());
            makeWindow();
            window->show();
            host().refresh();
            savePicture(*window, std::string("onboarding-step-") + look.name + "-" +
                                     std::to_string(static_cast<int>(step)) + ".png");
            window.reset();
        }
    }
    QApplication::setPalette(Theme{}.windowPalette());
}

} // namespace
} // namespace mirvak
