// The silence skip controller over the review's model with a scripted
// player and an injected clock: when it installs its observer, when it
// skips, what the tracker keeps, and which plan is published.

#include "Mirvak/review/ReviewPlaybackModel.h"
#include "Mirvak/review/SilenceSkipController.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

Meeting meeting(double length) {
    Meeting meeting("Standup", 0, {Source{"app", "Meeting audio", "audio"}});
    meeting.state = SessionState::finalized;
    Segment segment;
    segment.id = "S1";
    segment.sourceID = "app";
    segment.file = "a.mov";
    segment.duration = length;
    meeting.segments.push_back(segment);
    return meeting;
}

class SilenceSkipControllerTest : public testing::Test {
protected:
    SilenceSkipControllerTest() {
        auto scripted = std::make_unique<ScriptedMediaPlayer>();
        player = scripted.get();
        model = std::make_unique<ReviewPlaybackModel>(std::move(scripted));
        controller = std::make_unique<SilenceSkipController>([this] { return now; });
        SilenceSkipPlan plan;
        plan.intervals = {{10, 20}, {30, 35}, {40, 40.2}};
        plan.duration = 60;
        plan.hasTranscript = true;
        controller->apply(plan);
    }
    ~SilenceSkipControllerTest() override {
        controller.reset();
        model.reset();
    }

    void serve() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The model plays the meeting from `start`.
    void playFrom(double start) {
        model->activate(entry, nullptr, PlaybackRequest::make(entry.id(), "", start), std::nullopt,
                        [](const ArchiveEntry&, const std::optional<std::string>&) {
                            auto timeline = std::make_shared<PlaybackTimeline>();
                            timeline->duration = 60;
                            std::promise<MediaPlayer::Item> ready;
                            ready.set_value(timeline);
                            return ready.get_future();
                        });
        ASSERT_TRUE(processEventsUntil([&] { return player->seekPending(); }));
        player->completeSeek();
        serve();
        model->togglePlayback();
        serve();
    }
    void attach() {
        controller->setPlayback(model.get());
        controller->setEnabled(true);
        controller->startObserving();
    }
    // One tick of playback a tenth of a second later.
    void tick(double time) {
        now += 0.1;
        player->play(time);
        serve();
    }

    ArchiveEntry entry{"/meetings/standup", meeting(60)};
    double now = 500;
    ScriptedMediaPlayer* player = nullptr;
    std::unique_ptr<ReviewPlaybackModel> model;
    std::unique_ptr<SilenceSkipController> controller;
};

TEST_F(SilenceSkipControllerTest, ObservesOnlyWhenEnabledAndAttached) {
    controller->setEnabled(true);
    EXPECT_FALSE(controller->isObserving());
    controller->setPlayback(model.get());
    controller->startObserving();
    EXPECT_TRUE(controller->isObserving());
    // The same flag again adds no second observer: one stop leaves none.
    controller->setEnabled(true);
    controller->stopObserving();
    playFrom(5);
    tick(5.1);
    EXPECT_EQ(controller->tracker().previous(), std::nullopt);
}

TEST_F(SilenceSkipControllerTest, PlayingIntoASilenceSkipsToItsEnd) {
    playFrom(9.8);
    attach();
    tick(9.9);
    tick(10.0);
    serve();
    ASSERT_TRUE(player->seekPending());
    EXPECT_DOUBLE_EQ(player->seeks.back(), 20);
    tick(10.1); // ticks during the skip decide nothing
    EXPECT_EQ(player->seeks.size(), 2u);
    player->completeSeek();
    serve();
    EXPECT_EQ(controller->tracker().previous(), 20);
    tick(20.1); // the jump is not taken for a seek
    tick(29.8); // a seek outside any silence, then on into the next one
    tick(29.9);
    tick(30.0);
    serve();
    EXPECT_DOUBLE_EQ(player->seeks.back(), 35);
}

TEST_F(SilenceSkipControllerTest, SwitchingOffCancelsThePendingSkipAndTheFirstTickOnNeverSkips) {
    playFrom(9.8);
    attach();
    tick(9.9);
    tick(10.0);
    ASSERT_TRUE(player->seekPending());
    controller->setEnabled(false); // while the skip's seek runs
    EXPECT_FALSE(controller->isObserving());
    player->completeSeek();
    serve();
    EXPECT_EQ(controller->tracker().previous(), std::nullopt);
    controller->setEnabled(true);
    tick(20.1);
    tick(30.0); // the first tick after switching on never skips
    serve();
    EXPECT_EQ(player->seeks.size(), 2u);
    EXPECT_EQ(controller->tracker().previous(), 30.0);
}

TEST_F(SilenceSkipControllerTest, ASeekIntoASilenceIsLeftAloneAndTheNextOneSkipped) {
    playFrom(5);
    attach();
    tick(5.1);
    tick(15); // a seek lands in the middle of a silence
    tick(15.1);
    serve();
    EXPECT_EQ(player->seeks.size(), 1u);
    ASSERT_TRUE(controller->tracker().suppressed().has_value());
    // A new plan with the stretch still silent keeps it suppressed.
    SilenceSkipPlan plan = controller->plan();
    plan.intervals.push_back({50, 55});
    controller->apply(plan);
    EXPECT_TRUE(controller->tracker().suppressed().has_value());
    tick(29.95);
    tick(30.05);
    serve();
    EXPECT_DOUBLE_EQ(player->seeks.back(), 35);
}

TEST_F(SilenceSkipControllerTest, NoSkipWhenLoadingOrForAnEndTooClose) {
    playFrom(39.8);
    attach();
    tick(39.9);
    tick(40.0); // the end is 0.2 s ahead
    serve();
    EXPECT_EQ(player->seeks.size(), 1u);
    // While the model loads, the tracker still follows.
    model->skip(-31); // to 9.1, a seek under way
    ASSERT_TRUE(model->isLoading());
    tick(9.9);
    tick(10.0);
    serve();
    EXPECT_EQ(player->seeks.size(), 2u);
    EXPECT_EQ(controller->tracker().previous(), 10.0);
}

TEST_F(SilenceSkipControllerTest, ASkipInterruptedByAUserSeekKeepsThePreviousPosition) {
    playFrom(9.8);
    attach();
    tick(9.9);
    tick(10.0);
    serve();
    ASSERT_DOUBLE_EQ(player->seeks.back(), 20);
    player->seek(3, {}); // the user's seek supersedes the skip's
    serve();
    EXPECT_EQ(controller->tracker().previous(), 10.0);
}

TEST_F(SilenceSkipControllerTest, OnlyTheLastPreparationPublishes) {
    controller->preparePlan(meeting(100), {}, std::nullopt);
    controller->preparePlan(meeting(70), {}, std::nullopt);
    EXPECT_TRUE(controller->isPlanning());
    ASSERT_TRUE(processEventsUntil([&] { return !controller->isPlanning(); }));
    serve();
    EXPECT_DOUBLE_EQ(controller->plan().duration, 70);
    EXPECT_FALSE(controller->plan().hasTranscript);
}

} // namespace
} // namespace mirvak::test
