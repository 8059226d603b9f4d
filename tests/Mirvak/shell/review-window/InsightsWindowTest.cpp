// The review's "Insights" section in the real main window on the test X
// server: a meeting recorded by the application's own capture worker with
// a test microphone, carried on to two minutes, with a transcript of the
// microphone (the user) and one of the meeting audio (a colleague's long
// explanation). The section tells the user's share of the talk, and its
// "Play" moves the player to the start of the longest monologue. Each state
// is kept as a screenshot.
#include "Mirvak/meeting/MeetingInsightsContent.h"
#include "Mirvak/meeting/MeetingInsightsView.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

constexpr double meetingSeconds = 120;
constexpr double monologueStart = 40;

class InsightsWindowTest : public RecordedMeetingWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(recordWithVoice(meetingSeconds));
        const Meeting meeting = Archive::read(folder);
        TranscriptArtifacts::save(
            TranscriptDocument("MIC1", meeting.id(), microphone, "model", "en",
                               {said("m1", 5, 12, "Um, so, can we look at the rollout plan first?"),
                                said("m2", 80, 90, "Like, that sounds right to me. Let's ship it on Monday.")}),
            folder);
        TranscriptArtifacts::save(
            TranscriptDocument(
                "APP1", meeting.id(), audio, "model", "en",
                {said("a1", 13, 20, "Sure, give me a second to share my screen.", "Ana"),
                 said("a2", monologueStart, 60, "The rollout goes region by region, starting in the north.", "Ana"),
                 said("a3", 61, 78, "Each region waits a day for the error rate to settle before the next.",
                      "Ana")}),
            folder);

        launch();
    }
};

TEST_F(InsightsWindowTest, TheSectionTellsTheTalkShareAndPlaysTheLongestMonologue) {
    store->openReview(store->entries().front());
    ASSERT_TRUE(serveUntil([&] { return review() && review()->playbackReady(); }));
    ReviewView* shown = review();
    auto* insights = qobject_cast<MeetingInsightsView*>(shown->row(ReviewColumnRow::insights));
    ASSERT_TRUE(insights) << "the review places the Insights section";
    ASSERT_TRUE(serveUntil([&] { return insights->isVisible() && insights->content(); }));
    MeetingInsightsContent* content = insights->content();

    // You spoke 17 of the 61 seconds of speech.
    ASSERT_TRUE(content->youSpokeLabel());
    EXPECT_EQ(content->youSpokeLabel()->text(), "You spoke 28% of the time");
    ASSERT_TRUE(content->tileDetail("Longest monologue"));
    EXPECT_EQ(content->tileDetail("Longest monologue")->text(), QString::fromUtf8("Ana \u00B7 38s at 0:40"));
    shown->column()->ensureWidgetVisible(content->playButton());
    ASSERT_TRUE(serveUntil([&] { return content->playButton()->isVisible(); }));
    screenshot("insights-window-section.png");

    ASSERT_TRUE(clickOn(content->playButton()));
    ASSERT_TRUE(serveUntil([&] {
        const std::optional<double> time = shown->playback().currentTime();
        return time && std::abs(*time - monologueStart) <= 1.0;
    })) << shown->playback().currentTime().value_or(-1);
    screenshot("insights-window-playing.png");
}

} // namespace
} // namespace mirvak::test
