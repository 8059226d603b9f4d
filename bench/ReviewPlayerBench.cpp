// Cost of opening a meeting for review: a 3-hour meeting with 60 segments
// per source (video 640×360 at 5 fps, stereo application audio, a
// microphone mono for 30 segments and stereo after, two pauses), laid out
// as a playback composition, turned into the player's timeline (with and
// without making its fillers), loaded by libmpv and seeked near and far.
// Goals: open → playing < 300 ms; seek p95 < 100 ms; no GUI-thread stall
// over 16 ms. The load and seek figures are of the sound path (no picture
// is rendered here); `longest_stall_ms` is the longest gap between two
// turns of the event loop while they run, `rss_mb` the resident memory.
// Also one silence-skip tick over a plan of 2,000 silent stretches (goal:
// under 0.05 ms), and the GUI time of one tick of the listening tools while
// playing: the speaker-only plan's (5,000 passages over 3 hours) and the
// repeat range's (goal: under 0.1 ms each).
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MpvMediaPlayer.h"
#include "Mirvak/catalog/PlaybackComposition.h"
#include "Mirvak/catalog/PlaybackFillers.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "Mirvak/review/ReviewPlaybackModel.h"
#include "MirvakCore/search/SilenceSkipTracker.h"
#include "bench/support/ProcessFigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace mirvak;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int segmentSeconds = 180;
constexpr int segmentCount = 60;
constexpr int pauseSeconds = 60; // after segments 20 and 40

void ffmpeg(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (!ChildProcess::run(options).status.succeeded()) {
        std::abort();
    }
}

double startOf(int index) {
    return index * segmentSeconds + (index >= 20 ? pauseSeconds : 0) + (index >= 40 ? pauseSeconds : 0);
}

// One file of each kind, hard-linked under each segment's name.
const ArchiveEntry& meeting() {
    static const ArchiveEntry entry = [] {
        std::string base = fs::temp_directory_path() / "mirvak-review-bench-XXXXXX";
        if (::mkdtemp(base.data()) == nullptr) {
            std::abort();
        }
        const fs::path folder = base;
        const std::string length = std::to_string(segmentSeconds);
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=5:duration=" + length, "-c:v", "libx264", "-preset",
                "veryfast", "-pix_fmt", "yuv420p", (folder / "v.mov").string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-ac", "2", "-c:a",
                "aac", (folder / "a.mov").string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=" + length, "-ac", "1", "-c:a",
                "aac", (folder / "m1.mov").string()});
        ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000:duration=" + length, "-ac", "2", "-c:a",
                "aac", (folder / "m2.mov").string()});
        Meeting meeting("Bench", 0,
                        {Source{"screen", "Window", "video"}, Source{"app", "Audio", "audio"},
                         Source{"mic", "Microphone", "microphone"}},
                        "mic");
        meeting.state = SessionState::finalized;
        for (int i = 0; i < segmentCount; ++i) {
            for (const auto& [source, file] : {std::pair<std::string, std::string>{"screen", "v.mov"},
                                               {"app", "a.mov"},
                                               {"mic", i < 30 ? "m1.mov" : "m2.mov"}}) {
                const std::string name = source + "-" + std::to_string(i) + ".mov";
                fs::create_hard_link(folder / file, folder / name);
                Segment segment;
                segment.id = source + std::to_string(i);
                segment.sourceID = source;
                segment.file = name;
                segment.start = startOf(i);
                segment.duration = segmentSeconds;
                meeting.segments.push_back(segment);
            }
        }
        return ArchiveEntry(folder, meeting);
    }();
    return entry;
}

fs::path fillerFolder() {
    return fs::path(meeting().directory) / "fillers";
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "ReviewPlayerBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Serves the event loop until `done`, keeping the longest gap between two
// turns.
void serveUntil(const std::function<bool()>& done, double& longestStall) {
    auto last = Clock::now();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto now = Clock::now();
        longestStall = std::max(longestStall, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

void BM_Composition(benchmark::State& state) {
    const ArchiveEntry& entry = meeting();
    for (auto _ : state) {
        benchmark::DoNotOptimize(makePlaybackComposition(entry, std::string("mic")));
    }
}
BENCHMARK(BM_Composition)->Unit(benchmark::kMillisecond);

void BM_TimelineWithNewFillers(benchmark::State& state) {
    const PlaybackComposition composition = makePlaybackComposition(meeting(), std::string("mic"));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(fillerFolder());
        PlaybackFillers fillers(fillerFolder());
        state.ResumeTiming();
        benchmark::DoNotOptimize(PlaybackTimeline::make(composition, fillers.fillers()));
    }
}
BENCHMARK(BM_TimelineWithNewFillers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TimelineWithCachedFillers(benchmark::State& state) {
    const PlaybackComposition composition = makePlaybackComposition(meeting(), std::string("mic"));
    PlaybackFillers fillers(fillerFolder());
    PlaybackTimeline::make(composition, fillers.fillers());
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlaybackTimeline::make(composition, fillers.fillers()));
    }
}
BENCHMARK(BM_TimelineWithCachedFillers)->Unit(benchmark::kMillisecond);

void BM_LoadAndSeek(benchmark::State& state) {
    application();
    ::setenv("PULSE_PROP", "media.role=test", 1);
    PlaybackFillers fillers(fillerFolder());
    auto timeline = std::make_shared<const PlaybackTimeline>(
        PlaybackTimeline::make(makePlaybackComposition(meeting(), std::string("mic")), fillers.fillers()));
    std::vector<double> loads;
    std::vector<double> near;
    std::vector<double> far;
    double stall = 0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(0, timeline->duration - 5);
    for (auto _ : state) {
        MpvMediaPlayer player;
        const auto start = Clock::now();
        player.replaceCurrentItem(timeline);
        player.setRate(1);
        serveUntil([&] { return player.itemStatus() != MediaPlayer::ItemStatus::loading; }, stall);
        loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        for (int i = 0; i < 20; ++i) {
            for (auto* list : {&near, &far}) {
                const double now = player.currentTime();
                const double target =
                    list == &near ? std::clamp(now + 10.0, 0.0, timeline->duration - 1) : anywhere(random);
                bool done = false;
                const auto begin = Clock::now();
                player.seek(target, [&](bool) { done = true; });
                serveUntil([&] { return done; }, stall);
                list->push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            }
        }
    }
    state.counters["load_ms_p50"] = percentile(loads, 0.5);
    state.counters["near_seek_ms_p50"] = percentile(near, 0.5);
    state.counters["near_seek_ms_p95"] = percentile(near, 0.95);
    state.counters["far_seek_ms_p50"] = percentile(far, 0.5);
    state.counters["far_seek_ms_p95"] = percentile(far, 0.95);
    state.counters["longest_stall_ms"] = stall;
    state.counters["rss_mb"] = bench::residentMegabytes();
}
BENCHMARK(BM_LoadAndSeek)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SilenceSkipTick(benchmark::State& state) {
    SilenceSkipPlan plan;
    for (int i = 0; i < 2000; ++i) {
        plan.intervals.push_back({i * 5.0 + 2, i * 5.0 + 4});
    }
    plan.duration = 10000;
    plan.hasTranscript = true;
    SilenceSkipTracker tracker(plan);
    double time = 0;
    for (auto _ : state) {
        time += 0.1;
        if (time > 9990) {
            time = 0;
            tracker.reset();
        }
        // Skipping off: the tracker follows every tick without jumping.
        benchmark::DoNotOptimize(tracker.observe(time, 0.1, 1, false));
    }
}
BENCHMARK(BM_SilenceSkipTick)->Unit(benchmark::kMicrosecond);

// A player that is ready at once, lands every seek on the next turn of the
// event loop and plays at whatever time it is told.
class StillPlayer : public MediaPlayer {
public:
    void replaceCurrentItem(Item item) override {
        setItem(item);
        setItemStatus(item ? ItemStatus::readyToPlay : ItemStatus::none);
    }
    double currentTime() const override { return time_; }
    double rate() const override { return rate_; }
    void setRate(double rate) override { rate_ = rate; }
    void seek(double seconds, SeekCompletion completion) override {
        time_ = seconds;
        QTimer::singleShot(0, this, [completion] { completion(true); });
    }
    void cancelPendingSeeks() override {}
    void tick(double seconds) {
        time_ = seconds;
        publishTime(seconds, false);
    }

private:
    double time_ = 0;
    double rate_ = 0;
};

// A playing review of a 3-hour meeting; `setUp` adds the tool measured.
template <typename SetUp> void listeningTick(benchmark::State& state, SetUp setUp, double from, double to) {
    application();
    auto media = std::make_unique<StillPlayer>();
    StillPlayer* player = media.get();
    ReviewPlaybackModel model(std::move(media));
    Meeting meeting("Bench", 0, {Source{"mic", "Microphone", "microphone"}}, "mic");
    meeting.state = SessionState::finalized;
    const ArchiveEntry entry("/bench", meeting);
    model.activate(entry, nullptr, PlaybackRequest::make(entry.id(), "mic", 0), std::nullopt,
                   [](const ArchiveEntry&, const std::optional<std::string>&) {
                       auto timeline = std::make_shared<PlaybackTimeline>();
                       timeline->duration = 3 * 3600;
                       std::promise<MediaPlayer::Item> ready;
                       ready.set_value(timeline);
                       return ready.get_future();
                   });
    double stall = 0;
    serveUntil([&] { return !model.isLoading(); }, stall);
    setUp(model);
    serveUntil([&] { return !model.isLoading(); }, stall);
    player->setRate(1);
    double time = from;
    for (auto _ : state) {
        // Every tick crosses the observers' interval, inside the tool's
        // bounds: the check runs, nothing moves.
        time += 0.05;
        if (time >= to) {
            time = from;
        }
        player->tick(time);
    }
}

void BM_SpeakerPlanTick(benchmark::State& state) {
    std::vector<SilenceSkipInterval> passages;
    for (int i = 0; i < 5000; ++i) {
        passages.push_back({i * 2.16, i * 2.16 + 2});
    }
    // Inside one long passage in the middle of the plan.
    passages[2500].end = passages[2501].start - 0.01;
    const double from = passages[2500].start + 0.1;
    const double to = passages[2500].end - 0.1;
    listeningTick(
        state,
        [&](ReviewPlaybackModel& model) {
            model.applySpeakerPlans(ReviewPlaybackModel::SpeakerPlans{{"mic", SpeakerPlaybackPlan(passages)}},
                                    std::nullopt);
            model.handle(PlaybackRequest::make(model.entry()->id(), "mic", from), true);
        },
        from, to);
}
BENCHMARK(BM_SpeakerPlanTick)->Unit(benchmark::kMicrosecond);

void BM_RepeatRangeTick(benchmark::State& state) {
    listeningTick(
        state, [](ReviewPlaybackModel& model) { model.setRepeatRange(3600, 5400); }, 3600.1, 5399);
}
BENCHMARK(BM_RepeatRangeTick)->Unit(benchmark::kMicrosecond);

} // namespace
