// The setup window of a new user on the test X server, on a desktop
// without a tray: every control of every step lies whole on screen (the
// page scrolled to it where it scrolls) with nothing over it, so that a
// click on what the user sees presses that control; the ten-second test's
// review makes way for setup again however it goes away; and closing the
// last window leaves no application running out of reach. The ten-second
// test's controls come into view by themselves as they appear. A desktop
// that turns dark mid-setup leaves the page as the user had it, in the new
// colours. Every Tab stop of every step shows the keyboard's focus in both
// schemes, and the focus goes where a keyboard user looks for it after
// Continue, Connect System Calendar and Get started.
#include "Mirvak/ui/Announcement.h"
#include "Mirvak/onboarding-views/OnboardingArtwork.h"
#include "Mirvak/onboarding-views/OnboardingDisclosure.h"
#include "Mirvak/onboarding-views/OnboardingRecordingTestView.h"
#include "Mirvak/onboarding-views/OnboardingReviewStepView.h"
#include "Mirvak/onboarding-views/OnboardingStepRules.h"
#include "Mirvak/onboarding-views/OnboardingView.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/calendar/CalendarCoordinator.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "Mirvak/ui/TextStyle.h"
#include "tests/Mirvak/shell/window/LibraryWindowFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/app/AppearancePortal.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/KeyboardFocus.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/TestArtifacts.h"
#include "tests/support/qt/PrivateBus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

class SetupWindowControlsTest : public LibraryWindowFixture {
protected:
    // The application on a fresh home, setup not yet begun, with or
    // without a tray to show its icon.
    void start(bool trayAvailable) {
        defaults = std::make_shared<UserDefaults>(defaultsFile);
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        options.trayAvailable = trayAvailable;
        ASSERT_NO_FATAL_FAILURE(launchIntoSetup(std::move(options)));
        ASSERT_TRUE(serveUntil([&] { return setup->view().shownStep() == OnboardingStep::welcome; }));
    }

    // The application of `options` launched, until its setup window shows.
    void launchIntoSetup(MirvakApp::Options options) {
        app = std::make_unique<MirvakApp>(std::move(options));
        QObject::connect(&app->delegate(), &AppDelegate::terminationApproved, [this] { quitApproved = true; });
        app->launch();
        ASSERT_TRUE(serveUntil([&] {
            OnboardingWindowController* shown = app->delegate().onboardingWindow();
            return app->startup().store() && shown && shown->isVisible();
        }));
        store = app->startup().store();
        setup = app->delegate().onboardingWindow();
        setup->move(0, 0);
    }

    // A scripted desktop that grants every access and lists one meeting
    // window, so that setup's test can choose it.
    static void grantEverything(ScriptedSetupPermissions& permissions) {
        permissions.accessibility = true;
        permissions.windows = {{0x400001, "Weekly sync", "Meetings App"}};
        permissions.desktop = [] {
            DesktopAccess desktop;
            desktop.screenCapture = true;
            desktop.soundServer = true;
            desktop.microphones = {{"testmic", "Test Microphone"}};
            desktop.defaultMicrophoneID = "testmic";
            return desktop;
        };
    }

    // The recorder with `permissions` as setup's, recording through the
    // scripted capture worker (tests/helpers/fake-capture-worker).
    std::function<std::unique_ptr<RecorderStore>(const std::filesystem::path&)> storeGranting(
        std::shared_ptr<ScriptedSetupPermissions> permissions) {
        return [this, permissions](const std::filesystem::path& root) {
            RecorderEnvironment environment;
            environment.makeCloudUploads = memoryCloudBackup();
            environment.defaults = defaults;
            environment.applicationSupportRoot = folder.path() / "support";
            environment.captureAccessCheck = [] { return true; };
            environment.microphoneAuthorized = [] { return true; };
            environment.workerExecutable = std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / "fake-capture-worker";
            auto onboarding = std::make_shared<OnboardingCoordinator>(
                permissions, OnboardingConfiguration{}, false, [](const OnboardingConfiguration&) {},
                [](const std::string&) { return std::optional<BrowserConnection>(); });
            return std::make_unique<RecorderStore>(Archive(root), environment, onboarding, loginItem);
        };
    }

    OnboardingView& host() const { return setup->view(); }

    // On the last step, once the access is checked (and the primary button
    // reads `primary`, where given): "Try a 10-second recording" opened by
    // a click and the first of `permissions`' windows chosen for it.
    void openTheTest(const ScriptedSetupPermissions& permissions, OnboardingReviewStepView*& review,
                     OnboardingRecordingTestView*& test, const QString& primary = {}) {
        bool checked = false;
        store->onboarding().checkAccess(true, [&] { checked = true; });
        ASSERT_TRUE(serveUntil(
            [&] { return checked && (primary.isEmpty() || host().primaryButton()->text() == primary); }));
        review = host().review();
        ASSERT_TRUE(review);
        ASSERT_TRUE(clickOn(review->testToggle()));
        ASSERT_TRUE(serveUntil([&] { return review->showingTest(); }));
        test = review->testView();
        test->chooseWindow(permissions.windows.front());
    }

    // The application on a fresh home in `scheme`, setup at its welcome.
    void startIn(Theme::Scheme scheme) {
        defaults = std::make_shared<UserDefaults>(defaultsFile);
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        options.trayAvailable = false;
        options.scheme = scheme;
        ASSERT_NO_FATAL_FAILURE(launchIntoSetup(std::move(options)));
        ASSERT_TRUE(serveUntil([&] { return host().shownStep() == OnboardingStep::welcome; }));
        setup->activateWindow();
        ASSERT_TRUE(serveUntil([&] { return setup->isActiveWindow(); }));
    }

    // Every step of setup in `scheme`, Tabbed through from its heading.
    void expectEveryTabStopShowsTheFocus(Theme::Scheme scheme) {
        const std::string schemeName = scheme == Theme::Scheme::dark ? "dark" : "light";
        ASSERT_NO_FATAL_FAILURE(startIn(scheme));
        for (const auto& [step, name] : {std::pair{OnboardingStep::welcome, "welcome"},
                                         std::pair{OnboardingStep::preferences, "preferences"},
                                         std::pair{OnboardingStep::permissions, "permissions"},
                                         std::pair{OnboardingStep::review, "review"}}) {
            SCOPED_TRACE(name);
            if (step != OnboardingStep::welcome) {
                ASSERT_NO_FATAL_FAILURE(showStep(step));
            }
            QWidget* title = host().findChild<QWidget*>("onboarding-title");
            ASSERT_NE(title, nullptr);
            focusFromKeyboard(title);
            int stops = 0;
            const std::vector<std::string> unseen = unseenStops(setup, &stops);
            EXPECT_TRUE(unseen.empty()) << name << ":" << listedLines(unseen);
            EXPECT_GE(stops, 2) << name;
            const FocusChange primary = focusChangeOf(host().primaryButton());
            EXPECT_TRUE(primary.seen()) << host().primaryButton()->text().toStdString() << ": " << primary;
            screenshot("setup-focus-" + std::string(name) + "-" + schemeName + ".png");
        }
    }

    // The first Tab stop of the step's own content, after its heading.
    QWidget* firstControlOfPage() const {
        QWidget* title = host().findChild<QWidget*>("onboarding-title");
        for (QWidget* control = title ? title->nextInFocusChain() : nullptr; control && control != title;
             control = control->nextInFocusChain()) {
            if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) &&
                !control->focusProxy() && setup->isAncestorOf(control)) {
                return control;
            }
        }
        return nullptr;
    }

    void showStep(OnboardingStep step) {
        store->onboarding().goTo(step);
        ASSERT_TRUE(serveUntil([&] { return host().shownStep() == step && !host().transitioning(); }));
    }

    // The review step with the test section open, a window chosen and a
    // finished test to play.
    void showFinishedTest(const std::string& meetingID) {
        ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::review));
        OnboardingReviewStepView* review = host().review();
        ASSERT_TRUE(review);
        review->setShowingTest(true);
        review->testView()->chooseWindow(WindowChoice{4242, "Quarterly budget review", "Firefox"});
        store->setLastSetupTestID(meetingID);
        host().refresh();
        ASSERT_TRUE(serveUntil([&] {
            QPushButton* play = review->testView()->playButton();
            return play->isVisible() && play->width() > 0;
        }));
    }

    // Every button the user can see in the setup window, scrolled to in
    // turn: its rectangle lies whole in the window with nothing over it
    // (each corner and the middle, two pixels in, hits the button itself or
    // what it holds).
    void expectEveryButtonWholeAndUncovered(const std::string& where) {
        SCOPED_TRACE(where);
        QScrollArea* scroll = host().scrollArea();
        std::vector<QAbstractButton*> buttons;
        for (QAbstractButton* button : setup->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->width() > 0 && button->height() > 0) {
                buttons.push_back(button);
            }
        }
        ASSERT_FALSE(buttons.empty());
        // The page holds all it shows: nothing lies beyond its end, clipped
        // where no scrolling reaches.
        QWidget* page = scroll->widget();
        for (QWidget* shown : page->findChildren<QWidget*>()) {
            if (!shown->isVisible() || shown->isWindow() || shown->height() == 0) {
                continue;
            }
            const QRect inPage(shown->mapTo(page, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(page->rect().contains(inPage))
                << shown->metaObject()->className() << " " << shown->objectName().toStdString() << " at "
                << inPage.y() << "+" << inPage.height() << " in a page of " << page->height();
        }
        for (QAbstractButton* button : buttons) {
            const std::string name = (button->text().isEmpty() ? button->accessibleName() : button->text()).toStdString();
            SCOPED_TRACE(name);
            if (scroll->isAncestorOf(button)) {
                scroll->ensureWidgetVisible(button, 0, 0);
            }
            QApplication::processEvents();
            const QRect inner = button->rect().adjusted(2, 2, -3, -3);
            for (const QPoint point : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight(),
                                       inner.center()}) {
                QWidget* hit = setup->childAt(setup->mapFromGlobal(button->mapToGlobal(point)));
                EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
                    << "at " << point.x() << "," << point.y() << " of " << button->width() << "x" << button->height()
                    << " lies " << (hit ? hit->metaObject()->className() : "nothing") << " "
                    << (hit ? hit->objectName().toStdString() : std::string());
            }
        }
        screenshot("setup-controls-" + where + ".png");
    }

    // Closes a window as its close button does: the window manager asks
    // the window to close.
    static bool closeAsTheUserDoes(QWidget* window) { return closeThroughWindowManager(window); }

    OnboardingWindowController* setup = nullptr;
    bool quitApproved = false;
};

TEST_F(SetupWindowControlsTest, EveryControlOfEveryStepLiesWholeAndUncovered) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    expectEveryButtonWholeAndUncovered("welcome");
    for (const auto& [step, name] : {std::pair{OnboardingStep::preferences, "preferences"},
                                     std::pair{OnboardingStep::permissions, "permissions"},
                                     std::pair{OnboardingStep::review, "review"}}) {
        ASSERT_NO_FATAL_FAILURE(showStep(step));
        expectEveryButtonWholeAndUncovered(name);
    }
    ASSERT_NO_FATAL_FAILURE(showFinishedTest("setup-test"));
    expectEveryButtonWholeAndUncovered("review-test-done");

    // Pressed where it shows, "Play Test Recording" plays the test (setup
    // makes way for its review); the footer's Back is not pressed.
    QPushButton* play = host().review()->testView()->playButton();
    host().scrollArea()->ensureWidgetVisible(play, 0, 0);
    QApplication::processEvents();
    ASSERT_TRUE(clickOn(play));
    ASSERT_TRUE(serveUntil([&] { return !store->onboarding().isPresented(); }));
    EXPECT_EQ(store->selection(), "setup-test");
    EXPECT_EQ(store->onboarding().currentStep(), OnboardingStep::review);
}

// In the window's own size on a desktop without a tray, the user opens
// "Try a 10-second recording", chooses a window and finishes a test, and
// scrolls nowhere: Record and then Play each come whole into the page's
// viewport as they appear, clear of the footer, and a click where Play
// shows plays the test.
// Tab from each step's heading round to it again, in the light and the
// dark scheme: every stop shows the focus, the heading and the primary
// button on the accent among them.
TEST_F(SetupWindowControlsTest, EveryTabStopOfEveryStepShowsTheFocusInTheLightScheme) {
    ASSERT_NO_FATAL_FAILURE(expectEveryTabStopShowsTheFocus(Theme::Scheme::light));
}

TEST_F(SetupWindowControlsTest, EveryTabStopOfEveryStepShowsTheFocusInTheDarkScheme) {
    ASSERT_NO_FATAL_FAILURE(expectEveryTabStopShowsTheFocus(Theme::Scheme::dark));
}

// Pressed from the keyboard, each step's primary button opens the next
// step with the focus on that step's first control, shown, not on its
// heading nor nowhere.
TEST_F(SetupWindowControlsTest, ContinueFromTheKeyboardLandsOnTheNextStepsFirstControl) {
    ASSERT_NO_FATAL_FAILURE(startIn(Theme::Scheme::light));
    // from, to
    const std::vector<std::pair<OnboardingStep, OnboardingStep>> steps = {
        {OnboardingStep::welcome, OnboardingStep::preferences},
        {OnboardingStep::preferences, OnboardingStep::permissions},
        {OnboardingStep::permissions, OnboardingStep::review},
    };
    for (const auto& [from, to] : steps) {
        SCOPED_TRACE(OnboardingStepRules::title(to));
        ASSERT_TRUE(serveUntil([&] { return host().shownStep() == from && host().primaryButton()->isEnabled(); }));
        QPushButton* primary = host().primaryButton();
        focusFromKeyboard(primary);
        pressKey(primary, Qt::Key_Space);
        ASSERT_TRUE(serveUntil([&] { return host().shownStep() == to && !host().transitioning(); }));
        QWidget* first = firstControlOfPage();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(serveUntil([&] { return QApplication::focusWidget() == first; }, std::chrono::seconds(10)))
            << "the focus is on " << describedControl(QApplication::focusWidget()) << ", not on "
            << describedControl(first);
        EXPECT_TRUE(setup->testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus was moved without its ring";
    }
}

// Connect System Calendar keeps the focus on its button however the
// connection goes, all the while: it does not pass through the audio
// section (where a screen reader would read the microphone's picker out),
// and the outcome shown below the button is told.
TEST_F(SetupWindowControlsTest, ConnectingTheCalendarKeepsTheFocusOnItsButton) {
    ASSERT_NO_FATAL_FAILURE(startIn(Theme::Scheme::light));
    ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::preferences));
    auto* connect = shownWidget<QPushButton>("onboarding-calendar");
    ASSERT_NE(connect, nullptr);
    host().scrollArea()->ensureWidgetVisible(connect);
    focusFromKeyboard(connect);
    std::vector<std::string> passedThrough;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (now != connect) {
                passedThrough.push_back(describedControl(now));
            }
        });
    pressKey(connect, Qt::Key_Space);
    ASSERT_TRUE(serveUntil([&] { return !store->calendars().connecting() && connect->isEnabled(); }));
    for (int turn = 0; turn < 5; ++turn) {
        QApplication::processEvents();
    }
    QObject::disconnect(watch);
    EXPECT_EQ(QApplication::focusWidget(), connect) << describedControl(QApplication::focusWidget());
    EXPECT_TRUE(passedThrough.empty()) << "the focus passed through" << listedLines(passedThrough);
    // The outcome, a problem or the connected calendars, is told as shown.
    const bool failed = store->calendars().problem().has_value();
    QWidget* outcome = shownWidget<QWidget>(failed ? "onboarding-calendar-problem" : "onboarding-calendar-state");
    ASSERT_NE(outcome, nullptr) << (failed ? "the problem" : "the state") << " shows";
    QWidget* told = Announcement::node(outcome);
    ASSERT_NE(told, nullptr) << "the outcome is not told";
    EXPECT_TRUE(told->isVisible());
    EXPECT_FALSE(told->accessibleName().isEmpty());
    EXPECT_EQ(told->accessibleName(), outcome->accessibleName());
}

// The ten-second test from the keyboard keeps the focus with the test as
// its controls take each other's place: Record hands it to Stop as the
// test starts, Stop to Play Test Recording as it ends; never to the
// page's heading nor nowhere.
TEST_F(SetupWindowControlsTest, TheTestFromTheKeyboardKeepsTheFocusOnItsControls) {
    auto permissions = std::make_shared<ScriptedSetupPermissions>();
    grantEverything(*permissions);
    ScopedEnvironment variables;
    variables.set("MIRVAK_FAKE_WORKER", "started,segment");
    defaults = std::make_shared<UserDefaults>(defaultsFile);
    MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
    options.makeStore = storeGranting(permissions);
    ASSERT_NO_FATAL_FAILURE(launchIntoSetup(std::move(options)));
    setup->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return setup->isActiveWindow(); }));
    ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::review));
    OnboardingReviewStepView* review = nullptr;
    OnboardingRecordingTestView* test = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheTest(*permissions, review, test));
    ASSERT_TRUE(serveUntil([&] { return test->recordButton()->isVisible() && test->recordButton()->isEnabled(); }));

    // pressed, what the test does then, the control the focus goes on to
    struct Handover {
        const char* name;
        QPushButton* pressed;
        std::function<bool()> reached;
        QPushButton* next;
    };
    const std::vector<Handover> handovers = {
        {"Record", test->recordButton(), [&] { return store->isSetupTest() && store->isRecording(); },
         test->stopButton()},
        {"Stop", test->stopButton(), [&] { return !store->isRecording() && store->lastSetupTestID().has_value(); },
         test->playButton()},
    };
    for (const Handover& handover : handovers) {
        SCOPED_TRACE(handover.name);
        // The test also ends by itself after its ten seconds, which a
        // crowded machine may reach before Stop is pressed.
        if (handover.pressed->isVisible() && handover.pressed->isEnabled()) {
            focusFromKeyboard(handover.pressed);
            pressKey(handover.pressed, Qt::Key_Space);
        }
        ASSERT_TRUE(serveUntil(handover.reached));
        EXPECT_TRUE(serveUntil([&] { return QApplication::focusWidget() == handover.next; }, std::chrono::seconds(10)))
            << "the focus is on " << describedControl(QApplication::focusWidget()) << ", not on "
            << describedControl(handover.next);
        EXPECT_TRUE(setup->testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus was moved without its ring";
    }
    screenshot("setup-test-focus-on-play.png");
}

// Get started from the keyboard hands over to the main window with its
// navigation focused, so the keys go somewhere at once.
TEST_F(SetupWindowControlsTest, GetStartedFromTheKeyboardLeavesTheFocusInTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(startIn(Theme::Scheme::light));
    ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::review));
    ASSERT_TRUE(serveUntil([&] { return host().primaryButton()->isEnabled(); }));
    QPushButton* primary = host().primaryButton();
    focusFromKeyboard(primary);
    pressKey(primary, Qt::Key_Space);
    ASSERT_TRUE(serveUntil([&] {
        return !setup->isVisible() && !app->mainWindows().empty() && app->mainWindows().front()->isVisible();
    }));
    MainWindow* main = app->mainWindows().front();
    EXPECT_TRUE(serveUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->window() == main && focused->isVisible();
    },
                           std::chrono::seconds(20)))
        << describedControl(QApplication::focusWidget());
    screenshot("setup-get-started-focus.png");
}

TEST_F(SetupWindowControlsTest, TheTestsControlsComeIntoViewAsTheyAppear) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_EQ(setup->size(), QSize(680, 700));
    ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::review));
    OnboardingReviewStepView* review = host().review();
    ASSERT_TRUE(review);
    OnboardingRecordingTestView* test = review->testView();
    QWidget* viewport = host().scrollArea()->viewport();
    QWidget* page = host().scrollArea()->widget();
    // Whole in the viewport and clear of its edges, where the page goes on.
    const auto clearInView = [&](QWidget* control) {
        const auto onScreen = [](const QWidget* widget) {
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        };
        const int margin = OnboardingView::revealMargin;
        return control->isVisible() &&
               onScreen(viewport).contains(onScreen(control).adjusted(0, -margin, 0, margin) & onScreen(page));
    };

    ASSERT_TRUE(clickOn(review->testToggle()));
    ASSERT_TRUE(serveUntil([&] { return review->showingTest(); }));
    // What the chooser's onSelect does once the user picked a window.
    test->chooseWindow(WindowChoice{4242, "Quarterly budget review", "Firefox"});
    EXPECT_TRUE(serveUntil([&] { return clearInView(test->recordButton()); })) << "Record after choosing";
    screenshot("setup-test-window-chosen.png");

    store->setLastSetupTestID("setup-test");
    EXPECT_TRUE(serveUntil([&] { return clearInView(test->playButton()); })) << "Play after the test";
    screenshot("setup-test-play-in-view.png");

    ASSERT_TRUE(clickOn(test->playButton()));
    ASSERT_TRUE(serveUntil([&] { return !store->onboarding().isPresented(); }));
    EXPECT_EQ(store->selection(), "setup-test");
}

// "Play Test Recording", then the review's window closed with its close
// button: setup comes back on its review step. Closing setup then, with no
// tray to reach the application by, quits it.
TEST_F(SetupWindowControlsTest, ClosingTheTestsReviewBringsSetupBackAndTheLastWindowQuits) {
    const Written test = addTranscribedMeeting("Setup test", Date{fixedStart}, {"Testing one two three."});
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_NO_FATAL_FAILURE(showFinishedTest(test.id));
    host().review()->testView()->playButton()->click();
    ASSERT_TRUE(serveUntil([&] { return !setup->isVisible() && !app->mainWindows().empty(); }));
    MainWindow* main = app->mainWindows().front();
    ASSERT_TRUE(serveUntil([&] {
        for (ReviewView* review : main->findChildren<ReviewView*>()) {
            if (review->isVisible() && review->inputs().entry.id() == test.id) {
                return true;
            }
        }
        return false;
    }));
    screenshot("setup-test-review.png");

    ASSERT_TRUE(closeAsTheUserDoes(main));
    ASSERT_TRUE(serveUntil([&] { return setup->isVisible() && store->onboarding().isPresented(); }));
    EXPECT_EQ(host().shownStep(), OnboardingStep::review);
    EXPECT_FALSE(quitApproved) << "setup is on screen";
    screenshot("setup-back-after-review.png");

    ASSERT_TRUE(closeAsTheUserDoes(setup));
    EXPECT_TRUE(serveUntil([&] { return quitApproved; })) << "no window and no tray: the application quits";
}

// Every access granted (a scripted desktop), a ten-second test that the
// capture worker (tests/helpers/fake-capture-worker) refuses before it
// records, for too little free space: setup's test panel says why, beside
// the test it offers again. That is where the user reads it: "Get started"
// then opens the main window with no alert of that test.
TEST_F(SetupWindowControlsTest, ARefusedTestIsToldInSetupAndNotAgainAfterGetStarted) {
    const std::string refusal = "At least 1 GB free is required to start.";
    auto permissions = std::make_shared<ScriptedSetupPermissions>();
    grantEverything(*permissions);
    ScopedEnvironment variables;
    variables.set("MIRVAK_FAKE_WORKER", "error=" + refusal + ",exit=0");
    defaults = std::make_shared<UserDefaults>(defaultsFile);
    MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
    options.makeStore = storeGranting(permissions);
    ASSERT_NO_FATAL_FAILURE(launchIntoSetup(std::move(options)));
    ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::review));
    OnboardingReviewStepView* review = nullptr;
    OnboardingRecordingTestView* test = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheTest(*permissions, review, test, "Get started"));
    ASSERT_TRUE(serveUntil([&] { return test->recordButton()->isVisible() && test->recordButton()->isEnabled(); }));
    ASSERT_TRUE(clickOn(test->recordButton()));
    ASSERT_TRUE(serveUntil([&] { return store->setupTestRefusal().has_value() && !store->isRecording(); }));
    ASSERT_TRUE(serveUntil([&] { return test->problem().value_or(QString()).toStdString() == refusal; }))
        << "the panel says why";
    screenshot("setup-test-refused.png");

    ASSERT_TRUE(serveUntil([&] { return host().primaryButton()->isEnabled(); }));
    ASSERT_EQ(host().primaryButton()->text().toStdString(), "Get started");
    ASSERT_TRUE(clickOn(host().primaryButton()));
    ASSERT_TRUE(serveUntil([&] {
        return !setup->isVisible() && !app->mainWindows().empty() && app->mainWindows().front()->isVisible();
    }));
    MainWindow* main = app->mainWindows().front();
    for (int turn = 0; turn < 10; ++turn) {
        QApplication::processEvents();
    }
    screenshot("setup-test-refused-then-started.png");
    EXPECT_FALSE(store->problem()) << store->problem()->title << ": " << store->problem()->message;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        EXPECT_FALSE(box && box->isVisible()) << "an alert over the new main window: " << box->text().toStdString()
                                              << " " << box->informativeText().toStdString();
    }
    EXPECT_FALSE(main->findChild<QMessageBox*>("problemAlert"));
}

// With a tray icon to come back by, closing the last window leaves the
// application running.
TEST_F(SetupWindowControlsTest, WithATrayClosingTheLastWindowKeepsTheApplication) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(app->trayIconShown());
    EXPECT_TRUE(store->trayIconShown());
    ASSERT_TRUE(closeAsTheUserDoes(setup));
    ASSERT_TRUE(serveUntil([&] { return !setup->isVisible(); }));
    for (int turn = 0; turn < 5; ++turn) {
        QApplication::processEvents();
    }
    EXPECT_FALSE(quitApproved);
    EXPECT_FALSE(app->delegate().isFinishingQuit());
}

// Setup on a desktop whose scheme a settings portal on a private bus
// serves; every access granted (a scripted desktop) so that the test's
// window chooser opens.
class SetupSchemeSwitchTest : public SetupWindowControlsTest {
protected:
    void start() {
        ASSERT_TRUE(portal.isServing());
        grantEverything(*permissions);
        defaults = std::make_shared<UserDefaults>(defaultsFile);
        MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults, loginItem);
        options.scheme.reset();
        options.increasedContrast.reset();
        options.desktopBus = bus.connect("application");
        options.makeStore = storeGranting(permissions);
        ASSERT_NO_FATAL_FAILURE(launchIntoSetup(std::move(options)));
    }

    // The application first, while the portal still answers.
    void TearDown() override { app.reset(); }

    // The desktop turns to `scheme`; the setup window follows, and the
    // change has spread over the turns of the event loop it takes.
    void turn(Theme::Scheme scheme) {
        ASSERT_TRUE(portal.announce("color-scheme", scheme == Theme::Scheme::dark ? 1 : 2));
        ASSERT_TRUE(serveUntil([&] { return paletteScheme(setup->palette()) == scheme; }));
        for (int pass = 0; pass < 10; ++pass) {
            QApplication::processEvents();
        }
    }

    // A setup page as drawn, its decorative picture painted over (it moves
    // by itself).
    static QImage drawn(OnboardingView& view) {
        QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QWidget* artwork = view.artwork();
        QPainter painter(&picture);
        painter.fillRect(QRect(artwork->mapTo(&view, QPoint(0, 0)), artwork->size()), Qt::magenta);
        return picture;
    }

    // The page switched live against the same page made in the scheme it
    // switched to, in the same state: the test section open on the same
    // window, scrolled alike, nothing focused.
    void expectAsMadeFresh(const std::string& name) {
        const Theme shown = Theme::shownBy(setup->palette());
        QWidget fresh;
        fresh.setPalette(shown.windowPalette());
        fresh.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&fresh);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* made = new OnboardingView(*store, shown, true, {}, &fresh);
        layout->addWidget(made);
        fresh.resize(host().size());
        fresh.show();
        made->review()->setShowingTest(true);
        made->review()->testView()->chooseWindow(*host().review()->testView()->testWindow());
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        QImage switched;
        QImage ofFresh;
        serveUntil(
            [&] {
                made->scrollArea()->verticalScrollBar()->setValue(host().scrollArea()->verticalScrollBar()->value());
                QApplication::processEvents();
                switched = drawn(host());
                ofFresh = drawn(*made);
                return switched == ofFresh;
            },
            std::chrono::seconds(10));
        if (switched == ofFresh) {
            return;
        }
        switched.save(QString::fromStdString(testArtifact(name + "-switched.png").string()), "PNG");
        ofFresh.save(QString::fromStdString(testArtifact(name + "-made.png").string()), "PNG");
        ASSERT_EQ(switched.size(), ofFresh.size()) << name;
        int differing = 0;
        std::optional<QPoint> first;
        for (int y = 0; y < switched.height(); ++y) {
            for (int x = 0; x < switched.width(); ++x) {
                if (switched.pixel(x, y) != ofFresh.pixel(x, y)) {
                    first = first.value_or(QPoint(x, y));
                    ++differing;
                }
            }
        }
        ADD_FAILURE() << name << ": " << differing << " pixels differ; at (" << first->x() << ", " << first->y()
                      << ") the switched page shows " << QColor(switched.pixel(*first)).name().toStdString()
                      << " where one made fresh shows " << QColor(ofFresh.pixel(*first)).name().toStdString();
    }

    std::shared_ptr<ScriptedSetupPermissions> permissions = std::make_shared<ScriptedSetupPermissions>();
    PrivateBus bus;
    AppearancePortal portal{bus};
};

// In setup's last step the user opens "Try a 10-second recording" and
// presses "Choose a test window"; the desktop then turns dark, and later
// light again. Each time the section stays open, the chooser stays open,
// the chosen window and the scroll position stay, the page is not made
// again, and it draws as the same page made in the new scheme.
TEST_F(SetupSchemeSwitchTest, TheOpenTestAndItsChooserSurviveALiveSwitch) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(paletteScheme(setup->palette()), Theme::Scheme::light);
    ASSERT_NO_FATAL_FAILURE(showStep(OnboardingStep::review));
    OnboardingReviewStepView* review = nullptr;
    OnboardingRecordingTestView* test = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTheTest(*permissions, review, test));
    ASSERT_TRUE(serveUntil([&] { return test->windowButton()->isEnabled(); }));
    host().scrollArea()->ensureWidgetVisible(test->windowButton(), 0, 0);
    QApplication::processEvents();
    ASSERT_TRUE(clickOn(test->windowButton()));
    ASSERT_TRUE(serveUntil([&] { return test->windowPicker() && test->windowPicker()->isVisible(); }));
    const QPointer<QDialog> chooser = test->windowPicker();
    QScrollBar* bar = host().scrollArea()->verticalScrollBar();
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0) << "the page came down to the test";
    const int pages = host().pageBuilds();
    // The pointer off the page: no hover in the pictures.
    ASSERT_TRUE(runXdotool({"mousemove", "--sync", "1200", "1000"}));
    screenshot("setup-switch-before.png");

    for (const auto& [scheme, name] :
         {std::pair{Theme::Scheme::dark, "dark"}, std::pair{Theme::Scheme::light, "light"}}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(turn(scheme));
        screenshot(std::string("setup-switch-") + name + ".png");
        EXPECT_EQ(host().pageBuilds(), pages) << "the page is recoloured, not made again";
        ASSERT_EQ(host().review(), review);
        EXPECT_TRUE(review->showingTest());
        EXPECT_TRUE(test->isVisible());
        EXPECT_EQ(test->testWindow(), permissions->windows.front());
        EXPECT_EQ(bar->value(), scrolled);
        ASSERT_TRUE(chooser) << "the chooser is still there";
        EXPECT_EQ(test->windowPicker(), chooser.data());
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(paletteScheme(chooser->palette()), scheme) << "the chooser shows the new colours too";
        expectAsMadeFresh(std::string("setup-switch-") + name);
    }
}

} // namespace
} // namespace mirvak::test
