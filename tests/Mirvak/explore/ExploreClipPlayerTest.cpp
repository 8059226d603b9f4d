// The Explore clip player over a scripted media player and compositions the
// test finishes by hand: which stretch a clip plays, when it builds, seeks,
// plays and stops, and how superseded and failed builds leave it.

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/explore/ExploreClipPlayer.h"
#include "Mirvak/explore/ExploreClipWindow.h"
#include "Mirvak/explore/ExploreModel.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak::test {
namespace {

using State = ExploreClipPlayer::State;

// Checks the clip player and the window it plays, with no real audio and no real composition. A
// press goes through toggle, which asks the scripted services for a composition; the test ends
// that build by hand, the player then receives a media player and a seek, and completing the seek
// starts the sound. Each step waits for the one before it, so tests must finish a build before
// they touch the media player. Continuations and stops arrive as queued calls, which is why tests
// run the event loop between an action and its check. Builds and media players are counted to show
// when one is reused and when a late one is dropped.
ExploreMoment momentOf(const std::string& meetingID, double offset, std::optional<double> end = std::nullopt,
                       const std::string& text = "We ship on Friday.") {
    ExploreMoment moment;
    moment.meetingID = meetingID;
    moment.meetingTitle = "Weekly sync";
    moment.sourceID = "microphone";
    moment.offset = offset;
    moment.end = end;
    moment.text = text;
    return moment;
}

TEST(ExploreClipWindowTest, LeadsInAndTrailsWithinNinetySeconds) {
    // offset, end, start, stop
    struct Case {
        const char* name;
        double offset;
        std::optional<double> end;
        double start;
        double stop;
    };
    // The expected numbers follow one rule: the start is 0.4 s before the offset but not below 0,
    // and the stop is 0.6 s after the end, or after offset + 12 without an end, but at most 90 s
    // after the start. Offset 0.2 gives start 0 and stop 0.2 + 12 + 0.6 = 12.8. Offset 10 with end
    // 200 starts at 9.6 and is cut at 99.6; with end 99 both limits give 99.6.
    const Case cases[] = {
        {"near the start: no lead-in before 0", 0.2, std::nullopt, 0, 12.8},
        {"at 0", 0, std::nullopt, 0, 12.6},
        {"without an end: twelve seconds and the tail", 100, std::nullopt, 99.6, 112.6},
        {"with an end: to just after it", 30, 34, 29.6, 34.6},
        {"a long moment: cut at 90 s from the start", 10, 200, 9.6, 99.6},
        {"an end right at the limit", 10, 99, 9.6, 99.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExploreClipWindow window = ExploreClipWindow::of(momentOf("M", c.offset, c.end));
        EXPECT_DOUBLE_EQ(window.start, c.start);
        EXPECT_DOUBLE_EQ(window.stop, c.stop);
    }
}

// Compositions the test finishes or fails, and the scripted players made
// for them, counted.
struct ScriptedClips {
    // One requested composition. The player holds the future of this promise, so the clip stays in
    // loading until the test settles it.
    struct Build {
        std::string meetingID;
        std::optional<std::string> microphone;
        std::promise<MediaPlayer::Item> promise;
    };
    std::vector<std::shared_ptr<Build>> builds;
    // Borrowed pointers: ownership goes out with the unique_ptr that makePlayer returns, so an
    // entry is good only while the clip player keeps that media player.
    std::vector<ScriptedMediaPlayer*> players;

    // The callbacks capture this, so the ScriptedClips must outlive whatever was given its
    // services.
    ExploreClipPlayer::Services services() {
        ExploreClipPlayer::Services services;
        services.makePlayer = [this] {
            auto player = std::make_unique<ScriptedMediaPlayer>();
            players.push_back(player.get());
            return player;
        };
        // Records the request and returns an unfinished future. The position in builds is the
        // index that finish and fail take, in order of request and not of completion.
        services.makeItem = [this](const ArchiveEntry& entry, const std::optional<std::string>& microphone) {
            auto build = std::make_shared<Build>();
            build->meetingID = entry.id();
            build->microphone = microphone;
            builds.push_back(build);
            return build->promise.get_future();
        };
        return services;
    }
    // Settles a promise that can be settled once: a second finish or fail of the same index
    // throws, as does an index not yet requested. The duration of 600 s leaves room for the clips
    // tested here, the last of which stops at 599.6.
    void finish(std::size_t index) {
        auto timeline = std::make_shared<PlaybackTimeline>();
        timeline->url = "edl://" + builds.at(index)->meetingID;
        timeline->duration = 600;
        builds.at(index)->promise.set_value(timeline);
    }
    // The description comes back to the test inside the player's problem text, so a test can tell
    // which failure was reported.
    void fail(std::size_t index, const std::string& description) {
        builds.at(index)->promise.set_exception(std::make_exception_ptr(Error(description)));
    }
};

// The last argument names the primary microphone, which the player passes on to makeItem when it
// asks for a composition.
ArchiveEntry entryOf(const std::string& title) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    return ArchiveEntry("/tmp/" + title, std::move(meeting));
}

// Serves queued calls (continuations, seek completions, stops) that are
// already due; nothing here waits on another thread for longer than the
// hand-off of a finished future.
void settle() {
    // Repeats because a served call may queue another, and because a finished future may be handed
    // over between two rounds. The wait is bounded, so it suits checks that something does not
    // happen; for what must happen, landed and failed wait on a condition.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Holds one clip player over scripted services. Tests press with toggle, settle builds through
// clips, and move the sound through media().
class ExploreClipPlayerTest : public testing::Test {
protected:
    // The connection has no receiver object, so the lambda runs directly inside the emitting call
    // and notices is up to date as soon as that call returns.
    ExploreClipPlayerTest() : player(clips.services()) {
        QObject::connect(&player, &ExploreClipPlayer::changed, [this] { ++notices; });
    }

    // Builds that landed wait for their continuation on the GUI thread.
    bool landed(std::size_t players) {
        // The argument is the total of media players made so far, not the number of new ones. A
        // test that already has one must wait for 2.
        return processEventsUntil([&] { return clips.players.size() >= players; });
    }
    bool failed() {
        // Only sees that loading is over, which a stop or a started clip would bring about too. It
        // means a failure only after clips.fail on the build being loaded.
        return processEventsUntil([&] { return !player.loadingID(); });
    }
    // The newest media player. At least one must have been made, since back() on an empty vector
    // is undefined; hence the ASSERT on landed before its first use.
    ScriptedMediaPlayer& media() { return *clips.players.back(); }

    // Plays `moment` of `entry` through a build (when `building`) and its
    // seek.
    void play(const ExploreMoment& moment, const ArchiveEntry& entry, bool building) {
        // The ASSERTs below leave only this helper, not the calling test, which goes on with its
        // next line.
        player.toggle(moment, &entry, false);
        ASSERT_EQ(player.state(moment), State::loading);
        if (building) {
            const std::size_t before = clips.players.size();
            // The newest build is the one this press asked for, so earlier builds left open do not
            // disturb the index.
            clips.finish(clips.builds.size() - 1);
            ASSERT_TRUE(landed(before + 1));
        }
        ASSERT_TRUE(media().seekPending());
        media().completeSeek();
        ASSERT_EQ(player.state(moment), State::playing);
    }

    // Must stay declared before player: the player's services point into clips, and members are
    // destroyed in reverse order, so the player goes first.
    ScriptedClips clips;
    ExploreClipPlayer player;
    int notices = 0;
    ArchiveEntry weekly = entryOf("Weekly");
    ArchiveEntry planning = entryOf("Planning");
};

TEST_F(ExploreClipPlayerTest, PlaysFromTheLeadInAndStopsByItselfAfterTheEnd) {
    const ExploreMoment moment = momentOf(weekly.id(), 100);
    player.toggle(moment, &weekly, false);
    EXPECT_EQ(player.state(moment), State::loading);
    EXPECT_EQ(player.loadingID(), moment.id());
    ASSERT_EQ(clips.builds.size(), 1U);
    EXPECT_EQ(clips.builds[0]->meetingID, weekly.id());
    EXPECT_EQ(clips.builds[0]->microphone, "microphone") << "the meeting's primary microphone";

    clips.finish(0);
    ASSERT_TRUE(landed(1));
    EXPECT_EQ(player.meetingID(), weekly.id());
    EXPECT_EQ(media().replacements, 1);
    // 99.6 is the offset 100 less the lead-in of 0.4 s.
    EXPECT_EQ(media().seeks, std::vector<double>{99.6});
    EXPECT_EQ(media().rate(), 0) << "nothing plays before the seek landed";
    EXPECT_EQ(player.state(moment), State::loading);

    media().completeSeek();
    EXPECT_EQ(player.state(moment), State::playing);
    EXPECT_EQ(player.playingID(), moment.id());
    EXPECT_EQ(player.loadingID(), std::nullopt);
    EXPECT_EQ(media().rate(), 1);

    // 112.6 is 100 + 12 + 0.6, as the moment has no end. value_or turns a missing stop time into a
    // failed comparison instead of an exception.
    EXPECT_DOUBLE_EQ(media().stopTime().value_or(0), 112.6) << "the player ends the sound at the clip's end itself";

    media().play(105);
    // Still 0.1 s before the stop at 112.6, so the clip has to survive the settle that follows.
    media().play(112.5);
    settle();
    EXPECT_EQ(player.state(moment), State::playing);
    media().reachStop();
    settle();
    EXPECT_EQ(player.state(moment), State::idle);
    EXPECT_EQ(player.playingID(), std::nullopt);
    EXPECT_EQ(media().rate(), 0);
    // The stop time goes with the clip; left set, it could cut off the next clip played on the
    // kept player.
    EXPECT_EQ(media().stopTime(), std::nullopt);
    EXPECT_EQ(player.meetingID(), weekly.id()) << "the player stays for the next clip";
    EXPECT_EQ(player.problem(), std::nullopt);
}

TEST_F(ExploreClipPlayerTest, PressingTheMomentAgainStopsItWhilePlayingAndWhileLoading) {
    const ExploreMoment moment = momentOf(weekly.id(), 20);
    play(moment, weekly, true);
    player.toggle(moment, &weekly, false);
    EXPECT_EQ(player.state(moment), State::idle);
    EXPECT_EQ(media().rate(), 0);
    // The stopped clip had its window from 19.6 to 32.6, so 40 lies beyond its old end.
    media().play(40);
    settle();
    EXPECT_EQ(player.state(moment), State::idle) << "the old clip's end stops nothing";

    // While it loads: the composition that lands afterwards is dropped and
    // nothing plays.
    const ExploreMoment other = momentOf(planning.id(), 5);
    player.toggle(other, &planning, false);
    ASSERT_EQ(player.state(other), State::loading);
    player.toggle(other, &planning, false);
    EXPECT_EQ(player.state(other), State::idle);
    // Index 1, because play() used build 0. Nothing can be awaited for a dropped result, so the
    // event loop gets two bounded rounds in which a wrong player would appear.
    clips.finish(1);
    settle();
    settle();
    EXPECT_EQ(clips.players.size(), 1U) << "no player made for a clip no longer wanted";
    EXPECT_EQ(player.meetingID(), weekly.id());
    EXPECT_EQ(player.state(other), State::idle);
}

TEST_F(ExploreClipPlayerTest, AnotherMomentOfTheSameMeetingOnlySeeks) {
    const ExploreMoment first = momentOf(weekly.id(), 20);
    const ExploreMoment second = momentOf(weekly.id(), 300, 310);
    play(first, weekly, true);
    player.toggle(second, &weekly, false);
    EXPECT_EQ(player.state(first), State::idle);
    EXPECT_EQ(player.state(second), State::loading);
    EXPECT_EQ(clips.builds.size(), 1U) << "no new composition";
    // Both seeks went to the same media player: 20 - 0.4 and 300 - 0.4.
    EXPECT_EQ(media().seeks, (std::vector<double>{19.6, 299.6}));
    media().completeSeek();
    EXPECT_EQ(player.state(second), State::playing);
    EXPECT_EQ(clips.players.size(), 1U);

    // The first clip's end lies behind; only the second's stops it.
    media().play(305);
    settle();
    EXPECT_EQ(player.state(second), State::playing);
    // Just past the second stop of 310 + 0.6 = 310.6.
    media().play(310.7);
    settle();
    EXPECT_EQ(player.state(second), State::idle);
}

TEST_F(ExploreClipPlayerTest, OfTwoQuickPressesOnTwoMeetingsOnlyTheSecondPlays) {
    const ExploreMoment first = momentOf(weekly.id(), 20);
    const ExploreMoment second = momentOf(planning.id(), 40);
    player.toggle(first, &weekly, false);
    player.toggle(second, &planning, false);
    EXPECT_EQ(player.state(first), State::idle);
    EXPECT_EQ(player.state(second), State::loading);
    ASSERT_EQ(clips.builds.size(), 2U);

    // The first composition lands first and is dropped.
    clips.finish(0);
    settle();
    settle();
    EXPECT_TRUE(clips.players.empty());
    EXPECT_EQ(player.state(second), State::loading);

    clips.finish(1);
    ASSERT_TRUE(landed(1));
    EXPECT_EQ(player.meetingID(), planning.id());
    media().completeSeek();
    EXPECT_EQ(player.state(second), State::playing);
    EXPECT_EQ(player.state(first), State::idle);
}

TEST_F(ExploreClipPlayerTest, AStaleCompositionLandingLateLeavesThePlayingClipAlone) {
    const ExploreMoment first = momentOf(weekly.id(), 20);
    const ExploreMoment second = momentOf(planning.id(), 40);
    player.toggle(first, &weekly, false);
    player.toggle(second, &planning, false);
    // The builds end in the opposite order to the presses: planning plays before the weekly build
    // has any result.
    clips.finish(1);
    ASSERT_TRUE(landed(1));
    media().completeSeek();
    ASSERT_EQ(player.state(second), State::playing);
    ScriptedMediaPlayer* playing = clips.players.back();

    clips.fail(0, "too late");
    settle();
    settle();
    EXPECT_EQ(clips.players.size(), 1U);
    EXPECT_EQ(player.player(), playing);
    EXPECT_EQ(player.state(second), State::playing);
    EXPECT_EQ(player.problem(), std::nullopt) << "a superseded build's failure is not the user's clip's";
    // The planning clip stops at 40 + 12 + 0.6 = 52.6. The late failure must not have removed that
    // boundary.
    playing->play(52.7);
    settle();
    EXPECT_EQ(player.state(second), State::idle) << "the boundary of the player that registered it";
}

TEST_F(ExploreClipPlayerTest, AFailedBuildKeepsTheOldPlayerAndTellsWhyUntilTheNextPress) {
    const ExploreMoment first = momentOf(weekly.id(), 20);
    play(first, weekly, true);
    // Kept as an address so that later checks can show it is the same media player, not an equal
    // one.
    ScriptedMediaPlayer* kept = &media();

    const ExploreMoment broken = momentOf(planning.id(), 40);
    player.toggle(broken, &planning, false);
    clips.fail(1, "Segments of the microphone overlap.");
    ASSERT_TRUE(failed());
    EXPECT_EQ(player.problem(), "This moment could not be played: Segments of the microphone overlap.");
    EXPECT_EQ(player.state(broken), State::idle);
    EXPECT_EQ(player.player(), kept);
    EXPECT_EQ(player.meetingID(), weekly.id());

    // A press that starts nothing leaves the message; the next start
    // clears it, and the kept player serves its meeting with a seek.
    player.toggle(first, nullptr, false);
    EXPECT_TRUE(player.problem());
    player.toggle(first, &weekly, false);
    EXPECT_EQ(player.problem(), std::nullopt);
    // Still the two builds from before: the failed one did not take the weekly composition away.
    EXPECT_EQ(clips.builds.size(), 2U);
    kept->completeSeek();
    EXPECT_EQ(player.state(first), State::playing);
}

TEST_F(ExploreClipPlayerTest, NothingStartsWhileRecordingOrForAMeetingNoLongerListed) {
    const ExploreMoment moment = momentOf(weekly.id(), 20);
    // The third argument says that a recording is running. This press and the next, which has no
    // entry, are turned away before a build is asked for and without a notice.
    player.toggle(moment, &weekly, true);
    player.toggle(moment, nullptr, false);
    EXPECT_EQ(player.state(moment), State::idle);
    EXPECT_TRUE(clips.builds.empty());
    EXPECT_EQ(player.problem(), std::nullopt);
    EXPECT_EQ(notices, 0);

    // A clip that plays still stops while recording (the menu's Stop).
    play(moment, weekly, true);
    // Stopping the current clip comes before the recording check; otherwise a clip playing when a
    // recording starts could not be stopped from here.
    player.toggle(moment, &weekly, true);
    EXPECT_EQ(player.state(moment), State::idle);
}

TEST_F(ExploreClipPlayerTest, AnotherMomentPressedBeforeTheOldEndIsHandledPlaysOn) {
    const ExploreMoment first = momentOf(weekly.id(), 20);
    const ExploreMoment second = momentOf(weekly.id(), 300);
    play(first, weekly, true);
    // The end is crossed and its stop queued; the user's press comes first.
    media().play(32.7);
    player.toggle(second, &weekly, false);
    settle();
    EXPECT_EQ(player.state(second), State::loading);
    media().completeSeek();
    EXPECT_EQ(player.state(second), State::playing);
}

TEST_F(ExploreClipPlayerTest, ARecordingThatEndsBeforeTheClipsEndEndsTheClip) {
    const ExploreMoment last = momentOf(weekly.id(), 595, 599);
    play(last, weekly, true);
    // The media player reports the end of its item here, not the stop at 599.6. There is no settle
    // before the checks, so the clip must be idle when this call returns.
    media().reachEnd(600);
    EXPECT_EQ(player.state(last), State::idle);
    EXPECT_EQ(player.playingID(), std::nullopt);
}

TEST_F(ExploreClipPlayerTest, ObserversHearOnlyChanges) {
    const ExploreMoment moment = momentOf(weekly.id(), 20);
    player.stop();
    EXPECT_EQ(notices, 0) << "stopping nothing changes nothing";
    player.toggle(moment, &weekly, false);
    EXPECT_EQ(notices, 1) << "loading";
    clips.finish(0);
    ASSERT_TRUE(landed(1));
    // The landed composition only leads to a seek. The clip is still loading, so observers have
    // nothing new to hear.
    EXPECT_EQ(notices, 1);
    media().completeSeek();
    EXPECT_EQ(notices, 3) << "playing, then no longer loading";
    player.stop();
    EXPECT_EQ(notices, 4);
}

TEST(ExploreModelTest, OwnsOneEmptyClipPlayerForItsLife) {
    // Declared before the model, whose clip player holds callbacks into it.
    ScriptedClips clips;
    ExploreModel model(nullptr, clips.services());
    ExploreClipPlayer& player = model.player();
    EXPECT_EQ(&model.player(), &player);
    // A media player is made only once a clip needs it, so a new model has none.
    EXPECT_EQ(player.player(), nullptr);
    EXPECT_EQ(player.playingID(), std::nullopt);
    EXPECT_EQ(player.loadingID(), std::nullopt);
    EXPECT_EQ(player.problem(), std::nullopt);
}

} // namespace
} // namespace mirvak::test
