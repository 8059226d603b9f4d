// The browser connection guide over a real recorder whose setup coordinator
// reads the extension's presence from the test and whose browser setup has
// a scripted backend; a picture of each state in build/test-artifacts.
#include "Mirvak/detection-views/BrowserConnectionGuideView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "tests/Mirvak/detection-views/DetectionViewsFixture.h"
#include "tests/support/app/ScriptedBrowserSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>

namespace mirvak::test {
namespace {

// Walks the descendants of root, not root itself, and gathers the texts of labels and buttons.
// isVisibleTo(&root) asks whether a widget would be visible if root were shown, so a guide that
// has no window on screen can still be read, while parts hidden for the current state are left
// out.
std::vector<std::string> shownTexts(const QWidget& root) {
    std::vector<std::string> texts;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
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

// Compares whole texts: a label that merely contains the words does not count, so a reworded
// sentence fails the test.
bool shows(const QWidget& root, const std::string& text) {
    const std::vector<std::string> texts = shownTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Returns the first button with exactly this text that root would show, or null. The tests use
// null as proof that a button is absent, for example Previous Step on the first step.
QAbstractButton* button(const QWidget& root, const QString& text) {
    for (QAbstractButton* candidate : root.findChildren<QAbstractButton*>()) {
        if (candidate->text() == text && candidate->isVisibleTo(&root)) {
            return candidate;
        }
    }
    return nullptr;
}

class BrowserConnectionGuideViewTest : public DetectionViewsFixture {
protected:
    void SetUp() override {
        browserBackend = backend;
        makeStore();
        // Has to follow makeStore(), because onboarding() is reached through the store. The setup
        // then shares the backend object that the test goes on to steer.
        onboarding().setBrowserSetupBackend(backend);
    }

    OnboardingCoordinator& onboarding() { return store().onboarding(); }
    BrowserSetup& setup() { return onboarding().browserSetup(); }
    // The access check reads the presence the test set and reports it.
    void checkAccess() {
        // refresh() reports through a callback that refers to this local, so the events are pumped
        // here until it has run. The 500 rounds bound the wait: a callback that does not come
        // fails the assertion instead of hanging the test.
        bool done = false;
        onboarding().refresh([&] { done = true; });
        for (int round = 0; round < 500 && !done; ++round) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_TRUE(done);
    }
    // The activation callback holds this fixture and counts its calls, so the guide must not
    // outlive the test body.
    std::unique_ptr<BrowserConnectionGuideView> makeGuide() {
        return std::make_unique<BrowserConnectionGuideView>(store(), Theme{}, [this] { ++activations; });
    }

    // Created with the fixture, before SetUp() hands it on. Tests change it directly, either
    // before building a guide or while an opening is pending.
    std::shared_ptr<ScriptedBrowserSetup> backend = std::make_shared<ScriptedBrowserSetup>();
    int activations = 0;
};

TEST_F(BrowserConnectionGuideViewTest, TheFourStepsWalkForwardAndBack) {
    auto guide = makeGuide();
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"STEP 1 OF 4", "Turn on Developer mode"},
        {"STEP 2 OF 4", "Click Load unpacked"},
        {"STEP 3 OF 4", "Select the BrowserExtension folder"},
        {"STEP 4 OF 4", "Waiting for the extension…"},
    };
    // Each round checks the step on show and then clicks forward, so the next round depends on
    // that click. At index 0 there is a forward button but no Previous Step; at index 3 it is the
    // other way round and the loop ends on step 4.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(steps[index].first);
        savePicture(*guide, 420, "browser-guide-step-" + std::to_string(index + 1) + ".png");
        EXPECT_EQ(guide->shownState(), BrowserConnectionGuideView::State::steps);
        EXPECT_TRUE(shows(*guide, steps[index].first));
        EXPECT_TRUE(shows(*guide, steps[index].second));
        EXPECT_EQ(button(*guide, "Previous Step") != nullptr, index > 0);
        // The title is asked for by the setup's current step, which ties the button on show to the
        // step held in the model. The last step gives no title, hence the check before the click.
        const auto forward = BrowserConnectionGuideView::forwardTitle(setup().guideStep());
        EXPECT_EQ(forward.has_value(), index < 3);
        if (forward) {
            button(*guide, QString::fromStdString(*forward))->click();
        }
    }
    EXPECT_TRUE(shows(*guide, "Reopen Extensions Page"));
    // One step back from step 4 must land on step 3, the folder choice, and the setup itself must
    // have moved, not just the view.
    button(*guide, "Previous Step")->click();
    EXPECT_EQ(setup().guideStep(), BrowserSetup::GuideStep::chooseFolder);
}

TEST_F(BrowserConnectionGuideViewTest, TheFirstStepTellsWhichAddressToType) {
    OnboardingConfiguration configuration = onboarding().configuration();
    configuration.browser = "edge";
    // The browser is set before the guide is built, so its first texts already name Edge and its
    // own extensions address.
    onboarding().setConfiguration(configuration);
    auto guide = makeGuide();
    EXPECT_TRUE(shows(*guide, "Connect Microsoft Edge"));
    EXPECT_TRUE(shows(*guide, "Type edge://extensions in the address bar and press Return."));
    savePicture(*guide, 420, "browser-guide-edge.png");
    EXPECT_EQ(BrowserConnectionGuideView::title("chromium"), "Connect Chromium");
}

TEST_F(BrowserConnectionGuideViewTest, ACopiedPathIsOnTheClipboardUntilTheStepChanges) {
    auto guide = makeGuide();
    // Two moves from step 1 reach step 3, where the copy button is shown. They go through the
    // setup rather than the buttons, so the guide has to follow changes made outside it.
    setup().nextGuideStep();
    setup().nextGuideStep();
    const auto folder = BrowserConnectionGuideView::extensionFolder();
    // Stops the test here if no folder is found, since the path is dereferenced further down.
    ASSERT_TRUE(folder.has_value());
    ASSERT_NE(button(*guide, "Copy folder path"), nullptr) << testing::PrintToString(shownTexts(*guide));
    button(*guide, "Copy folder path")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), folder->string());
    EXPECT_TRUE(guide->copied());
    EXPECT_NE(button(*guide, "Folder path copied"), nullptr);
    savePicture(*guide, 420, "browser-guide-copied.png");
    // Going forward to step 4 and back to step 3 changes the step twice. The button must then
    // offer the copy again instead of still saying that the path was copied.
    button(*guide, "I selected the folder →")->click();
    button(*guide, "Previous Step")->click();
    EXPECT_NE(button(*guide, "Copy folder path"), nullptr);
}

TEST_F(BrowserConnectionGuideViewTest, BusyThenFailedThenConnectedOverEverything) {
    auto guide = makeGuide();
    onboarding().connectBrowser();
    QApplication::processEvents();
    // The scripted opening stays pending until finishOpening() is called, which leaves time to
    // inspect the busy state.
    ASSERT_TRUE(setup().busy());
    EXPECT_EQ(guide->shownState(), BrowserConnectionGuideView::State::preparing);
    EXPECT_FALSE(shows(*guide, "Reopen Extensions Page"));
    savePicture(*guide, 420, "browser-guide-busy.png");

    // A failure that carries no text of its own.
    backend->finishOpening(std::make_exception_ptr(42));
    // The exception wraps the integer 42, not a std::exception, so there is no message to quote
    // and the guide must fall back to its fixed sentence.
    EXPECT_EQ(guide->shownState(), BrowserConnectionGuideView::State::failed);
    EXPECT_TRUE(shows(*guide, "The connection could not be prepared."));
    EXPECT_TRUE(shows(*guide, "Try Again"));
    EXPECT_TRUE(shows(*guide, "Reopen Extensions Page"));
    savePicture(*guide, 420, "browser-guide-failed.png");

    // The failure is still in place when the presence turns true. The access check alone has to
    // move the guide to connected, with no second attempt to connect.
    browserConnected = true;
    checkAccess();
    EXPECT_EQ(guide->shownState(), BrowserConnectionGuideView::State::connected);
    EXPECT_TRUE(shows(*guide, "Extension connected"));
    EXPECT_FALSE(shows(*guide, "Reopen Extensions Page"));
    savePicture(*guide, 420, "browser-guide-connected.png");
    // Asks the rule directly with a failed phase: the connection wins over it.
    EXPECT_EQ(BrowserConnectionGuideView::state(true, true, BrowserSetup::Phase::failed, true),
              BrowserConnectionGuideView::State::connected);
}

TEST_F(BrowserConnectionGuideViewTest, AStorePageReplacesTheSteps) {
    // Set before the guide is built, so its first state is already the store page and not step 1.
    backend->unpacked = false;
    auto guide = makeGuide();
    EXPECT_EQ(guide->shownState(), BrowserConnectionGuideView::State::store);
    EXPECT_TRUE(shows(*guide, "On the store page, click Add to Chrome, then approve Add extension in the browser’s "
                              "dialog."));
    EXPECT_FALSE(shows(*guide, "STEP 1 OF 4"));
    EXPECT_TRUE(shows(*guide, "Reopen Extensions Page"));
    savePicture(*guide, 420, "browser-guide-store.png");
}

TEST_F(BrowserConnectionGuideViewTest, ReturningClearsTheGuideAndBringsMirvakForward) {
    onboarding().showBrowserGuide();
    // Makes sure the guide was presented, so that the false after the click is a real change.
    ASSERT_TRUE(onboarding().browserGuidePresented());
    auto guide = makeGuide();
    button(*guide, "Back to Mirvak")->click();
    EXPECT_FALSE(onboarding().browserGuidePresented());
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(setup().phase(), BrowserSetup::Phase::idle);
}

} // namespace
} // namespace mirvak::test
