// The GUI thread's share of one worker health report: decoding a health
// line with three tracks and applying it to the recorder (status line,
// health list, committed bytes), as happens once a second per recording.
// The goal is well under 50 µs per message.
//
//   build/bench/RecorderMessageBench
//
// The recorder runs a fake capture worker (build/tests/fake-capture-worker,
// which waits quietly) so that messages are accepted; the library is a
// temporary folder removed at the end.
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

std::string healthLine() {
    std::vector<TrackHealth> tracks;
    for (const char* id : {"meeting_view", "application_audio", "microphone"}) {
        TrackHealth track(id);
        track.lastCallback = hostUptime();
        track.startedAt = hostUptime() - 60;
        track.audioLevel = -23.5;
        track.writtenThrough = 59.5;
        track.committedThrough = 30;
        track.committedBytes = 12'345'678;
        tracks.push_back(track);
    }
    WorkerMessage message("health", std::nullopt, tracks);
    message.committedBytes = 37'037'034;
    std::string line = message.line();
    line.pop_back(); // the line feed
    return line;
}

class RunningRecorder {
public:
    RunningRecorder() {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "RecorderMessageBench";
            static char* argv[] = {name, nullptr};
            application_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        folder_ = fs::temp_directory_path() / ("mirvak-message-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Library");
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder_ / "defaults.json");
        environment.applicationSupportRoot = folder_ / "support";
        environment.workerExecutable = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tests"
                                       / "fake-capture-worker";
        store_ = std::make_unique<RecorderStore>(Archive(folder_ / "Library"), environment);
        Meeting meeting("Bench", hostUptime(), {{"microphone", "Microphone", "microphone"}}, "microphone");
        const fs::path meetingFolder = Archive(folder_ / "Library").create(meeting);
        store_->setActiveDirectory(meetingFolder);
        store_->launchWorker(meetingFolder, std::nullopt, RecordingQuality());
    }
    ~RunningRecorder() {
        store_->requestStop(false, "user");
        while (store_->process()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        store_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    RecorderStore& store() { return *store_; }

private:
    std::unique_ptr<QCoreApplication> application_;
    fs::path folder_;
    std::unique_ptr<RecorderStore> store_;
};

void BM_DecodeAndApplyHealth(benchmark::State& state) {
    RunningRecorder recorder;
    const std::string line = healthLine();
    const Uuid generation = recorder.store().workerGeneration();
    for (auto _ : state) {
        const auto message = WorkerMessage::decodeLine(line);
        recorder.store().handleWorkerMessage(*message, generation);
    }
    if (recorder.store().phase() != "Recording") {
        state.SkipWithError(("unexpected phase " + recorder.store().phase()).c_str());
    }
}
BENCHMARK(BM_DecodeAndApplyHealth)->Unit(benchmark::kMicrosecond);

void BM_ApplyHealth(benchmark::State& state) {
    RunningRecorder recorder;
    const auto message = WorkerMessage::decodeLine(healthLine());
    const Uuid generation = recorder.store().workerGeneration();
    for (auto _ : state) {
        recorder.store().handleWorkerMessage(*message, generation);
    }
}
BENCHMARK(BM_ApplyHealth)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mirvak
