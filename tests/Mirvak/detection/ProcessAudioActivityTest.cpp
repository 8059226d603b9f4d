// Who an audio process counts for and how their states combine, over a
// scripted list of the sound server's audio processes; and the
// possible-call observer's sample texts over the same lists.
#include "Mirvak/detection/AudioPossibleCallObserver.h"
#include "Mirvak/detection/ProcessAudioActivity.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace mirvak {
namespace {

using Object = AudioProcessObjects::Object;
using Activity = ProcessAudioActivity::Activity;

// The server's audio processes as the test lists them; notices are sent
// by the test through the listeners it kept.
class ScriptedObjects : public AudioProcessObjects {
public:
    Listing list() override {
        std::lock_guard lock(mutex);
        ++lists;
        return listing;
    }
    bool listen(Listeners given) override {
        std::lock_guard lock(mutex);
        ++listens;
        listeners = std::move(given);
        return true;
    }
    void stopListening() override {
        std::lock_guard lock(mutex);
        ++stops;
        listeners = {};
    }
    void set(std::vector<Object> objects) {
        std::lock_guard lock(mutex);
        listing.objects = std::move(objects);
    }

    std::mutex mutex;
    Listing listing;
    Listeners listeners;
    int lists = 0;
    int listens = 0;
    int stops = 0;
};

constexpr std::optional<bool> absent = std::nullopt;

TEST(ProcessAudioActivityTest, AnAudioProcessCountsForItsOwnProcessOrItsApplication) {
    // name, followed processes, the audio process (pid, identity), the owners
    const struct {
        const char* name;
        std::map<std::int32_t, std::string> watched;
        std::int32_t processID;
        std::optional<std::string> bundleID;
        std::vector<std::int32_t> owners;
    } cases[] = {
        {"helper in other letter case", {{10, "b"}}, 11, "B.Helper", {10}},
        {"letters after the identity without a full stop", {{10, "b"}}, 11, "bhelper", {}},
        {"same identity", {{10, "us.zoom.xos"}}, 11, "us.zoom.xos", {10}},
        {"a followed pid counts only for itself", {{10, "b"}, {11, "b"}}, 11, "b", {11}},
        {"one object matching two followed processes", {{10, "b"}, {12, "b"}}, 11, "b.renderer", {10, 12}},
        {"no identity", {{10, "b"}}, 11, std::nullopt, {}},
        {"another application", {{10, "b"}}, 11, "c", {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProcessAudioActivity::owners(row.processID, row.bundleID, row.watched), row.owners);
    }
}

TEST(ProcessAudioActivityTest, StatesCombineTrueOverFalseOverAbsent) {
    // name, the counted objects' states, the combined state
    const struct {
        const char* name;
        std::vector<Activity> states;
        Activity combined;
    } cases[] = {
        {"nothing counted", {}, {absent, absent}},
        {"only unread", {{absent, absent}}, {absent, absent}},
        {"an unread read beside a running one", {{absent, false}, {true, false}}, {true, false}},
        {"an unread read beside a stopped one", {{absent, absent}, {false, false}}, {false, false}},
        {"one running among stopped", {{false, true}, {false, false}}, {false, true}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProcessAudioActivity::combine(row.states), row.combined);
    }
}

class ProcessAudioActivityFollowTest : public ::testing::Test {
protected:
    ProcessAudioActivityFollowTest() {
        activity->changed = [this] { ++changes; };
    }
    void drain() {
        queue->submit([] {}).get();
    }

    std::shared_ptr<SerialExecutor> queue = std::make_shared<SerialExecutor>();
    std::shared_ptr<ScriptedObjects> objects = std::make_shared<ScriptedObjects>();
    std::shared_ptr<ProcessAudioActivity> activity = ProcessAudioActivity::make(queue, objects);
    std::atomic<int> changes = 0;

    // Runs on the queue, as the owner calls it.
    void watch(std::map<std::int32_t, std::string> processes) {
        queue->submit([&] { activity->watch(processes); }).get();
    }
};

TEST_F(ProcessAudioActivityFollowTest, ABrowsersHelperRecordingCountsForTheBrowser) {
    objects->set({{200, "com.google.Chrome", false, true}, {201, "com.google.Chrome.helper", true, false}, {300, "us.zoom.xos", true, true}});
    watch({{200, "com.google.Chrome"}});
    EXPECT_EQ(activity->activity(200), (Activity{true, true}));
    EXPECT_EQ(activity->activity(300), (Activity{absent, absent}));
}

TEST_F(ProcessAudioActivityFollowTest, TheSameMapTwiceListensAndReadsOnce) {
    objects->set({{200, "us.zoom.xos", true, false}});
    watch({{200, "us.zoom.xos"}});
    watch({{200, "us.zoom.xos"}});
    EXPECT_EQ(objects->listens, 1);
    EXPECT_EQ(objects->lists, 1);
    watch({{200, "us.zoom.xos"}, {201, "com.microsoft.teams2"}});
    EXPECT_EQ(objects->listens, 1);
    EXPECT_EQ(objects->lists, 2);
}

TEST_F(ProcessAudioActivityFollowTest, NoticesReadAgainAndTellTheOwner) {
    objects->set({{200, "us.zoom.xos", false, false}});
    watch({{200, "us.zoom.xos"}});
    EXPECT_EQ(activity->activity(200), (Activity{false, false}));

    // A stream of the process uncorked.
    objects->set({{200, "us.zoom.xos", true, false}});
    objects->listeners.stateChanged(200);
    drain();
    EXPECT_EQ(activity->activity(200), (Activity{true, false}));
    EXPECT_EQ(changes, 1);

    // Its last stream went: the list changed and so did the state.
    objects->set({});
    objects->listeners.listChanged();
    drain();
    EXPECT_EQ(activity->activity(200), (Activity{absent, absent}));
    EXPECT_EQ(changes, 2);

    // Another application's stream: nothing followed moved.
    objects->set({{900, "org.example.Player", false, true}});
    objects->listeners.listChanged();
    drain();
    EXPECT_EQ(changes, 2);
}

TEST_F(ProcessAudioActivityFollowTest, AfterStoppingNoChangeArrives) {
    objects->set({{200, "us.zoom.xos", false, false}});
    watch({{200, "us.zoom.xos"}});
    const AudioProcessObjects::Listeners kept = objects->listeners;
    queue->submit([&] { activity->stopWatching(); }).get();
    EXPECT_EQ(objects->stops, 1);
    objects->set({{200, "us.zoom.xos", true, false}});
    // A notice already under way when watching stopped.
    kept.stateChanged(200);
    kept.listChanged();
    drain();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(activity->activity(200), (Activity{absent, absent}));
}

TEST_F(ProcessAudioActivityFollowTest, ALostServerEmptiesTheMapAndTheNextWatchListensAgain) {
    objects->set({{200, "us.zoom.xos", true, false}});
    watch({{200, "us.zoom.xos"}});
    objects->listeners.lost();
    drain();
    EXPECT_EQ(activity->activity(200), (Activity{absent, absent}));
    EXPECT_EQ(changes, 1);
    watch({{200, "us.zoom.xos"}});
    EXPECT_EQ(objects->listens, 2);
    EXPECT_EQ(activity->activity(200), (Activity{true, false}));
}

TEST(AudioPossibleCallObserverTest, ASampleNamesTheCallApplicationsAndWhatFailed) {
    // name, the listing, the samples, the journal line
    const struct {
        const char* name;
        AudioProcessObjects::Listing listing;
        std::vector<AudioProcessSample> samples;
        std::string detail;
    } cases[] = {
        {"no call application",
         {0, 0, {{10, "org.example.Player", false, true}, {11, std::nullopt, true, false}}},
         {},
         "objects=2; supported=0; activeInputs=0; errors="},
        {"zoom holding the microphone, a browser not",
         {0, 0, {{10, "us.zoom.xos", true, true}, {11, "org.chromium.Chromium", false, true}}},
         {{10, "us.zoom.xos", true}, {11, "org.chromium.Chromium", false}},
         "objects=2; supported=2; activeInputs=1; errors="},
        {"recording streams unreadable",
         {0, 9, {{10, "us.zoom.xos", absent, true}, {11, "com.microsoft.teams2", absent, false}}},
         {{10, "us.zoom.xos", absent}, {11, "com.microsoft.teams2", absent}},
         "objects=2; supported=2; activeInputs=0; errors=9"},
        {"no server", {6, 0, {}}, {}, "processListStatus=6; objects=0"},
        {"no audio process", {0, 0, {}}, {}, "processListStatus=0; objects=0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto [samples, detail] = AudioPossibleCallObserver::sample(row.listing);
        EXPECT_EQ(samples, row.samples);
        EXPECT_EQ(detail, row.detail);
    }
}

TEST(AudioPossibleCallObserverTest, AStartTicksAtOnceEvenAfterAStop) {
    auto objects = std::make_shared<ScriptedObjects>();
    test::Collected<std::string> ticks;
    double clock = 100;
    AudioPossibleCallObserver observer(
        objects, [&](std::vector<AudioProcessSample>, double time, std::string) { ticks.add(std::to_string(time)); },
        [&] { return clock; }, std::chrono::hours(1));
    observer.start();
    observer.start();
    ASSERT_TRUE(ticks.waitUntil([](const auto& values) { return values.size() == 1; }));
    observer.stop();
    observer.flush().get();
    const std::size_t stopped = ticks.size();
    observer.start();
    // With an hour between ticks, only the start can have brought it.
    ASSERT_TRUE(ticks.waitUntil([&](const auto& values) { return values.size() > stopped; }));
    observer.stop();
    observer.flush().get();
}

} // namespace
} // namespace mirvak
