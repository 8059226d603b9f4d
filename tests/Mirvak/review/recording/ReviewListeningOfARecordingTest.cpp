// The listening tools on a meeting that the real capture worker recorded,
// played by a real libmpv into a private null sink: an A-B range keeps the
// playhead inside it, and speaker-only playback jumps over the other
// speakers' passages and ends paused after the last one.

#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/catalog/PlaybackFillers.h"
#include "Mirvak/catalog/PlayerItemAssembly.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/app/SoundServer.h"
#include "tests/support/qt/ProcessEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Right after a jump the player's time reads behind the target by what the
// sound server holds; it is what is heard, not where playback is.
constexpr double heardLag = 0.3;

// The playhead's time every 50 ms of wall time, until `done` holds of the
// times so far. A busy machine may take seconds to start the sound, so the
// end is a condition, not a duration; `limit` only keeps a broken player
// from holding the test forever.
std::vector<double> sample(const ReviewPlaybackModel& model, const std::function<bool(const std::vector<double>&)>& done,
                           std::chrono::seconds limit = 90s) {
    std::vector<double> times;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && !done(times)) {
        const auto next = std::chrono::steady_clock::now() + 50ms;
        processEventsUntil([&] { return std::chrono::steady_clock::now() >= next; });
        const double time = model.player().currentTime();
        if (std::isfinite(time)) {
            times.push_back(time);
        }
    }
    return times;
}

// How often the times fell back by more than a second: the loops of a range.
int loopsIn(const std::vector<double>& times) {
    int loops = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        loops += times[i] < times[i - 1] - 1 ? 1 : 0;
    }
    return loops;
}

class ReviewListeningOfARecordingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        temporary_ = new TemporaryFolder;
        MeetingSound sound;
        sound.leastSeconds = 30;
        folder_ = new fs::path(recordMeeting(temporary_->path() / "Library", sound));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete temporary_;
    }

    ReviewListeningOfARecordingTest()
        : entry(*folder_, Archive::read(*folder_)), assembly(PlaybackFillers::defaultFolder()),
          model(std::make_unique<MpvMediaPlayer>()) {
        environment.set("XDG_CACHE_HOME", (temporary_->path() / "cache").string());
        environment.set("PULSE_SINK", sink.sinkName());
        model.activate(entry, nullptr, std::nullopt, std::nullopt,
                       [this](const ArchiveEntry& entry, const std::optional<std::string>& microphone) {
                           return assembly.make(entry, microphone);
                       });
    }
    ~ReviewListeningOfARecordingTest() override { model.deactivate(); }

    bool settled() {
        return processEventsUntil([&] { return !model.isLoading(); }, 60s);
    }

    static TemporaryFolder* temporary_;
    static fs::path* folder_;

    ScopedEnvironment environment;
    SoundServer server;
    TestMicrophone sink{server};
    ArchiveEntry entry;
    PlayerItemAssembly assembly;
    ReviewPlaybackModel model;
};

TemporaryFolder* ReviewListeningOfARecordingTest::temporary_ = nullptr;
fs::path* ReviewListeningOfARecordingTest::folder_ = nullptr;

TEST_F(ReviewListeningOfARecordingTest, ARangeKeepsThePlayheadInside) {
    ASSERT_TRUE(settled());
    ASSERT_EQ(model.error(), std::nullopt);
    ASSERT_GT(model.duration(), 25);
    ASSERT_TRUE(model.setRepeatRange(5, 8));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(model.isPlaying());

    // Three loops of the 3-s range, however slowly playback starts.
    const std::vector<double> times = sample(model, [](const std::vector<double>& times) { return loopsIn(times) >= 3; });
    ASSERT_GT(times.size(), 100U);
    EXPECT_GE(loopsIn(times), 3);
    const auto firstLoop = std::find_if(times.begin() + 1, times.end(), [&, previous = times.front()](double t) mutable {
        const bool fell = t < previous - 1;
        previous = t;
        return fell;
    });
    ASSERT_NE(firstLoop, times.end());
    // A loop comes at most one time update late.
    EXPECT_LE(*std::max_element(firstLoop, times.end()), 8.1);
    EXPECT_GE(*std::min_element(times.begin(), times.end()), 5 - heardLag);
    EXPECT_TRUE(model.repeatRange());
}

TEST_F(ReviewListeningOfARecordingTest, SpeakerOnlyPlaybackJumpsTheGapsAndEndsPaused) {
    ASSERT_TRUE(settled());
    ASSERT_EQ(model.error(), std::nullopt);
    const std::string microphone = model.microphone();
    model.applySpeakerPlans(ReviewPlaybackModel::SpeakerPlans{{microphone, SpeakerPlaybackPlan({{2, 4}, {10, 12}, {20, 25}})}},
                            std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_NEAR(model.player().currentTime(), 2, 0.05) << "moved into the first passage";
    EXPECT_FALSE(model.isPlaying());
    model.togglePlayback();

    // The 9 s of passages, until playback pauses after the last one.
    const std::vector<double> times = sample(model, [&](const std::vector<double>& times) {
        return !model.isPlaying() && !times.empty() && times.back() > 24;
    });
    ASSERT_GT(times.size(), 100U);
    for (double time : times) {
        const bool inside = (time >= 2 - heardLag && time <= 4.1) || (time >= 10 - heardLag && time <= 12.1) ||
                            (time >= 20 - heardLag && time <= 25.1);
        EXPECT_TRUE(inside) << time << " lies between passages";
    }
    EXPECT_TRUE(std::any_of(times.begin(), times.end(), [](double t) { return t > 10 && t < 12; }));
    EXPECT_FALSE(model.isPlaying()) << "paused after the last passage";
    EXPECT_NEAR(model.player().currentTime(), 25, heardLag);
}

} // namespace
} // namespace mirvak::test
