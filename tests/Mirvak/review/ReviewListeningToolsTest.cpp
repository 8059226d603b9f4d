// The listening tools of the review's playback model — the A-B repeat
// range, the sleep timer and speaker-only playback — over a scripted
// player and item function, with a hand-released sleep and an injected
// wall clock: no sleeps, no real timers.

#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/app/ScriptedPlayerItems.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

// Tests one playback model by feeding it positions from a scripted player and checking the seeks,
// speed, stop time and notice that come back. The fixture builds a model and activates it on a
// two-minute recording. A seek the model asks for stays pending until the test lands it, so a test
// can look at the state before and after the landing. Track assemblies and sleep waits are held in
// the same way and finished by hand, by index. The repeat range, the sleep timer and speaker-only
// playback share one playhead and one notice, so many tests check how one tool affects another.
constexpr double recordingLength = 120;
// The expected text for a start marked at 75 seconds: 75 = 1 × 60 + 15, shown as 1:15.
constexpr const char* startNotice = "Start marked at 1:15. Mark the end to repeat this range.";

Meeting meeting() {
    Meeting meeting("Planning", 0,
                    {Source{"screen", "Meeting window", "video"}, Source{"app", "Meeting audio", "audio"},
                     Source{"mic-a", "Desk microphone", "microphone"}, Source{"mic-b", "Headset", "microphone"}},
                    "mic-a");
    meeting.state = SessionState::finalized;
    return meeting;
}

// Sleep waits the test ends by hand, newest last.
struct HeldSleeps {
    struct Wait {
        double seconds;
        std::stop_token stop;
        std::function<void(std::exception_ptr)> done;
    };
    std::vector<Wait> waits;

    // The returned function keeps a pointer to this object and appends to its list, so the object
    // must stay in place for as long as the model may start a wait.
    ReviewPlaybackModel::SleepFunction function() {
        return [this](double seconds, std::stop_token stop, std::function<void(std::exception_ptr)> done) {
            waits.push_back({seconds, std::move(stop), std::move(done)});
        };
    }
};

// The members are public because the case tables hold lambdas that work on a
// ReviewListeningToolsTest reference. A test body is a member of a derived class and could not
// reach protected members through such a reference.
class ReviewListeningToolsTest : public testing::Test {
public:
    ReviewListeningToolsTest() { fresh(); }

    // A new model and player, active and ready at 0 on the first microphone.
    void fresh() {
        // The old model goes first because it owns the player that the raw pointer refers to. The
        // recorded calls and waits are then cleared, so that index 0 means the new model's first
        // assembly and first timer.
        model.reset();
        items.calls.clear();
        sleeps.waits.clear();
        auto scripted = std::make_unique<ScriptedMediaPlayer>();
        // The pointer is taken before ownership moves into the model. It is valid only while that
        // model lives, and fresh() replaces both together.
        player = scripted.get();
        model = std::make_unique<ReviewPlaybackModel>(
            std::move(scripted), [this] { return uptime; }, nullptr, [this] { return now; });
        model->activate(entry, nullptr, PlaybackRequest::make(entry.id(), "mic-a", 0), std::nullopt,
                        items.function());
        ready(0);
    }

    // A fatal assertion returns only from the helper it stands in, so after a timeout the failure
    // is recorded but the calling test runs on.
    void until(const std::function<bool()>& done) { ASSERT_TRUE(processEventsUntil(done, std::chrono::seconds(10))); }
    void serve() {
        // Two passes, so that work queued while the first one runs gets another turn before the
        // test looks at the result.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The n-th assembly finishes (with a duration) and its seek lands.
    void ready(std::size_t assembly, double duration = recordingLength) {
        // Waits for the call to exist before resolving it: assembly 1 needs at least two recorded
        // calls. The index counts from the last fresh(), which itself uses up assembly 0.
        until([&] { return items.calls.size() > assembly; });
        items.resolve(assembly, duration);
        until([&] { return player->seekPending(); });
        land();
    }
    // The pending seek lands.
    void land() {
        ASSERT_TRUE(player->seekPending());
        player->completeSeek();
        serve();
    }
    void playFrom(double seconds) {
        // Asks for the microphone already selected, so the seek runs on the loaded track. The seek
        // must be pending as soon as the request returns, since land() fails otherwise.
        model->handle(PlaybackRequest::make(entry.id(), model->microphone(), seconds), true);
        land();
    }
    PlaybackRequest passage(std::string source, double start) {
        return PlaybackRequest::make(entry.id(), std::move(source), start);
    }

    ArchiveEntry entry{"/meetings/planning", meeting()};
    double uptime = 1000;
    double now = 1'800'000'000;
    ScriptedMediaPlayer* player = nullptr;
    std::unique_ptr<ReviewPlaybackModel> model;
    ScriptedPlayerItems items{recordingLength, {}};
    HeldSleeps sleeps;
};

// --- Repeat range ---------------------------------------------------------------

TEST_F(ReviewListeningToolsTest, MarkingAStartTellsTheTimeAndAsksForTheEnd) {
    playFrom(75);
    model->togglePlayback(); // paused: marking does not need playback
    model->markRepeatStart();
    EXPECT_EQ(model->repeatStart(), 75);
    EXPECT_FALSE(model->repeatRange());
    EXPECT_EQ(model->listeningNotice(), startNotice);

    // At the end there is nothing left to repeat: nothing changes.
    model->clearRepeat();
    // The playhead is now at 120 of 120 seconds, so a mark here could never be followed by an end.
    player->reachEnd(recordingLength);
    model->markRepeatStart();
    EXPECT_FALSE(model->repeatStart());
    EXPECT_FALSE(model->listeningNotice());
}

struct RangeCase {
    const char* name;
    double start;
    double end;
    bool accepted;
};

// Pins the limits of a range: at least 0.25 seconds long, not before 0 and not past the
// recording's end, with both limits included. So 75 to 75.25 passes and 75 to 75.2 does not, while
// 110 to 120 passes and 110 to 121 does not. The value 75.25 has an exact binary form, so the
// boundary row is not blurred by rounding.
TEST_F(ReviewListeningToolsTest, RangesAreCheckedBeforeAnythingChanges) {
    const RangeCase cases[] = {
        {"a fifth of a second", 75, 75.2, false},
        {"exactly a quarter-second", 75, 75.25, true},
        {"end before start", 80, 75, false},
        {"past the recording", 110, 121, false},
        {"ends at the recording's end", 110, 120, true},
        {"negative start", -1, 5, false},
        {"not a number", std::nan(""), 5, false},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        model->clearRepeat();
        model->setSpeed(1.5F);
        // Counted after the range is cleared and the speed is set, so that only a seek caused by
        // the range itself could change the number.
        const std::size_t seeks = player->seeks.size();
        EXPECT_EQ(model->setRepeatRange(c.start, c.end), c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(model->repeatRange());
            EXPECT_EQ(model->repeatRange()->start, c.start);
            EXPECT_EQ(model->repeatRange()->end, c.end);
            EXPECT_EQ(model->repeatStart(), c.start);
            EXPECT_FALSE(model->listeningNotice());
            EXPECT_EQ(player->seeks.back(), c.start);
            land();
            EXPECT_EQ(player->rate(), 1.5) << "plays from the start at the chosen speed";
        } else {
            EXPECT_FALSE(model->repeatRange());
            EXPECT_EQ(model->listeningNotice(), ReviewPlaybackModel::repeatRefusedNotice);
            EXPECT_EQ(player->seeks.size(), seeks) << "a refused range leaves the playhead alone";
        }
    }
}

// The range's end is taken 0.005 seconds early. With an end of 80 the limit is 79.995, so a
// reported position of 79.99 stays inside and 79.996 sends the playhead back to 75. The loop runs
// three times to show that its own seek, unlike a listener's move, does not clear the range.
TEST_F(ReviewListeningToolsTest, ARangeLoopsWhilePlayingAndNeverMovesAPausedPlayer) {
    ASSERT_TRUE(model->setRepeatRange(75, 80));
    land();
    ASSERT_TRUE(model->isPlaying());
    for (int loop = 0; loop < 3; ++loop) {
        SCOPED_TRACE(loop);
        player->play(77);
        player->play(79.99);
        EXPECT_FALSE(player->seekPending()) << "still inside the range";
        player->play(79.996); // crosses the end − 0.005 s
        ASSERT_TRUE(player->seekPending());
        EXPECT_EQ(player->seeks.back(), 75);
        land();
        EXPECT_EQ(player->rate(), 1) << "the loop keeps playing";
        EXPECT_TRUE(model->repeatRange()) << "the range's own loop keeps it";
    }

    // Paused outside the range: left alone; once it plays, it loops back.
    model->togglePlayback();
    serve();
    // The position 95 is far past the range's end, yet no seek follows while the model is paused.
    // The same situation at 95.1 after resuming does loop.
    player->play(95);
    EXPECT_FALSE(player->seekPending());
    model->togglePlayback();
    serve();
    player->play(95.1);
    ASSERT_TRUE(player->seekPending());
    EXPECT_EQ(player->seeks.back(), 75);
}

// The range ends exactly where the recording does, so playback can stop at the end before the loop
// acts. Pressing play must then go to 100, the start of the range, not to 0.
TEST_F(ReviewListeningToolsTest, PlayAtTheEndRestartsAtTheRangeStart) {
    ASSERT_TRUE(model->setRepeatRange(100, 120));
    land();
    player->reachEnd(recordingLength);
    serve();
    model->togglePlayback();
    EXPECT_EQ(player->seeks.back(), 100);
    EXPECT_TRUE(model->repeatRange());
}

struct MoveCase {
    const char* name;
    std::function<void(ReviewListeningToolsTest&)> move;
    bool keepsRange;
};

// Each row starts from a new model with a range of 75 to 80 and makes one move. Where the range
// goes, the marked start must go with it, so both are compared with the same flag.
TEST_F(ReviewListeningToolsTest, MovesClearTheRangeButSpeedAndTheSleepTimerKeepIt) {
    const MoveCase cases[] = {
        {"a playback request", [](auto& t) { t.model->handle(t.passage("mic-a", 10), true); }, false},
        {"a skip", [](auto& t) { t.model->skip(-5); }, false},
        {"back", [](auto& t) { t.model->goBack(); }, false},
        {"forward",
         [](auto& t) {
             t.model->goBack();
             t.land();
             // Going back has already cleared the range. It is set again here, or the step forward
             // would have nothing to clear and the row would prove nothing.
             t.model->setRepeatRange(75, 80);
             t.land();
             t.model->goForward();
         },
         false},
        {"a microphone change", [](auto& t) { t.model->selectMicrophone("mic-b"); }, false},
        {"a typed jump", [](auto& t) { t.model->jumpToTimestamp("0:30"); }, false},
        {"a speed change", [](auto& t) { t.model->setSpeed(2); }, true},
        {"the sleep timer's pause",
         [](auto& t) {
             t.model->startSleepTimer(60, t.sleeps.function());
             // Ends the newest wait as if its time had run out. The pause that follows also seeks,
             // but to the current position, so it does not count as a move.
             t.sleeps.waits.back().done(nullptr);
         },
         true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        playFrom(50); // leaves a point in the back history
        ASSERT_TRUE(model->setRepeatRange(75, 80));
        land();
        c.move(*this);
        EXPECT_EQ(model->repeatRange().has_value(), c.keepsRange);
        EXPECT_EQ(model->repeatStart().has_value(), c.keepsRange);
    }
}

// The range is accepted before the other microphone's track length is known and is checked again
// once the track is ready. Here the passage ends at 115 and the track at 110, so both the range
// and its start are dropped.
TEST_F(ReviewListeningToolsTest, ARepeatedPassageLongerThanItsTrackIsCleared) {
    // The passage lies on the other microphone: its track is assembled anew,
    // and that one is shorter than the passage's end.
    model->repeatPassage(passage("mic-b", 100), 115);
    EXPECT_EQ(model->microphone(), "mic-b");
    EXPECT_TRUE(model->repeatRange());
    ready(1, 110);
    EXPECT_FALSE(model->repeatRange());
    EXPECT_FALSE(model->repeatStart());
}

// Unlike setRepeatRange(), which explains a refusal, repeatPassage() leaves no notice. The first
// passage is only 0.1 seconds long; the second is long enough but belongs to a different meeting.
TEST_F(ReviewListeningToolsTest, APassageThatMakesNoRangeIsIgnoredSilently) {
    const std::size_t seeks = player->seeks.size();
    model->repeatPassage(passage("mic-a", 100), 100.1);
    model->repeatPassage(PlaybackRequest::make("another meeting", "mic-a", 10), 20);
    EXPECT_FALSE(model->repeatRange());
    EXPECT_FALSE(model->listeningNotice());
    EXPECT_EQ(player->seeks.size(), seeks);

    model->repeatPassage(passage("mic-a", 10), 20);
    EXPECT_EQ(player->seeks.back(), 10);
    EXPECT_EQ(model->navigationHistory().back.size(), 1U) << "the departure is recorded";
}

// --- Sleep timer ------------------------------------------------------------------

TEST_F(ReviewListeningToolsTest, TimersOutsideOneDayAreIgnored) {
    // The accepted lengths lie above 0 and go up to 86,400 seconds, that limit included. For the
    // refused values the sleep function must not even be called, hence the check that no wait was
    // stored.
    for (double seconds : {0.0, -5.0, 86401.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(seconds);
        model->startSleepTimer(seconds, sleeps.function());
        EXPECT_FALSE(model->sleepDeadline());
        EXPECT_TRUE(sleeps.waits.empty());
    }
    model->startSleepTimer(86400, sleeps.function());
    // The deadline is a wall-clock time, not a remaining length: 1,800,000,000 + 86,400 =
    // 1,800,086,400.
    EXPECT_EQ(model->sleepDeadline(), now + 86400);
}

TEST_F(ReviewListeningToolsTest, ATimerPausesWherePlaybackIsAndSaysSo) {
    playFrom(10);
    model->startSleepTimer(900, sleeps.function());
    ASSERT_EQ(sleeps.waits.size(), 1U);
    EXPECT_EQ(sleeps.waits[0].seconds, 900);
    EXPECT_EQ(model->sleepDeadline(), now + 900);

    player->play(42.5);
    sleeps.waits[0].done(nullptr);
    EXPECT_FALSE(model->sleepDeadline());
    // The timer pauses by a seek to the last reported position, so playback can later resume at
    // 42.5 seconds.
    EXPECT_EQ(player->seeks.back(), 42.5);
    land();
    EXPECT_EQ(player->rate(), 0);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->listeningNotice(), ReviewPlaybackModel::sleepFinishedNotice);
}

// One way for a wait to end. An empty step means nothing happens in between, and a null failure
// means the wait ran out normally. The notice is read only where the timer acts, so its null in
// the other rows is never compared.
struct SleepEndCase {
    const char* name;
    std::function<void(ReviewListeningToolsTest&)> between; // after the start, before the wake-up
    std::exception_ptr failure;
    bool acts;
    const char* notice;
};

// A callback may arrive after its timer was cancelled, replaced or closed with the review, and
// must then change nothing. A cancellation error is also ignored, even with the timer still
// current. Any other error ends the current timer with a notice but does not pause playback.
TEST_F(ReviewListeningToolsTest, OnlyTheRunningTimerActs) {
    const SleepEndCase cases[] = {
        {"the wait fails", {}, std::make_exception_ptr(Error("timer lost")), true, ReviewPlaybackModel::sleepFailedNotice},
        {"the wait is cancelled", {}, std::make_exception_ptr(CancellationError()), false, nullptr},
        {"cancelled first", [](auto& t) { t.model->cancelSleepTimer(); }, nullptr, false, nullptr},
        {"replaced by a new timer", [](auto& t) { t.model->startSleepTimer(60, t.sleeps.function()); }, nullptr,
         false, nullptr},
        {"the review closed", [](auto& t) { t.model->deactivate(); }, nullptr, false, nullptr},
    };
    for (const SleepEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        playFrom(10);
        model->startSleepTimer(300, sleeps.function());
        if (c.between) {
            c.between(*this);
        }
        // The front entry is the first timer even when a replacement has added a second. The token
        // is read before the callback runs, so the stop must have come from the step in between.
        const bool stopped = sleeps.waits.front().stop.stop_requested();
        const auto deadline = model->sleepDeadline();
        const std::size_t seeks = player->seeks.size();
        sleeps.waits.front().done(c.failure);
        EXPECT_EQ(player->seeks.size(), seeks) << "no pause is requested";
        if (c.acts) {
            EXPECT_FALSE(model->sleepDeadline());
            EXPECT_EQ(model->listeningNotice(), c.notice);
            EXPECT_TRUE(model->isPlaying()) << "a failed timer leaves playback running";
        } else {
            // In the replacement row this is the new timer's deadline, now + 60, which the old
            // 300-second wait must not clear.
            EXPECT_EQ(model->sleepDeadline(), deadline);
            EXPECT_FALSE(model->listeningNotice());
        }
        if (c.between) {
            EXPECT_TRUE(stopped) << "a timer that no longer counts is stopped";
        }
    }
}

// The sleep function throws at once instead of calling back later. The model must catch that,
// leave no deadline behind and show the same notice as for a wait that fails while running.
TEST_F(ReviewListeningToolsTest, AWaitThatCannotStartIsAnUnexpectedStop) {
    model->startSleepTimer(300, [](double, std::stop_token, std::function<void(std::exception_ptr)>) {
        throw Error("no timer");
    });
    EXPECT_FALSE(model->sleepDeadline());
    EXPECT_EQ(model->listeningNotice(), ReviewPlaybackModel::sleepFailedNotice);
}

// --- Speaker-only playback ----------------------------------------------------------

ReviewPlaybackModel::SpeakerPlans plansForA() {
    return {{"mic-a", SpeakerPlaybackPlan({{10, 20}, {30, 40}, {70, 80}})}};
}

// Traces a whole run over the plan: the playhead moves from 5 into the first passage at 10, then
// 20.02 leads to 30 and 40.03 to 70. At 80.03 no passage is left, so playback stops and the
// playhead is set back to 80.
TEST_F(ReviewListeningToolsTest, SpeakerOnlyPlaybackJumpsGapsAndPausesAtTheLastPassage) {
    ASSERT_TRUE(model->setRepeatRange(5, 8));
    land();
    model->applySpeakerPlans(plansForA(), std::nullopt);
    EXPECT_FALSE(model->repeatRange()) << "switching it on clears the range";
    EXPECT_EQ(player->seeks.back(), 10) << "the playhead moves into the first passage";
    land();
    EXPECT_FALSE(model->isPlaying()) << "and pauses";

    model->togglePlayback();
    serve();
    player->play(15);
    EXPECT_FALSE(player->seekPending());
    player->play(20.02); // the passage's end is crossed
    ASSERT_TRUE(player->seekPending());
    EXPECT_EQ(player->seeks.back(), 30);
    land();
    EXPECT_TRUE(model->isPlaying()) << "the jump keeps playing";

    player->play(40.03);
    EXPECT_EQ(player->seeks.back(), 70);
    land();
    player->play(80.03);
    EXPECT_EQ(player->rate(), 0) << "after the last passage playback pauses";
    ASSERT_TRUE(player->seekPending());
    EXPECT_EQ(player->seeks.back(), 80);
    land();
    EXPECT_FALSE(model->isPlaying());

    // With a last passage that runs to the recording's end, play at the end
    // starts again at the first passage.
    model->applySpeakerPlans(ReviewPlaybackModel::SpeakerPlans{{"mic-a", SpeakerPlaybackPlan({{10, 20}, {100, 120}})}},
                             std::nullopt);
    land();
    model->togglePlayback();
    serve();
    player->reachEnd(recordingLength);
    serve();
    // The last passage ends at 120, the same place as the recording, so there is no overshoot to
    // correct.
    EXPECT_FALSE(player->seekPending()) << "already at the plan's end";
    model->togglePlayback();
    EXPECT_EQ(player->seeks.back(), 10);
    land();
    EXPECT_TRUE(model->isPlaying());
}

// The player ends the sound at a passage's or a range's end itself, so a
// jump that a busy machine holds up lets nothing of the gap be heard.
TEST_F(ReviewListeningToolsTest, ThePlayerIsToldToStopAtEachPassagesOrTheRangesEnd) {
    EXPECT_EQ(player->stopTime(), std::nullopt) << "plain playback runs to the end";

    model->applySpeakerPlans(plansForA(), std::nullopt);
    EXPECT_EQ(player->stopTime(), 20) << "set before the seek into the first passage";
    land();
    model->togglePlayback();
    serve();
    // The last position reported before the stop is 19.9, still inside the passage. The jump must
    // therefore come from the stop itself and not from a position past 20.
    player->play(19.9);
    player->reachStop();
    ASSERT_TRUE(player->seekPending()) << "reaching the stop is the passage's end";
    EXPECT_EQ(player->seeks.back(), 30);
    EXPECT_EQ(player->stopTime(), 40) << "the next passage's end, before its seek lands";
    land();
    // 72 lies inside the passage from 70 to 80, so the stop must follow the playhead to 80 and not
    // stay at the second passage's 40.
    model->handle(passage("mic-a", 72), true);
    EXPECT_EQ(player->stopTime(), 80);
    land();
    player->reachStop();
    EXPECT_EQ(player->rate(), 0) << "the last passage's end pauses";

    model->applySpeakerPlans(std::nullopt, std::nullopt);
    EXPECT_EQ(player->stopTime(), std::nullopt);
    land();

    ASSERT_TRUE(model->setRepeatRange(50, 55));
    EXPECT_EQ(player->stopTime(), 55);
    land();
    player->reachStop();
    ASSERT_TRUE(player->seekPending());
    EXPECT_EQ(player->seeks.back(), 50) << "the range loops from its stop";
    land();
    model->skip(30);
    EXPECT_EQ(player->stopTime(), std::nullopt) << "a move clears the range and its stop";
}

// A target in a gap moves forward to the next passage: 25 becomes 30 and plays. A target after the
// last passage moves back to its end: 100 becomes 80 and stays paused.
TEST_F(ReviewListeningToolsTest, SeeksLandOnThePlanAndMayNotPlayPastIt) {
    model->applySpeakerPlans(plansForA(), std::nullopt);
    land();
    model->handle(passage("mic-a", 25), true);
    EXPECT_EQ(player->seeks.back(), 30);
    land();
    EXPECT_TRUE(model->isPlaying());

    model->handle(passage("mic-a", 100), true);
    EXPECT_EQ(player->seeks.back(), 80);
    land();
    EXPECT_FALSE(model->isPlaying()) << "past the last passage nothing plays";

    // Past the last passage, switching plans on wraps to the first one.
    model->applySpeakerPlans(plansForA(), std::nullopt);
    EXPECT_EQ(player->seeks.back(), 10);
}

// The playhead was at 35, but with no passage to go to it lands on 0 and stays paused. The active
// plan is then present with no intervals, which differs from having no plan at all, the state when
// speaker-only playback is off.
TEST_F(ReviewListeningToolsTest, AMicrophoneWithoutAPlanStopsAtTheStart) {
    playFrom(35);
    model->applySpeakerPlans(plansForA(), std::nullopt);
    land();
    model->selectMicrophone("mic-b");
    ready(1);
    EXPECT_EQ(player->seeks.back(), 0) << "an empty plan has no target";
    EXPECT_FALSE(model->isPlaying());
    ASSERT_TRUE(model->activeSpeakerPlan());
    EXPECT_TRUE(model->activeSpeakerPlan()->intervals().empty());

    // Marks are refused while speaker-only playback is on.
    model->markRepeatStart();
    EXPECT_FALSE(model->repeatStart());
    EXPECT_FALSE(model->setRepeatRange(0, 10));
}

// The passage from 50 to 55 lies in the plan's gap from 40 to 70. Were the plans still on when the
// seek is made, the playhead would be moved to 70.
TEST_F(ReviewListeningToolsTest, RepeatingAPassageSwitchesSpeakerOnlyPlaybackOffFirst) {
    model->applySpeakerPlans(plansForA(), std::nullopt);
    land();
    model->repeatPassage(passage("mic-a", 50), 55);
    EXPECT_FALSE(model->speakerPlans());
    EXPECT_FALSE(model->activeSpeakerPlan());
    ASSERT_TRUE(model->repeatRange());
    EXPECT_EQ(player->seeks.back(), 50) << "the gap at 50 s is no longer skipped";
    land();
    EXPECT_TRUE(model->isPlaying());
    player->play(55);
    EXPECT_EQ(player->seeks.back(), 50);
}

TEST_F(ReviewListeningToolsTest, PlansOffKeepThePlayheadAndTheClosedReviewDropsThem) {
    model->applySpeakerPlans(std::nullopt, std::nullopt);
    // The single seek is the one the fixture landed while getting the model ready.
    EXPECT_TRUE(player->seeks.size() == 1U) << "off while off does nothing";

    // 15 lies inside the first passage, so switching the plans on and off again must bring the
    // playhead back to the same place.
    playFrom(15);
    model->applySpeakerPlans(plansForA(), std::nullopt);
    land();
    model->applySpeakerPlans(std::nullopt, std::nullopt);
    EXPECT_EQ(player->seeks.back(), 15);
    land();
    model->applySpeakerPlans(plansForA(), std::nullopt);
    land();
    model->deactivate();
    EXPECT_FALSE(model->speakerPlans());
}

} // namespace
} // namespace mirvak::test
