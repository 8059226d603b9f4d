// The Explore clip player on a meeting that the real capture worker
// recorded (a test window playing a 440 Hz tone), through the standard
// libmpv player into a private null sink that the test records: the
// moment's stretch is heard and ends by itself just after the moment,
// another moment of the meeting only seeks, and a recording or the
// meeting's review stops it.

#include "Mirvak/catalog/MediaPlayer.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/explore-views/ExplorePlayButton.h"
#include "Mirvak/explore/ExploreClipPlayer.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/ExploreMoment.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/ScriptedSetupPermissions.h"
#include "tests/support/app/SinkRecorder.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <mpv/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = ExploreClipPlayer::State;

// What the sound server holds between the player and the sink: the time
// the player reads runs that far ahead of what is heard.
constexpr double heardLag = 0.3;

// Serves events until `heard` holds, reading the recorded sound ten times a
// second rather than at every turn of the loop; false once the bound passed.
bool listenUntil(const std::function<bool()>& heard) {
    auto next = std::chrono::steady_clock::now();
    return processEventsUntil(
        [&] {
            if (std::chrono::steady_clock::now() < next) {
                return false;
            }
            next += 100ms;
            return heard();
        },
        30s);
}

class ExploreClipOfARecordingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        temporary_ = new TemporaryFolder;
        MeetingSound sound;
        sound.leastSeconds = 20;
        sound.title = "Weekly sync";
        folder_ = new fs::path(recordMeeting(temporary_->path() / "Library", sound));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete temporary_;
    }

    ExploreClipOfARecordingTest() : defaults(std::make_shared<UserDefaults>(home.path() / "defaults.json")) {
        environment.set("XDG_CACHE_HOME", (home.path() / "cache").string());
        environment.set("PULSE_SINK", sink.sinkName());
        RecorderEnvironment recorder;
        recorder.defaults = defaults;
        recorder.uptime = [] { return 1234.5; };
        recorder.applicationSupportRoot = home.path() / "support";
        recorder.captureAccessCheck = [] { return false; };
        recorder.microphoneAuthorized = [] { return false; };
        recorder.makePermissions = [] { return std::make_shared<ScriptedSetupPermissions>(); };
        recorder.makeDetection = [this](DetectionPreferences preferences, std::shared_ptr<DetectionJournal> journal,
                                        std::weak_ptr<DetectionRecording> recording) {
            DetectionCoordinator::Services services = test::withInertObservers();
            services.clock = [] { return 1000.0; };
            services.inboxRoot = home.path() / "inbox";
            return std::make_shared<DetectionCoordinator>(std::move(preferences), std::move(journal),
                                                          std::move(recording), std::move(services));
        };
        // The standard player and compositions, with the builds counted.
        recorder.makeExplore = [this](const std::filesystem::path&) {
            ExploreClipPlayer::Services services = ExploreClipPlayer::Services::standard();
            services.makeItem = [this, make = services.makeItem](const ArchiveEntry& entry,
                                                                 const std::optional<std::string>& microphone) {
                ++builds;
                return make(entry, microphone);
            };
            return std::make_shared<ExploreModel>(defaults, std::move(services));
        };
        store = std::make_unique<RecorderStore>(Archive(temporary_->path() / "Library"), recorder);
        EXPECT_TRUE(processEventsUntil([&] { return store->archiveLoaded(); }, 20s));
        const Meeting meeting = Archive::read(*folder_);
        meetingID = meeting.id();
        EXPECT_FALSE(meeting.sources.empty());
    }

    ExploreMoment momentAt(double offset, double end) const {
        ExploreMoment moment;
        moment.meetingID = meetingID;
        moment.meetingTitle = "Weekly sync";
        // The window's sound: the meeting has no microphone.
        const Meeting meeting = Archive::read(*folder_);
        const auto sound = std::find_if(meeting.sources.begin(), meeting.sources.end(),
                                        [](const Source& source) { return source.kind != "video"; });
        moment.sourceID = sound == meeting.sources.end() ? meeting.sources.front().id : sound->id;
        moment.offset = offset;
        moment.end = end;
        moment.text = "A tone, for a while.";
        return moment;
    }
    ExploreClipPlayer& player() { return store->explore().player(); }
    bool playing(const ExploreMoment& moment) {
        return processEventsUntil([&] { return player().state(moment) == State::playing || player().problem(); },
                                  60s) &&
               player().state(moment) == State::playing;
    }

    static TemporaryFolder* temporary_;
    static fs::path* folder_;

    TemporaryFolder home;
    ScopedEnvironment environment;
    SoundServer server;
    TestMicrophone sink{server}; // a null sink whose monitor the test records
    std::shared_ptr<UserDefaults> defaults;
    int builds = 0;
    std::unique_ptr<RecorderStore> store;
    std::string meetingID;
};

TemporaryFolder* ExploreClipOfARecordingTest::temporary_ = nullptr;
fs::path* ExploreClipOfARecordingTest::folder_ = nullptr;

TEST_F(ExploreClipOfARecordingTest, TheToneIsHeardAndStopsByItselfJustAfterTheMomentsEnd) {
    SinkRecorder recorder(sink.sinkName(), home.path() / "clip.raw");
    ASSERT_TRUE(processEventsUntil([&] { return recorder.has(0.2); }));
    const ExploreMoment moment = momentAt(5, 8);
    ExplorePlayButton button(*store, moment, true);
    button.click();
    EXPECT_EQ(button.state(), State::loading);
    ASSERT_TRUE(playing(moment)) << player().problem().value_or("");
    EXPECT_EQ(builds, 1);
    ASSERT_NE(player().player(), nullptr);
    ASSERT_NE(player().player()->renderHandle(), nullptr);
    char* video = mpv_get_property_string(player().player()->renderHandle(), "vid");
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video, "no") << "sound only";
    mpv_free(video);

    // The tone reaches the sink on its own time on a busy machine.
    double heard = 0;
    EXPECT_TRUE(listenUntil([&] { return (heard = SinkRecorder::amplitude(recorder.last(1.0), 440)) > 0.02; }))
        << "the meeting's tone: " << heard;
    EXPECT_EQ(button.state(), State::playing);

    // The clip is 4.6 s to 8.6 s of the meeting: it ends by itself.
    ASSERT_TRUE(processEventsUntil([&] { return player().state(moment) == State::idle; }, 20s));
    EXPECT_EQ(button.state(), State::idle);
    EXPECT_EQ(player().player()->rate(), 0);
    EXPECT_NEAR(player().player()->currentTime(), 8.6, heardLag);
    // A second more of what the sink played, past what the sound server
    // still held when the player stopped.
    const double stoppedAt = recorder.seconds();
    ASSERT_TRUE(listenUntil([&] { return recorder.has(stoppedAt + 1.0); }));
    EXPECT_LT(SinkRecorder::amplitude(recorder.last(0.5), 440), 0.005) << "silent once stopped";
    EXPECT_NEAR(player().player()->currentTime(), 8.6, heardLag) << "paused where it stopped";
}

TEST_F(ExploreClipOfARecordingTest, AnotherMomentOfTheMeetingBuildsNothingNew) {
    const ExploreMoment first = momentAt(3, 4);
    ExplorePlayButton button(*store, first, true);
    button.click();
    ASSERT_TRUE(playing(first)) << player().problem().value_or("");
    const MediaPlayer* used = player().player();

    const ExploreMoment second = momentAt(12, 13);
    ExplorePlayButton other(*store, second, true);
    other.click();
    EXPECT_EQ(button.state(), State::idle);
    ASSERT_TRUE(playing(second)) << player().problem().value_or("");
    EXPECT_EQ(builds, 1) << "the composition is built once per meeting";
    EXPECT_EQ(player().player(), used);
    // The second clip plays from its own lead-in, within its stretch, once
    // the player has reported the time after its seek.
    const auto within = [&] {
        const double time = player().player()->currentTime();
        return time >= 11.6 - heardLag && time <= 13.6 + heardLag;
    };
    EXPECT_TRUE(processEventsUntil(within, 20s)) << player().player()->currentTime();
}

TEST_F(ExploreClipOfARecordingTest, ARecordingDisablesTheButtonAndOpeningTheMeetingStopsTheClip) {
    const ExploreMoment moment = momentAt(6, 15);
    ExplorePlayButton button(*store, moment, false);
    button.click();
    ASSERT_TRUE(playing(moment)) << player().problem().value_or("");

    // A recording starting: the button is disabled, the clip plays on.
    store->setStartReservation(store->reserveStart());
    ASSERT_TRUE(store->isRecording());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.state(), State::playing);
    store->setStartReservation(std::nullopt);
    EXPECT_TRUE(button.isEnabled());

    store->openExploreMoment(moment.meetingID, moment.sourceID, moment.offset);
    EXPECT_EQ(player().state(moment), State::idle);
    EXPECT_EQ(player().player()->rate(), 0);
    EXPECT_EQ(store->selection(), meetingID);
    ASSERT_TRUE(store->playbackRequest());
    EXPECT_DOUBLE_EQ(store->playbackRequest()->start, 4);
}

} // namespace
} // namespace mirvak::test
