/*
 * Drives the follow model through a scripted player and index builds that the tests complete by
 * hand, then checks which passage it selects and when it asks for a scroll. Loading a revision
 * starts a build and parks its promise; finishing that promise lets the index reach the model
 * through the event loop. Playback samples take the same route, so a test has to process events
 * before it reads the result. Selection, paused time and scroll requests are then read from the
 * model, which shares its player and builds with the fixture.
 */
#include "Mirvak/review/transcript/TranscriptFollowModel.h"

#include "Mirvak/catalog/PlaybackTimeline.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/app/ScriptedMediaPlayer.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mirvak {
namespace {

using test::processEventsUntil;
using test::ScriptedMediaPlayer;

// Passages a (0–10 s), b (10–20 s), gap, c (25–30 s) of one source.
TranscriptDocument revision(const std::string& id, const std::string& sourceID = "app") {
    std::vector<TranscriptUtterance> utterances(3);
    const std::vector<std::tuple<std::string, double, double>> times = {{"a", 0, 10}, {"b", 10, 20}, {"c", 25, 30}};
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::tie(utterances[i].id, utterances[i].start, utterances[i].end) = times[i];
        utterances[i].text = "Passage " + utterances[i].id + ".";
    }
    return TranscriptDocument(id, "meeting", sourceID, "model", "en", utterances);
}

// Index builds the test finishes by hand, in any order.
struct ScriptedBuilds {
    std::vector<TranscriptDocument> documents;
    std::vector<std::promise<TranscriptPlaybackIndex>> promises;

    TranscriptFollowModel::Build function() {
        // Document and promise are stored at the same index, which is the number a test later
        // passes to finish(). The lambda keeps a pointer to this struct, so the struct has to
        // outlive the model that holds the function.
        return [this](TranscriptDocument document, std::stop_token) {
            documents.push_back(document);
            promises.emplace_back();
            return promises.back().get_future();
        };
    }
    void finish(std::size_t build) {
        // A promise takes one result: finishing the same build twice throws std::future_error, as
        // does finishing one that was given an exception.
        promises[build].set_value(TranscriptPlaybackIndex(documents[build].utterances, [] {}));
    }
};

// Meant for checks that nothing happened, where there is no condition to wait for. It drains what
// is queued in five rounds, since handling one event may queue another.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

class TranscriptFollowModelTest : public testing::Test {
protected:
    TranscriptFollowModelTest() {
        // The model gets its item, player, sources and availability before the first refresh(), so
        // tests start from a complete setup and only the index is still to come.
        player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
        model.setActive(true);
        model.setPlayer(&player);
        model.setSources({{"app", "Meeting audio", "audio"},
                          {"desk", "Desk", "microphone"},
                          {"headset", "Headset", "microphone"}});
        model.setPlaybackAvailable(true);
        model.refresh();
    }

    // Loads `document` and finishes its build.
    void loadBuilt(const TranscriptDocument& document) {
        model.load(&document);
        // The newest promise belongs to the load just made, so this works after any number of
        // earlier loads. With one load before, it finishes build 1.
        builds.finish(builds.promises.size() - 1);
        ASSERT_TRUE(processEventsUntil([&] { return model.hasIndex(); }));
    }
    // Playback reaches `seconds`, and the sample arrives.
    void playTo(double seconds) {
        player.play(seconds);
        // Without this the model would still show the previous position, because the player's
        // callback is queued.
        settle();
    }

    // Members are destroyed in reverse order, so the model goes first, while the builds and the
    // player it points to still exist. Declaring it last also means `builds` is ready when
    // function() is called.
    ScriptedBuilds builds;
    ScriptedMediaPlayer player;
    TranscriptFollowModel model{builds.function()};
};

TEST_F(TranscriptFollowModelTest, ApplicationAudioIsAvailableOnceIndexed) {
    TranscriptDocument document = revision("r1");
    model.load(&document);
    // A pending build is neither available nor a problem: no explanation may show while the index
    // is still on its way.
    EXPECT_FALSE(model.isAvailable());
    EXPECT_FALSE(model.problem().has_value());
    builds.finish(0);
    ASSERT_TRUE(processEventsUntil([&] { return model.isAvailable(); }));
    EXPECT_FALSE(model.problem().has_value());
    EXPECT_EQ(model.currentSelection(), (TranscriptFindSelection{"r1", "a"}));
    // Paused at the start gives 0, not an empty value; empty is what the model reports while it
    // plays.
    EXPECT_EQ(model.pausedTime(), std::optional<double>(0));
}

TEST_F(TranscriptFollowModelTest, MicrophoneTranscriptNeedsItsTrackInPlayback) {
    model.setMicrophoneID("headset");
    // The index is there, but the transcript belongs to "desk" while playback carries "headset",
    // so having an index does not make following available by itself.
    loadBuilt(revision("r1", "desk"));
    EXPECT_FALSE(model.isAvailable());
    EXPECT_EQ(model.problem(), std::optional<std::string>("Playback highlighting requires the Desk microphone track."));

    model.setMicrophoneID("desk");
    model.refresh();
    EXPECT_TRUE(model.isAvailable());
    EXPECT_FALSE(model.problem().has_value());
}

// The text for a microphone transcript names the track once, however the
// microphone is called. Columns: the microphone's name, the text.
TEST(TranscriptFollowModelTextTest, TheMicrophoneTrackIsNamedOnce) {
    // The suffix is left out when the name's last word is "microphone" in either case.
    // "Nomicrophone" merely ends in those letters, so it still gets the suffix, and so does
    // "Micro".
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"Desk", "Playback highlighting requires the Desk microphone track."},
        {"Microphone", "Playback highlighting requires the Microphone track."},
        {"USB Microphone", "Playback highlighting requires the USB Microphone track."},
        {"microphone", "Playback highlighting requires the microphone track."},
        {"Micro", "Playback highlighting requires the Micro microphone track."},
        {"Nomicrophone", "Playback highlighting requires the Nomicrophone microphone track."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TranscriptFollowModel::microphoneTrackText(row.name), row.text);
    }
}

TEST_F(TranscriptFollowModelTest, UnknownSourceOrFailedBuildExplainsItself) {
    // "gone" is not among the fixture's sources, so there is no track name to put in the text and
    // the general wording is used.
    loadBuilt(revision("r1", "gone"));
    EXPECT_EQ(model.problem(),
              std::optional<std::string>("This transcript’s audio track is unavailable for playback highlighting."));

    // A build failure wins over the track text.
    TranscriptDocument broken = revision("r2", "gone");
    model.load(&broken);
    // Build 0 was finished by loadBuilt(), so the broken revision is build 1.
    builds.promises[1].set_exception(std::make_exception_ptr(
        CatalogError::invalid("Invalid, duplicate or unordered transcript playback intervals.")));
    ASSERT_TRUE(processEventsUntil([&] {
        return model.problem() == std::optional<std::string>("Playback highlighting is unavailable: Invalid, duplicate "
                                                             "or unordered transcript playback intervals.");
    }));
}

TEST_F(TranscriptFollowModelTest, OnlyTheLatestLoadKeepsItsIndex) {
    // Columns: which build finishes first.
    for (const bool latestFirst : {false, true}) {
        SCOPED_TRACE(latestFirst ? "B finishes first" : "A finishes first");
        TranscriptDocument a = revision("A");
        TranscriptDocument b = revision("B");
        // Promises pile up over both passes: the first pass uses builds 0 and 1, the second 2 and
        // 3.
        const std::size_t first = builds.promises.size();
        model.load(&a);
        model.load(&b);
        builds.finish(latestFirst ? first + 1 : first);
        builds.finish(latestFirst ? first : first + 1);
        ASSERT_TRUE(processEventsUntil([&] { return model.hasIndex(); }));
        // Gives the other build's result time to arrive as well, so a late index of A would show
        // up in the check below.
        settle();
        // Both revisions have a passage "a" at 0, so the revision id is what tells whose index was
        // kept.
        EXPECT_EQ(model.currentSelection(), (TranscriptFindSelection{"B", "a"}));
    }
}

TEST_F(TranscriptFollowModelTest, FollowingCarriesOverToAnotherRevision) {
    loadBuilt(revision("r1"));
    // 12 s falls into passage b (10–20 s).
    playTo(12);
    model.setFollowing(true);
    ASSERT_TRUE(model.scrollRequest().has_value());
    EXPECT_EQ(model.scrollRequest()->selection, (TranscriptFindSelection{"r1", "b"}));

    TranscriptDocument next = revision("r2");
    model.load(&next);
    // Following survives the load, but selection and scroll request are dropped, since they name a
    // passage of r1 and r2 has no index yet.
    EXPECT_TRUE(model.isFollowing());
    EXPECT_FALSE(model.currentSelection().has_value());
    EXPECT_FALSE(model.scrollRequest().has_value());
    builds.finish(1);
    ASSERT_TRUE(processEventsUntil([&] { return model.scrollRequest().has_value(); }));
    // The player has not moved from 12 s, so the new index finds b again and asks for the scroll
    // without a new call to setFollowing().
    EXPECT_EQ(model.scrollRequest()->selection, (TranscriptFindSelection{"r2", "b"}));
}

TEST_F(TranscriptFollowModelTest, BuildFailingAfterDeactivationLeavesNoText) {
    TranscriptDocument document = revision("r1");
    model.load(&document);
    // The build is still running here; its failure arrives at a model that is no longer active and
    // must not leave a message behind.
    model.deactivate();
    builds.promises[0].set_exception(std::make_exception_ptr(Error("Broken.")));
    settle();
    EXPECT_FALSE(model.problem().has_value());
    EXPECT_FALSE(model.isAvailable());
}

TEST_F(TranscriptFollowModelTest, PauseAndResume) {
    loadBuilt(revision("r1"));
    player.setRate(1);
    playTo(4);
    EXPECT_TRUE(model.isPlaying());
    EXPECT_FALSE(model.pausedTime().has_value());
    player.setRate(0);
    playTo(5);
    EXPECT_FALSE(model.isPlaying());
    EXPECT_EQ(model.pausedTime(), std::optional<double>(5));
    // Any running speed counts as playing, not just 1.
    player.setRate(2);
    playTo(6);
    EXPECT_FALSE(model.pausedTime().has_value());
}

TEST_F(TranscriptFollowModelTest, BetweenPassagesNothingIsSelectedButPassagesCount) {
    loadBuilt(revision("r1"));
    model.setFollowing(true);
    // 22 s lies in the gap between b (ends at 20) and c (starts at 25). Passages a and b have
    // started, so the count is 2 although none is current; at 26 s it becomes 3.
    playTo(22);
    EXPECT_FALSE(model.currentSelection().has_value());
    EXPECT_FALSE(model.scrollRequest().has_value());
    EXPECT_EQ(model.startedCount(), std::optional<std::int64_t>(2));
    playTo(26);
    EXPECT_EQ(model.startedCount(), std::optional<std::int64_t>(3));
    EXPECT_EQ(model.currentSelection(), (TranscriptFindSelection{"r1", "c"}));
}

TEST_F(TranscriptFollowModelTest, FollowingNeedsAvailabilityAndScrolling) {
    model.setFollowing(true); // no index yet
    EXPECT_FALSE(model.isFollowing());
    loadBuilt(revision("r1"));
    model.setScrollingAllowed(false);
    // A refused request leaves following off, so it is made again once scrolling is allowed.
    model.setFollowing(true);
    EXPECT_FALSE(model.isFollowing());
    model.setScrollingAllowed(true);
    model.setFollowing(true);
    EXPECT_TRUE(model.isFollowing());
    EXPECT_TRUE(model.scrollRequest().has_value());
    model.setFollowing(false);
    EXPECT_FALSE(model.scrollRequest().has_value());
}

TEST_F(TranscriptFollowModelTest, OneScrollRequestPerPassage) {
    loadBuilt(revision("r1"));
    // Starting inside a means the request for b comes from playback crossing into it, not from
    // turning following on.
    playTo(0.5);
    model.setFollowing(true);
    std::set<std::string> requests;
    QObject::connect(&model, &TranscriptFollowModel::changed, &model, [&] {
        if (model.scrollRequest() && model.scrollRequest()->selection.passageID == "b") {
            requests.insert(model.scrollRequest()->id.text());
        }
    });
    // From 10 to 19.75 s this gives 40 samples, all inside b. Request ids go into a set, so a
    // second request for the same passage would make its size 2.
    for (double t = 10.0; t < 20; t += 0.25) {
        playTo(t);
    }
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(TranscriptFollowModelTest, ObserverMovesWithTheItemAndOldCallbacksAreIgnored) {
    loadBuilt(revision("r1"));
    playTo(12);
    player.play(26); // sampled, but the callback is still queued …
    model.stopObserving();
    settle(); // … and changes nothing once it runs
    EXPECT_EQ(model.currentSelection(), (TranscriptFindSelection{"r1", "b"}));

    player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
    model.refresh();
    // The fresh item starts at 0, so the selection returns to a; the later sample at 27 s shows
    // that the observer is attached to the new item.
    EXPECT_EQ(model.currentSelection(), (TranscriptFindSelection{"r1", "a"}));
    playTo(27);
    EXPECT_EQ(model.currentSelection(), (TranscriptFindSelection{"r1", "c"}));
}

} // namespace
} // namespace mirvak
