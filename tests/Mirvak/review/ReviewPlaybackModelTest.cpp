// The review's playback model over a scripted player, a scripted item
// function and a real position store over a scripted persistence: restore,
// requests, assembly failures, checkpoints, the context replay and the
// operations' edge cases, each with injected time and no sleeps.

#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/app/ScriptedPlayerItems.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <mutex>

namespace mirvak::test {
namespace {

// The table rows are chosen around this length: 120 is exactly the end, a typed 121 lies outside,
// and a skip to 160 is cut back to 120. Change it and those rows have to change too.
constexpr double recordingLength = 120;

// Remembered positions held in memory; a read waits for the test when no
// answer is set.
class ScriptedPersistence : public PlaybackPositionPersistence {
public:
    // With an answer set the future is satisfied at once. Without one its promise is kept in held_
    // and the caller waits until release. Just one waiting read is held, so a second would replace
    // the first. Each call is counted either way, so reads() of 0 proves the store was never
    // asked.
    std::future<std::optional<PlaybackPosition>> position(ArchiveEntry) override {
        std::lock_guard lock(mutex_);
        ++reads_;
        if (answer_) {
            std::promise<std::optional<PlaybackPosition>> ready;
            ready.set_value(*answer_);
            return ready.get_future();
        }
        held_ = std::promise<std::optional<PlaybackPosition>>();
        return held_->get_future();
    }
    std::future<void> save(PlaybackPosition position, ArchiveEntry) override {
        std::lock_guard lock(mutex_);
        // Recorded before the returned future is satisfied, so whoever has waited for a save finds
        // it in saves().
        saves_.push_back(position);
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }

    void answer(std::optional<PlaybackPosition> position) {
        std::lock_guard lock(mutex_);
        // Even std::nullopt counts as an answer here: it fills the outer optional with an empty
        // inner one, "nothing remembered". Reads then no longer wait.
        answer_ = position;
    }
    // Answers the read waiting for the test, if any.
    void release(std::optional<PlaybackPosition> position) {
        std::lock_guard lock(mutex_);
        if (held_) {
            // The future keeps its value after the promise is gone. Emptying held_ makes
            // readWaiting false and a second release harmless, where setting the same promise
            // twice would throw.
            held_->set_value(position);
            held_.reset();
        }
    }
    bool readWaiting() const {
        std::lock_guard lock(mutex_);
        return held_.has_value();
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    // Gives a copy, so a test can look through it while another save is being added.
    std::vector<PlaybackPosition> saves() const {
        std::lock_guard lock(mutex_);
        return saves_;
    }

private:
    // Guards the members below, so the store may call in from another thread while the test looks
    // on. It is mutable because the const readers lock it too.
    mutable std::mutex mutex_;
    // Two layers: the outer one is empty while no answer is set and reads must wait; the inner one
    // is empty when the answer is that nothing is remembered.
    std::optional<std::optional<PlaybackPosition>> answer_;
    std::optional<std::promise<std::optional<PlaybackPosition>>> held_;
    int reads_ = 0;
    std::vector<PlaybackPosition> saves_;
};

Meeting meeting(SessionState state) {
    // The tests lean on these sources: "mic-a", named last, is the microphone assembled when
    // nothing else is asked for, "mic-b" is a valid other choice, and "app" exists but is not a
    // microphone.
    Meeting meeting("Planning", 0,
                    {Source{"screen", "Meeting window", "video"}, Source{"app", "Meeting audio", "audio"},
                     Source{"mic-a", "Desk microphone", "microphone"}, Source{"mic-b", "Headset", "microphone"}},
                    "mic-a");
    meeting.state = state;
    return meeting;
}

class ReviewPlaybackModelTest : public testing::Test {
protected:
    ReviewPlaybackModelTest() { fresh(); }
    ~ReviewPlaybackModelTest() override {
        // Answers a read that still waits, so nothing is left hanging on it.
        persistence->release(std::nullopt);
        // Members are destroyed in reverse order of declaration, so without this the store and the
        // item function would go before the model that was handed them.
        model.reset();
    }

    // A new model, player, store and item function (a row of a table).
    void fresh() {
        // On the first call, from the constructor, there is no persistence yet to release. Later
        // calls answer the old row's waiting read before its objects go.
        if (model) {
            persistence->release(std::nullopt);
        }
        // The model goes first because it was given a bare pointer to the store.
        model.reset();
        store.reset();
        persistence = std::make_shared<ScriptedPersistence>();
        store = std::make_unique<PlaybackPositionStore>(persistence);
        auto scripted = std::make_unique<ScriptedMediaPlayer>();
        // The model owns the player. This pointer is good until the next call of fresh, which sets
        // it anew.
        player = scripted.get();
        // The clock reads the fixture's now at each call, so a test lets time pass by adding to
        // it.
        model = std::make_unique<ReviewPlaybackModel>(std::move(scripted), [this] { return now; });
        // The item function is the same object for every row, and clearing its calls makes index 0
        // the new row's first assembly. The entry and the clock are not reset here, so a row that
        // needs others sets them itself.
        items.calls.clear();
    }

    void activate(std::optional<PlaybackRequest> request = std::nullopt,
                  std::optional<MomentReviewRequest> moment = std::nullopt, bool withStore = true) {
        // Without a store there is no remembered position to wait for, and assembly begins without
        // a read. Tests that are not about restoring use this.
        model->activate(entry, withStore ? store.get() : nullptr, request, moment, items.function());
    }
    // Serves the event loop until `done` holds.
    void until(const std::function<bool()>& done) { ASSERT_TRUE(processEventsUntil(done, std::chrono::seconds(10))); }
    void serve() {
        // Two turns, because handling the first turn's events can post others that the second has
        // to deliver.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The n-th assembly finishes and its seek lands.
    void ready(std::size_t assembly = 0) {
        // The index counts assemblies since fresh, so ready(1) completes the second one, as after
        // a change of microphone. An item that arrives is always followed by a seek here, even to
        // 0, and the model is loading until that seek is completed.
        until([&] { return items.calls.size() > assembly; });
        items.resolve(assembly);
        until([&] { return player->seekPending(); });
        player->completeSeek();
        serve();
    }
    void playAt(double seconds) {
        // Toggling a paused model asks for playback; the player then reports the time given. After
        // playAt(10) the model's checkpoint is at 10.
        model->togglePlayback();
        serve();
        player->play(seconds);
        serve();
    }
    PlaybackRequest request(std::string source, double start) {
        // Carries the id of the current entry, since the model ignores requests for another
        // meeting. An empty source asks for playback without a microphone.
        return PlaybackRequest::make(entry.id(), std::move(source), start);
    }

    ArchiveEntry entry{"/meetings/planning", meeting(SessionState::finalized)};
    double now = 1000;
    ScriptedMediaPlayer* player = nullptr;
    std::unique_ptr<ReviewPlaybackModel> model;
    std::shared_ptr<ScriptedPersistence> persistence;
    std::unique_ptr<PlaybackPositionStore> store;
    ScriptedPlayerItems items{recordingLength, {}};
};

// --- Restore ------------------------------------------------------------------

struct RestoreCase {
    const char* name;
    std::optional<PlaybackPosition> remembered;
    double offset;          // where the restored item is seeked
    std::string microphone; // the microphone assembled
};

// A remembered offset counts only when it is below the length: 42.5 of 120 is kept, while 120 and
// 150 open at 0. A remembered source that is not a microphone loses only the microphone: "app" at
// 12 still opens at 12, and with none rather than with the default.
TEST_F(ReviewPlaybackModelTest, RestoresTheRememberedPositionInsideTheRecordingOnly) {
    // name, remembered position, expected offset, expected microphone
    const RestoreCase cases[] = {
        {"nothing remembered", std::nullopt, 0, "mic-a"},
        {"inside, with another microphone", PlaybackPosition{42.5, "mic-b"}, 42.5, "mic-b"},
        {"inside, without a microphone", PlaybackPosition{10, std::nullopt}, 10, ""},
        {"at the end", PlaybackPosition{recordingLength, "mic-a"}, 0, "mic-a"},
        {"after the end", PlaybackPosition{recordingLength + 30, "mic-a"}, 0, "mic-a"},
        {"a microphone that is no longer one", PlaybackPosition{12, "app"}, 12, ""},
    };
    for (const RestoreCase& row : cases) {
        SCOPED_TRACE(row.name);
        fresh();
        // Set before activation. Otherwise the read would be held and no assembly would follow.
        persistence->answer(row.remembered);
        activate();
        EXPECT_TRUE(model->isLoading());
        until([&] { return !items.calls.empty(); });
        // An absent microphone and an empty one compare alike here, so the table can write "" for
        // none.
        EXPECT_EQ(items.calls[0]->microphone.value_or(""), row.microphone);
        items.resolve(0);
        until([&] { return player->seekPending(); });
        EXPECT_DOUBLE_EQ(player->seeks.back(), row.offset);
        player->completeSeek();
        serve();
        EXPECT_FALSE(model->isLoading());
        // Restoring finds the place but does not start playback.
        EXPECT_FALSE(model->isPlaying());
        EXPECT_EQ(player->rate(), 0);
        EXPECT_EQ(model->microphone(), row.microphone);
        model->deactivate();
    }
}

// The first picture of a fresh recording comes a moment after its start;
// before it the timeline plays black. A meeting opened paused before it
// opens on it; any place the user asks for is kept as asked.
TEST_F(ReviewPlaybackModelTest, OpeningBeforeTheFirstPictureShowsIt) {
    constexpr double firstPicture = 0.32;
    // name, remembered position, request, expected seek
    const struct {
        const char* name;
        std::optional<PlaybackPosition> remembered;
        std::optional<double> requested;
        double offset;
    } rows[] = {
        {"nothing remembered", std::nullopt, std::nullopt, firstPicture},
        {"remembered before the picture", PlaybackPosition{0.1, "mic-a"}, std::nullopt, firstPicture},
        {"remembered after it", PlaybackPosition{42.5, "mic-a"}, std::nullopt, 42.5},
        {"a request for the start", std::nullopt, 0.0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        persistence->answer(row.remembered);
        // Asks whether a request exists, not whether it is above zero: the last row requests 0.0
        // and must take this branch.
        if (row.requested) {
            activate(request("mic-a", *row.requested));
        } else {
            activate();
        }
        until([&] { return !items.calls.empty(); });
        // The second argument would replace the duration, as the zero-duration test does with 0;
        // std::nullopt leaves it as scripted. The third is the time of the first picture, so 0.1
        // is moved up to 0.32 while 42.5 stays.
        items.resolve(0, std::nullopt, firstPicture);
        until([&] { return player->seekPending(); });
        EXPECT_DOUBLE_EQ(player->seeks.back(), row.offset);
        player->completeSeek();
        serve();
        EXPECT_FALSE(model->isPlaying());
        // A later move to the start goes to the start.
        model->handle(request("mic-a", 0), false);
        until([&] { return player->seekPending(); });
        EXPECT_DOUBLE_EQ(player->seeks.back(), 0);
        player->completeSeek();
        serve();
        model->deactivate();
    }
}

TEST_F(ReviewPlaybackModelTest, APlaybackRequestBeatsTheRememberedPosition) {
    persistence->answer(PlaybackPosition{50, "mic-a"});
    activate(request("mic-b", 33));
    ready();
    // An answer was ready, so a count of 0 shows that the request keeps the store from being read
    // at all, not that it overrides what was read.
    EXPECT_EQ(persistence->reads(), 0);
    EXPECT_EQ(items.calls[0]->microphone, "mic-b");
    EXPECT_DOUBLE_EQ(player->seeks.back(), 33);
    EXPECT_FALSE(model->isPlaying());
    // A request for another meeting is not this review's.
    model->handle(PlaybackRequest::make("another", "mic-b", 5), true);
    // The one seek is that of the arrival at 33; the foreign request added none.
    EXPECT_EQ(player->seeks.size(), 1u);
}

TEST_F(ReviewPlaybackModelTest, AMomentReviewReadsNothingStartsUntouchedAndSavesNothing) {
    persistence->answer(PlaybackPosition{50, "mic-a"});
    activate(std::nullopt, MomentReviewRequest{Uuid::random(), entry.id(), "M1"});
    ready();
    EXPECT_EQ(persistence->reads(), 0);
    EXPECT_DOUBLE_EQ(player->seeks.back(), 0);
    player->play(0); // periodic checkpoints at the start
    serve();
    // Deactivating is a moment when a position would normally be saved, so the empty list below
    // covers that path as well as the periodic one.
    model->deactivate();
    serve();
    EXPECT_TRUE(persistence->saves().empty());
    EXPECT_EQ(model->lastCheckpoint(), std::nullopt);
}

TEST_F(ReviewPlaybackModelTest, AMomentRequestDuringRestoreAbandonsItAndTheLateAnswerIsIgnored) {
    activate();
    // No answer was set, so the read is held and the restore stands halfway when the moment
    // request comes.
    until([&] { return persistence->readWaiting(); });
    model->noteMomentRequest(MomentReviewRequest{Uuid::random(), entry.id(), "M1"});
    ready();
    // The late answer differs from the running playback in both parts, 80 against 0 and "mic-b"
    // against "mic-a", so taking over either would be noticed.
    persistence->release(PlaybackPosition{80, "mic-b"});
    until([&] { return !persistence->readWaiting(); });
    serve();
    // Compares the whole list: one seek, to the start, and none from the late answer.
    EXPECT_EQ(player->seeks, std::vector<double>{0});
    EXPECT_EQ(model->microphone(), "mic-a");
    EXPECT_EQ(items.calls.size(), 1u);
}

// --- Assembly -----------------------------------------------------------------

TEST_F(ReviewPlaybackModelTest, AZeroDurationIsToldAndLeavesPlaybackInertUntilANewRequest) {
    activate(std::nullopt, std::nullopt, false);
    until([&] { return !items.calls.empty(); });
    // The assembly itself succeeds but reports a duration of 0, which the model has to treat as a
    // failure.
    items.resolve(0, 0);
    until([&] { return model->error().has_value(); });
    EXPECT_EQ(*model->error(), "Playback could not be assembled: This recording has no playable media duration. "
                               "Its original files have been preserved.");
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(player->currentItem(), nullptr);
    // With no item, neither playing nor skipping may reach the player: its rate stays 0 and no
    // seek is made.
    model->togglePlayback();
    model->skip(10);
    serve();
    EXPECT_EQ(player->rate(), 0);
    EXPECT_TRUE(player->seeks.empty());
    // A playback request assembles again and clears the problem.
    model->handle(request("mic-a", 5), false);
    // The problem is gone as soon as the request is taken, before the new assembly has answered.
    EXPECT_EQ(model->error(), std::nullopt);
    // Index 1, because the assembly without a duration was index 0.
    ready(1);
    EXPECT_DOUBLE_EQ(player->seeks.back(), 5);
}

TEST_F(ReviewPlaybackModelTest, AFailedAssemblyTellsItsCause) {
    activate(std::nullopt, std::nullopt, false);
    until([&] { return !items.calls.empty(); });
    items.fail(0, "The media file “a.mov” could not be read: No such file or directory");
    until([&] { return model->error().has_value(); });
    // The cause is passed on word for word behind a fixed opening.
    EXPECT_EQ(*model->error(),
              "Playback could not be assembled: The media file “a.mov” could not be read: No such file or directory");
    EXPECT_FALSE(model->isPlaying());
}

TEST_F(ReviewPlaybackModelTest, ALatePreparationForThePreviousMicrophoneIsDropped) {
    activate(std::nullopt, std::nullopt, false);
    until([&] { return !items.calls.empty(); });
    model->selectMicrophone("mic-b");
    // The second assembly is asked for within selectMicrophone itself, without a turn of the event
    // loop, so both are now under way.
    ASSERT_EQ(items.calls.size(), 2u);
    items.resolve(0);
    // There is no condition to wait for when nothing should happen, so the loop gets a few turns
    // in which a wrongly accepted item would show itself.
    serve();
    serve();
    EXPECT_EQ(player->replacements, 0);
    // The dropped item does not end the loading; only the one for "mic-b" does.
    EXPECT_TRUE(model->isLoading());
    items.resolve(1);
    until([&] { return player->seekPending(); });
    EXPECT_EQ(player->replacements, 1);
    EXPECT_EQ(model->microphone(), "mic-b");
}

// --- Checkpoints ----------------------------------------------------------------

TEST_F(ReviewPlaybackModelTest, DeactivationWhileLoadingStillSavesTheLastCheckpoint) {
    activate(std::nullopt, std::nullopt, false);
    // Leaves the first assembly unanswered, so the second activation's assembly has index 1.
    model->deactivate();
    model->activate(entry, store.get(), request("mic-a", 0), std::nullopt, items.function());
    ready(1);
    playAt(10);
    ASSERT_EQ(model->lastCheckpoint(), (PlaybackPosition{10, "mic-a"}));
    model->skip(30); // a seek under way: no checkpoint can be taken now
    ASSERT_TRUE(model->isLoading());
    model->deactivate();
    // The save lands later than the call, so the test waits for it. The offset is 10, the last one
    // played, and not 40, where the unfinished skip was heading.
    until([&] { return !persistence->saves().empty() && persistence->saves().back().offset == 10; });
    EXPECT_EQ(persistence->saves().back(), (PlaybackPosition{10, "mic-a"}));
}

TEST_F(ReviewPlaybackModelTest, CheckpointsOnlyForStoppedMeetingsAndTheEndCountsAsTheStart) {
    for (SessionState state : {SessionState::recording, SessionState::paused}) {
        SCOPED_TRACE(static_cast<int>(state));
        fresh();
        // Replaced after fresh and before activate, because activate and request both read the
        // entry.
        entry = ArchiveEntry("/meetings/live", meeting(state));
        activate(request("mic-a", 4));
        ready();
        playAt(8);
        playAt(12);
        // Playback moved to 8 and 12, yet a meeting still recording or paused leaves no
        // checkpoint.
        EXPECT_EQ(model->lastCheckpoint(), std::nullopt);
        model->deactivate();
    }
    fresh();
    entry = ArchiveEntry("/meetings/planning", meeting(SessionState::incomplete));
    // The empty source means no microphone, which is why the checkpoints below carry std::nullopt.
    activate(request("", 100));
    ready();
    playAt(110);
    EXPECT_EQ(model->lastCheckpoint(), (PlaybackPosition{110, std::nullopt}));
    player->reachEnd(recordingLength);
    serve();
    // Kept at 120, the position would lie at the end; 0 lets the next opening begin at the start.
    EXPECT_EQ(model->lastCheckpoint(), (PlaybackPosition{0, std::nullopt}));
    EXPECT_FALSE(model->isPlaying());
}

// --- Context replay -------------------------------------------------------------

struct ReplayCase {
    const char* name;
    double context; // seconds replayed
    double at;      // where playback paused
    double pause;   // seconds paused
    bool jumpedMeanwhile;
    std::optional<double> resumesFrom; // the seek the resume makes
};

// The pause must last at least 2 seconds: 1.5 replays nothing, exactly 2 does. From 42 with 5
// seconds of context playback resumes at 37; from 3 it would be -2 and is held at 0. A jump during
// the pause cancels the replay, as the place is then no longer the one where listening stopped.
TEST_F(ReviewPlaybackModelTest, ResumingAfterALongPauseReplaysContext) {
    // name, context seconds, paused at, pause length, time jump while paused, replay seek
    const ReplayCase cases[] = {
        {"a short pause", 5, 42, 1.5, false, std::nullopt},
        {"a long pause", 5, 42, 2, false, 37},
        {"near the start", 5, 3, 10, false, 0},
        {"no context chosen", 0, 42, 10, false, std::nullopt},
        {"a jump while paused", 5, 42, 10, true, std::nullopt},
    };
    for (const ReplayCase& row : cases) {
        SCOPED_TRACE(row.name);
        fresh();
        // Set for every row, because fresh has just replaced the model.
        model->setContextMirvakSeconds(row.context);
        activate(request("mic-a", row.at), std::nullopt, false);
        ready();
        playAt(row.at);
        model->togglePlayback(); // pause
        serve();
        if (row.jumpedMeanwhile) {
            // The signal alone, with no change of position, is enough to tell the model that the
            // time jumped.
            emit player->timeJumped();
            serve();
        }
        // Only the injected clock moves; the test itself does not wait.
        now += row.pause;
        // Counted before resuming, so the seek made by the assembly is not taken for a replay.
        const std::size_t seeks = player->seeks.size();
        model->togglePlayback(); // resume
        serve();
        if (row.resumesFrom) {
            ASSERT_EQ(player->seeks.size(), seeks + 1);
            EXPECT_DOUBLE_EQ(player->seeks.back(), *row.resumesFrom);
            player->completeSeek();
            serve();
            // Playback asked for by the resume has to survive the replay's seek.
            EXPECT_TRUE(model->isPlaying());
        } else {
            EXPECT_EQ(player->seeks.size(), seeks);
        }
        model->deactivate();
    }
}

// --- Operations -----------------------------------------------------------------

TEST_F(ReviewPlaybackModelTest, RequestsKeepOrDropThePlayStateByMicrophone) {
    activate(request("mic-a", 10), std::nullopt, false);
    ready();
    playAt(12);
    ASSERT_TRUE(model->isPlaying());
    // The same microphone: a seek that keeps playing.
    model->handle(request("mic-a", 40), false);
    player->completeSeek();
    serve();
    EXPECT_TRUE(model->isPlaying());
    // Still the first item: a request for the same microphone moves within it and assembles
    // nothing.
    EXPECT_EQ(player->replacements, 1);
    // Another microphone: assembled again and arrives paused.
    model->handle(request("mic-b", 50), false);
    ready(1);
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->microphone(), "mic-b");
    EXPECT_DOUBLE_EQ(player->seeks.back(), 50);
}

TEST_F(ReviewPlaybackModelTest, SelectingMicrophones) {
    activate(request("mic-a", 10), std::nullopt, false);
    ready();
    model->selectMicrophone("mic-a"); // the current one
    model->selectMicrophone("app");   // no microphone source
    // Neither choice may start an assembly, which would interrupt playback for nothing.
    EXPECT_EQ(items.calls.size(), 1u);
    model->selectMicrophone(""); // none: the same point without a microphone track
    ASSERT_EQ(items.calls.size(), 2u);
    // The empty name reaches the item function as no value, not as an empty string.
    EXPECT_EQ(items.calls[1]->microphone, std::nullopt);
    ready(1);
    // The new item is seeked to 10, the place held before the change.
    EXPECT_DOUBLE_EQ(player->seeks.back(), 10);
    EXPECT_EQ(model->microphone(), "");
}

TEST_F(ReviewPlaybackModelTest, PlayAtTheEndRestartsFromTheStartAtTheDefaultRate) {
    activate(request("mic-a", 10), std::nullopt, false);
    ready();
    model->setSpeed(1.5F);
    // Stops at 119.96, a little short of the length. That has to count as the end too, or play
    // would resume for the last 0.04 seconds only.
    player->reachEnd(recordingLength - 0.04);
    serve();
    model->togglePlayback();
    EXPECT_DOUBLE_EQ(player->seeks.back(), 0);
    player->completeSeek();
    serve();
    // The speed chosen before the restart is the one it plays at.
    EXPECT_EQ(player->rate(), 1.5);
    EXPECT_TRUE(model->isPlaying());
}

TEST_F(ReviewPlaybackModelTest, SkipsStopAtTheEdgesAndAreRecordedInTheHistory) {
    activate(request("mic-a", 100), std::nullopt, false);
    ready();
    model->skip(60);
    // 100 + 60 would be 160, so the seek goes to 120; from there, -500 is held at 0.
    EXPECT_DOUBLE_EQ(player->seeks.back(), recordingLength);
    player->completeSeek();
    serve();
    model->skip(-500);
    EXPECT_DOUBLE_EQ(player->seeks.back(), 0);
    player->completeSeek();
    serve();
    const auto& back = model->navigationHistory().back;
    // Only the last two entries are looked at, so earlier ones would not matter. They hold the
    // places left by the skips, 100 and then 120, not the places reached.
    ASSERT_GE(back.size(), 2u);
    EXPECT_DOUBLE_EQ(back[back.size() - 2].offset, 100);
    EXPECT_DOUBLE_EQ(back.back().offset, recordingLength);
    model->goBack();
    // Going back returns to 120, where the last skip began, and going forward then returns to 0,
    // where it led.
    EXPECT_DOUBLE_EQ(player->seeks.back(), recordingLength);
    player->completeSeek();
    serve();
    model->goForward();
    EXPECT_DOUBLE_EQ(player->seeks.back(), 0);
}

struct JumpCase {
    const char* text;
    bool accepted;
};

TEST_F(ReviewPlaybackModelTest, TypedJumps) {
    // The model exists but has not been activated, so even a well-formed time is refused, with the
    // same notice as a bad one.
    EXPECT_FALSE(model->jumpToTimestamp("90")); // inactive
    EXPECT_EQ(model->listeningNotice(), "Enter a time within this recording: seconds, mm:ss, or hh:mm:ss.");
    activate(request("mic-a", 10), std::nullopt, false);
    ready();
    // text, accepted
    const JumpCase cases[] = {{"90", true}, {"1:30", true}, {"0:01:30", true}, {"121", false}, {"", false}};
    for (const JumpCase& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(model->jumpToTimestamp(row.text), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(model->listeningNotice(), std::nullopt);
            EXPECT_DOUBLE_EQ(player->seeks.back(), 90);
            player->completeSeek();
            serve();
        } else {
            EXPECT_EQ(model->listeningNotice(), "Enter a time within this recording: seconds, mm:ss, or hh:mm:ss.");
        }
    }
}

TEST_F(ReviewPlaybackModelTest, SpeedChanges) {
    activate(request("mic-a", 10), std::nullopt, false);
    ready();
    // Paused: the speed changes, playback does not start.
    model->setSpeed(1.3F);
    // 1.3 is not one of the speed steps and goes to the nearest, 1.25. The player's default rate
    // follows, while its actual rate stays 0 as playback is paused.
    EXPECT_EQ(model->speed(), 1.25F);
    EXPECT_EQ(model->player().defaultRate(), 1.25);
    EXPECT_EQ(player->rate(), 0);
    // While a seek loads with playback requested: plays at the new speed.
    model->togglePlayback();
    serve();
    // The skip leaves a seek pending while playback is wanted, so the speed is changed at a moment
    // when the player is not yet running again.
    model->skip(5);
    ASSERT_TRUE(model->isLoading());
    model->setSpeed(2);
    player->completeSeek();
    serve();
    EXPECT_EQ(player->rate(), 2);
    // The default rate changed from outside snaps to a step; 0 changes nothing.
    model->player().setDefaultRate(1.3);
    serve();
    // The speed was 2 before, so 1.25 shows that the outside change was taken over and brought to
    // a step.
    EXPECT_EQ(model->speed(), 1.25F);
    model->player().setDefaultRate(0);
    serve();
    EXPECT_EQ(model->speed(), 1.25F);
}

TEST_F(ReviewPlaybackModelTest, ThePlayerReadsZeroFromThePauseRequestOn) {
    ReviewPlayer& reviewPlayer = model->player();
    EXPECT_EQ(reviewPlayer.rate(), 0); // a new player
    player->setRate(1);                // the media player plays, unasked
    // The media player runs at 1, but the review's player reports a rate only once it has been
    // asked to play.
    EXPECT_EQ(reviewPlayer.rate(), 0);
    reviewPlayer.play();
    EXPECT_EQ(reviewPlayer.rate(), 1);
    reviewPlayer.pause();
    // Read straight after the request, with no turn of the event loop between, so the 0 does not
    // depend on the media player reporting its stop.
    EXPECT_EQ(reviewPlayer.rate(), 0);
}

} // namespace
} // namespace mirvak::test
