// The audio of other processes on a real sound server (run it where
// scripts/test's PulseAudio, or the desktop's, answers): one sample of the
// possible-call observer over 60 streams of 30 processes, and the time
// from uncorking a stream to the `changed` of the activity that follows
// its process. Targets: a sample under 5 ms; a change under 20 ms.
#include "Mirvak/detection/AudioPossibleCallObserver.h"
#include "Mirvak/detection/ProcessAudioActivity.h"
#include "Mirvak/platform/PulseAudioProcessObjects.h"
#include "Mirvak/platform/PulseConnection.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace mirvak;

// 30 processes as the server sees them, each with a playback and a
// recording stream: pairs of pacat and parec claiming one process id.
std::vector<std::unique_ptr<ChildProcess>> thirtyCallers() {
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int process = 0; process < 30; ++process) {
        for (const char* tool : {"pacat", "parec"}) {
            ChildProcess::Options options;
            options.executable = tool;
            options.arguments = {"--raw", std::string(tool) == "pacat" ? "/dev/zero" : "/dev/null"};
            auto environment = ChildProcess::currentEnvironment();
            // libpulse reads PULSE_PROP into the client's properties, so the claimed id stands in
            // for the child's real one. Both tools of a pass get the same number: the first pair
            // claims 900000, the last 900029.
            environment["PULSE_PROP"] = "application.process.id=" + std::to_string(900000 + process) + " application.process.binary=zoom";
            options.environment = environment;
            options.standardOutput = ChildProcess::Stream::null;
            options.standardError = ChildProcess::Stream::null;
            children.push_back(std::make_unique<ChildProcess>(options));
        }
    }
    return children;
}

void BM_SampleOfSixtyStreams(benchmark::State& state) {
    auto children = thirtyCallers();
    PulseAudioProcessObjects objects;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A started child may not have its stream on the server yet, so the list is polled, for about
    // 20 seconds at most.
    while (objects.list().objects.size() < 30 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (objects.list().objects.size() < 30) {
        state.SkipWithError("the streams did not appear");
        return;
    }
    for (auto _ : state) {
        // The listing is inside the timed expression, so the figure covers objects.list() as well
        // as the observer's work on it.
        benchmark::DoNotOptimize(AudioPossibleCallObserver::sample(objects.list()));
    }
}
BENCHMARK(BM_SampleOfSixtyStreams)->Unit(benchmark::kMillisecond);

void BM_UncorkToChanged(benchmark::State& state) {
    PulseConnection connection("Mirvak bench", "bench.stream");
    pa_stream* stream = nullptr;
    {
        // libpulse objects are not thread-safe, so calls on the context or the stream hold the
        // connection's lock. The block releases it before the activity is set up.
        PulseConnection::Lock lock(connection);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
        stream = pa_stream_new(connection.context(), "bench", &spec, nullptr);
        pa_stream_connect_record(stream, nullptr, nullptr, PA_STREAM_START_CORKED);
    }
    auto queue = std::make_shared<SerialExecutor>();
    auto activity = ProcessAudioActivity::make(queue, std::make_shared<PulseAudioProcessObjects>());
    std::mutex mutex;
    std::condition_variable changed;
    double changedAt = 0;
    int changes = 0;
    // The callback may run on another thread, so it shares a mutex with the measuring loop. It
    // takes the time itself, which keeps this thread's wake-up out of the latency.
    activity->changed = [&] {
        std::lock_guard lock(mutex);
        changedAt = hostUptime();
        ++changes;
        changed.notify_all();
    };
    const auto self = static_cast<std::int32_t>(::getpid());
    // Waiting on the future ensures that watch() has run before the first cork change.
    queue->submit([&] { activity->watch({{self, "org.example.Bench"}}); }).get();
    std::vector<double> latencies;
    bool corked = true;
    for (auto _ : state) {
        // The count is read before the request so that an early change is not missed: if changes
        // goes from 4 to 5 before the wait begins, 5 > 4 already holds and the wait returns at
        // once.
        int before = 0;
        {
            std::lock_guard lock(mutex);
            before = changes;
        }
        // The stream starts corked, so the first pass uncorks it and the second corks it again. A
        // full run of 100 iterations records 50 latencies of each kind.
        corked = !corked;
        const double sent = hostUptime();
        {
            PulseConnection::Lock lock(connection);
            connection.await(pa_stream_cork(stream, corked ? 1 : 0, nullptr, nullptr));
        }
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return changes > before; })) {
            state.SkipWithError("no change arrived");
            break;
        }
        latencies.push_back((changedAt - sent) * 1000);
    }
    std::sort(latencies.begin(), latencies.end());
    // With 100 sorted samples the median is index 50 and p99 is index 99, the largest. A timeout
    // in the first pass leaves the list empty.
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    // The callback refers to locals of this function, so watching is stopped, and the stop waited
    // for, while they still exist.
    queue->submit([&] { activity->stopWatching(); }).get();
    PulseConnection::Lock lock(connection);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}
BENCHMARK(BM_UncorkToChanged)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace
