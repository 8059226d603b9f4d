// The browser setup model with a scripted backend whose page opening waits
// for the test, so that reports arriving meanwhile can be played.
#include "Mirvak/onboarding/BrowserSetup.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "tests/support/app/ScriptedBrowserSetup.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

using test::ScriptedBrowserSetup;

// A signal counter sits beside the model so that tests can prove a refused call stays silent, not
// merely that the state ends up the same. An attempt runs until the test calls finishOpening on
// the backend, so everything between connect and that call happens while the model is busy.
class BrowserSetupTest : public testing::Test {
protected:
    BrowserSetupTest() {
        QObject::connect(&setup, &BrowserSetup::changed, [this] { ++changes; });
    }

    // Declared before setup because members are built in declaration order and setup takes this
    // pointer in its initializer. The tests keep their own handle on it to read the recorded
    // installs and openings.
    std::shared_ptr<ScriptedBrowserSetup> backend = std::make_shared<ScriptedBrowserSetup>();
    BrowserSetup setup{backend};
    int changes = 0;
};

TEST_F(BrowserSetupTest, AnAttemptInstallsOpensAndWaitsForTheExtension) {
    setup.connect("chrome");
    // The attempt halts inside the page opening, so the bridge already counts as installed while
    // the phase is still installing.
    EXPECT_TRUE(setup.busy());
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::installing);
    EXPECT_TRUE(setup.bridgeInstalled());
    backend->finishOpening();
    EXPECT_FALSE(setup.busy());
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::waiting);
    setup.update("chrome", true);
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::connected);
    // Losing the connection goes back to waiting, not to idle: the installed bridge still stands
    // and the extension may report again.
    setup.update("chrome", false);
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::waiting);
}

TEST_F(BrowserSetupTest, RefusedAttemptsChangeNothing) {
    setup.connect("chrome");
    const std::vector<std::string> installs = backend->installs;
    // The accepted attempt above has already notified, so the count restarts here. Both refused
    // calls, for the same browser and for another one, must leave it at 0.
    changes = 0;
    setup.connect("chrome");
    setup.connect("edge");
    EXPECT_EQ(backend->installs, installs);
    EXPECT_EQ(backend->opened.size(), 1u);
    EXPECT_EQ(changes, 0);
    backend->finishOpening();

    // A second model over the same backend starts with its own idle state. A name it does not know
    // is refused without becoming the selection, which stays at chrome.
    BrowserSetup other(backend);
    other.connect("netscape");
    EXPECT_FALSE(other.busy());
    EXPECT_EQ(other.phase(), BrowserSetup::Phase::idle);
    EXPECT_EQ(other.selectedBrowser(), "chrome");
}

TEST_F(BrowserSetupTest, AMissingBrowserFailsBeforeAnyPageOpens) {
    // Installing comes first, so its failure ends the attempt with no page opened and nothing left
    // for finishOpening to release.
    backend->installFailure = "Install Microsoft Edge first, then try connecting again.";
    setup.connect("edge");
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::failed);
    EXPECT_EQ(setup.problem(), "Install Microsoft Edge first, then try connecting again.");
    EXPECT_FALSE(setup.bridgeInstalled());
    EXPECT_FALSE(setup.busy());
    EXPECT_TRUE(backend->opened.empty());

    // A report of no connection keeps the failure; a connection clears it.
    setup.update("edge", false);
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::failed);
    EXPECT_TRUE(setup.problem().has_value());
    setup.update("edge", true);
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::connected);
    EXPECT_EQ(setup.problem(), std::nullopt);
}

// With the extension already connected the install is repeated but no page is needed, so the
// attempt is over when connect returns and finishOpening is not called.
TEST_F(BrowserSetupTest, AlreadyConnectedInstallsAgainWithoutOpeningAPage) {
    setup.update("chrome", true);
    setup.connect("chrome");
    EXPECT_EQ(backend->installs, std::vector<std::string>{"chrome"});
    EXPECT_TRUE(backend->opened.empty());
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::connected);
    EXPECT_FALSE(setup.busy());
}

// The two steps fail separately: the bridge was installed before the page was tried, so a failed
// opening reports a problem without taking the bridge back.
TEST_F(BrowserSetupTest, AFailureToOpenTheBrowserKeepsTheInstalledBridge) {
    setup.connect("brave");
    backend->finishOpening(std::make_exception_ptr(
        DetectionInputError::invalid("The bundled extension is missing. Reinstall Mirvak and try again.")));
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::failed);
    EXPECT_EQ(setup.problem(), "The bundled extension is missing. Reinstall Mirvak and try again.");
    EXPECT_TRUE(setup.bridgeInstalled());
}

TEST_F(BrowserSetupTest, ASwitchOfBrowserWhileThePageOpensDropsTheAttemptsResults) {
    // Moves the guide off its first step, so that the return to developerMode after the switch can
    // be seen.
    setup.nextGuideStep();
    setup.connect("chrome");
    setup.update("edge", false);
    EXPECT_EQ(setup.guideStep(), BrowserSetup::GuideStep::developerMode);
    // This failure belongs to the chrome attempt and arrives when edge is selected. It must not
    // appear as a problem of edge, yet the model must still stop being busy.
    backend->finishOpening(std::make_exception_ptr(DetectionInputError::invalid("could not open")));
    EXPECT_EQ(setup.selectedBrowser(), "edge");
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::idle);
    EXPECT_EQ(setup.problem(), std::nullopt);
    EXPECT_FALSE(setup.busy());
    EXPECT_FALSE(setup.bridgeInstalled());
}

// The end of an opening normally leads to waiting. A connection that was reported first must win,
// or the late completion would undo it.
TEST_F(BrowserSetupTest, AConnectionReportedWhileThePageOpensEndsConnected) {
    setup.connect("chrome");
    setup.update("chrome", true);
    backend->finishOpening();
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::connected);
}

TEST_F(BrowserSetupTest, ANewBrowserReportedConnectedStartsTheGuideOverConnected) {
    setup.connect("chrome");
    backend->finishOpening();
    setup.nextGuideStep();
    setup.update("brave", true);
    EXPECT_EQ(setup.selectedBrowser(), "brave");
    EXPECT_EQ(setup.guideStep(), BrowserSetup::GuideStep::developerMode);
    EXPECT_FALSE(setup.bridgeInstalled());
    EXPECT_EQ(setup.phase(), BrowserSetup::Phase::connected);
}

TEST_F(BrowserSetupTest, TheGuideStopsAtItsEndsWithoutNotifying) {
    setup.previousGuideStep();
    EXPECT_EQ(changes, 0);
    // Three moves lead from the first step to the last and notify three times; a fourth has
    // nowhere to go and leaves the count at 3. The indexes run from 0 to 3, so 4 and -1 give no
    // step.
    for (int step = 0; step < 3; ++step) {
        setup.nextGuideStep();
    }
    EXPECT_EQ(setup.guideStep(), BrowserSetup::GuideStep::waiting);
    EXPECT_EQ(changes, 3);
    setup.nextGuideStep();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(BrowserSetup::guideStep(2), BrowserSetup::GuideStep::chooseFolder);
    EXPECT_EQ(BrowserSetup::guideStep(4), std::nullopt);
    EXPECT_EQ(BrowserSetup::guideStep(-1), std::nullopt);
}

} // namespace
} // namespace mirvak
