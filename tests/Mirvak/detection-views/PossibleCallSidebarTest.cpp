// The sidebar card of a suggested call: which call it shows, what it says
// and what its two buttons do.
#include "Mirvak/detection-views/PossibleCallSidebarView.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// A source that keeps its calls and records what the card asks of it.
class RecordingSource : public PossibleCallSource {
public:
    // Returns a copy, so a card that holds an earlier list does not see later changes until it
    // asks again.
    std::vector<PossibleCall> possibleCalls() const override { return calls; }
    std::string possibleCallStatus(const std::string& bundleID,
                                   const std::optional<MeetingProvider>& provider) const override {
        if (statusText) {
            return *statusText;
        }
        // Puts its arguments into the text, so a test can tell what the card passed: the Zoom call
        // gives "status of us.zoom.Zoom with provider", the Firefox call the same form without the
        // ending.
        return "status of " + bundleID + (provider ? " with provider" : "");
    }
    void dismissPossibleCall(const PossibleCall& call) override {
        dismissed.push_back(call.bundleID);
        // Removes the call as a real source would, which lets the next one move to the front.
        // Calls are matched by bundle ID, so two entries with the same ID would go together.
        std::erase_if(calls, [&](const PossibleCall& c) { return c.bundleID == call.bundleID; });
    }
    // Empty until a test sets it, which is the case of a source without a hook.
    std::function<void()> openManualSetup() const override { return manualSetup; }

    std::vector<PossibleCall> calls;
    std::vector<std::string> dismissed;
    std::function<void()> manualSetup;
    std::optional<std::string> statusText;
};

const PossibleCall zoom{"us.zoom.Zoom", "Zoom", MeetingProvider::zoom};
// Has no provider, unlike the Zoom call, so both forms of the status can occur.
const PossibleCall browser{"org.mozilla.firefox", "Firefox", std::nullopt};

TEST(PossibleCallSidebarTest, NoSourceOrNoCallsShowsNothing) {
    // A null source is allowed and must be treated like an empty list: the card stays hidden.
    PossibleCallSidebarView none(nullptr);
    EXPECT_TRUE(none.isHidden());
    RecordingSource source;
    PossibleCallSidebarView empty(&source);
    EXPECT_TRUE(empty.isHidden());
}

TEST(PossibleCallSidebarTest, ShowsTheFirstCallAndDismissingItShowsTheNext) {
    RecordingSource source;
    source.calls = {zoom, browser};
    PossibleCallSidebarView card(&source);
    // A new widget counts as hidden until it is shown, and the test never shows the card. It must
    // therefore show itself when its source has a call.
    EXPECT_FALSE(card.isHidden());
    EXPECT_EQ(card.titleLabel()->text(), "Possible call in Zoom");
    EXPECT_EQ(card.explanationLabel()->text(), "status of us.zoom.Zoom with provider");
    card.dismissButton()->click();
    EXPECT_EQ(source.dismissed, std::vector<std::string>{"us.zoom.Zoom"});
    EXPECT_EQ(card.titleLabel()->text(), "Possible call in Firefox");
    card.dismissButton()->click();
    EXPECT_TRUE(card.isHidden());
}

TEST(PossibleCallSidebarTest, RecordManuallyDismissesThenOpensTheSetupWhenThereIsAHook) {
    RecordingSource source;
    source.calls = {zoom};
    // With no hook the button must still dismiss the call, and must not try to run an empty
    // function.
    PossibleCallSidebarView withoutHook(&source);
    withoutHook.recordButton()->click();
    EXPECT_EQ(source.dismissed, std::vector<std::string>{"us.zoom.Zoom"});
    EXPECT_TRUE(withoutHook.isHidden());

    // The first card's click emptied the list, so it is filled again for the second card.
    // `dismissed` keeps its one entry.
    source.calls = {zoom};
    std::vector<std::string> order;
    // Notes how many dismissals had happened when the hook ran. One is left from the first card,
    // so dismissing first gives "setup after 2", while running the hook first would give "setup
    // after 1".
    source.manualSetup = [&] { order.push_back("setup after " + std::to_string(source.dismissed.size())); };
    PossibleCallSidebarView card(&source);
    card.recordButton()->click();
    EXPECT_EQ(order, std::vector<std::string>{"setup after 2"}) << "the dismissal comes first, the setup once";
}

// Columns: name, readiness reason, mode, observation reason, provider,
// explanation.
struct ExplanationCase {
    const char* name;
    std::optional<std::string> readiness;
    DetectionMode mode;
    std::optional<std::string> observation;
    std::optional<MeetingProvider> provider;
    const char* expected;
};

TEST(PossibleCallExplanationTest, TriedInOrder) {
    // The rows follow the order in which the reasons are tried, and some also set a later input
    // that must lose. The first has a readiness reason, mode off and an observation, and expects
    // the readiness text. Only without those reasons does the provider decide between the two
    // waiting texts.
    const ExplanationCase cases[] = {
        {"ReadinessWinsOverOff", "Choose a window first", DetectionMode::off, "seen", MeetingProvider::zoom,
         "Choose a window first"},
        {"Off", std::nullopt, DetectionMode::off, "seen", std::nullopt, "Detection is off"},
        {"Monitor", std::nullopt, DetectionMode::monitor, "seen", std::nullopt,
         "Monitor only; automatic recording is disabled"},
        {"ObservationOfTheSameApp", std::nullopt, DetectionMode::automatic, "Mute button found", std::nullopt,
         "Mute button found"},
        {"BrowserWaiting", std::nullopt, DetectionMode::automatic, std::nullopt, std::nullopt,
         "Waiting for confirmed in-call controls in the browser window."},
        {"ProviderWaiting", std::nullopt, DetectionMode::automatic, std::nullopt, MeetingProvider::teams,
         "Waiting for confirmed in-call controls."},
    };
    for (const ExplanationCase& c : cases) {
        // Adds the row's name to a failure message, since all rows share one check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(possibleCallExplanation(c.readiness, c.mode, c.observation, c.provider), c.expected);
    }
}

TEST(PossibleCallSidebarTest, PicturesWithLongNames) {
    for (Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // Set before the widgets are made, so they start with this scheme's colours. The palette
        // belongs to the whole application, and each round replaces it.
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        RecordingSource source;
        source.calls = {{"com.example.VeryLongConferencingApplication",
                         "Extremely Long Conferencing Application Name for Company-Wide Meetings", std::nullopt}};
        // Uses the real explanation instead of the source's made-up status, so the picture shows
        // how a full sentence wraps at this width.
        source.statusText = possibleCallExplanation(std::nullopt, DetectionMode::automatic, std::nullopt, std::nullopt);
        QWidget sidebar;
        sidebar.setFixedWidth(270);
        // The sidebar is the card's parent and deletes it, so the plain pointer needs no delete.
        auto* card = new PossibleCallSidebarView(&source, &sidebar);
        // Leaves 10 pixels above and below the card: a hint of 100 gives a sidebar 120 high, with
        // the card from 10 to 110.
        sidebar.resize(270, card->sizeHint().height() + 20);
        card->setGeometry(0, 10, 270, card->sizeHint().height());
        sidebar.show();
        QApplication::processEvents();
        const QPixmap picture = sidebar.grab();
        const std::string name =
            std::string("possible-call-card-") + (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
        ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }
}

} // namespace
} // namespace mirvak
