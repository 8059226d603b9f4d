// Detection's coordinator and journal. Targets on the CI machine: one piece
// of evidence taken in and synchronised, with 128 browser channels held and
// 80 recent events, under 0.2 ms on the GUI thread; `append` never waits;
// the export of three daily files of 1 MiB each under 150 ms. Also
// reported: journal lines written per second (each fsynced), and how much
// of a burst the 256 slots take.
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/detection/DetectionJournal.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

using namespace mirvak;

// Each call makes a new folder, whose name mkdtemp writes over the X's in `pattern`. The caller
// removes it.
fs::path makeRoot(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return fs::path(pattern);
}

// The index goes into the identifier, window, title and meeting code, so different indexes stand
// for different channels and a repeated index is the same tab seen again.
MeetingEvidence tab(int index, Date observedAt) {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = index;
    target.title = "Meet - abc-defg-" + std::to_string(index);
    target.tabActive = false;
    return MeetingEvidence("browser:chrome:tab-" + std::to_string(index), MeetingProvider::meet,
                           "abc-defg-" + std::to_string(index), MeetingSignal::candidate, target.title,
                           "meet-dom/2.1.1", "Join button visible", target, observedAt);
}

// Only the times vary between calls, so the journal benchmarks all write nearly the same line.
DetectionEvent event(double uptime) {
    return DetectionEvent{"EVENT", Date::now(), uptime, "observation", "Join button visible", "OCCURRENCE",
                          tab(1, Date::now()), std::nullopt};
}

void BM_EvidenceIntakeWith128ChannelsAnd80Events(benchmark::State& state) {
    const fs::path root = makeRoot("mirvak-coordinator-bench");
    double clock = 1000;
    DetectionCoordinator::Services services = test::withInertObservers();
    // The coordinator reads the local variable through this reference, so the benchmark moves time
    // by hand and `clock` must outlive the coordinator.
    services.clock = [&clock] { return clock; };
    services.inboxRoot = root / "Inbox";
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::monitor;
    auto coordinator = std::make_shared<DetectionCoordinator>(
        preferences, std::make_shared<DetectionJournal>(root / "Journal"), std::weak_ptr<DetectionRecording>(),
        services);
    for (int index = 0; index < 128; ++index) {
        coordinator->receive(tab(index, Date::now()), 0);
    }
    for (int index = 0; index < 80; ++index) {
        coordinator->record("audio_scan", "scan " + std::to_string(index));
    }
    int index = 0;
    for (auto _ : state) {
        // Moves the coordinator's time on by 1 ms for each piece of evidence, so 1,000 iterations
        // cover one second.
        clock += 0.001;
        // The remainder returns to channel 0 after 127, so the loop updates the channels held
        // already instead of adding new ones.
        coordinator->receive(tab(index++ % 128, Date::now()), 0);
    }
    state.counters["recentEvents"] = static_cast<double>(coordinator->recentEvents().size());
    state.counters["candidates"] = static_cast<double>(coordinator->candidates().size());
    // The function holds the only named reference, and the counters above have been read. Letting
    // go here ends the coordinator's use of the folder before it is deleted.
    coordinator.reset();
    fs::remove_all(root);
}
BENCHMARK(BM_EvidenceIntakeWith128ChannelsAnd80Events)->Unit(benchmark::kMicrosecond);

// The caller's time of one append: the queue is held back so that every
// one of the 256 is taken and none waits for the disk meanwhile.
void BM_JournalAppend(benchmark::State& state) {
    const fs::path root = makeRoot("mirvak-journal-bench");
    auto queue = std::make_shared<SerialExecutor>();
    std::promise<void> gate;
    // The first task blocks the serial queue until the gate opens, so lines appended meanwhile
    // stay queued. share() gives a future that can be copied along with the task.
    queue->submit([held = gate.get_future().share()] { held.wait(); });
    auto journal = std::make_unique<DetectionJournal>(root / "Journal", queue);
    std::atomic<int> dropped{0};
    journal->failure = [&dropped](const std::string&) { ++dropped; };
    const DetectionEvent line = event(1);
    for (auto _ : state) {
        journal->append(line, std::nullopt);
    }
    // The gate opens before the journal is released: a destructor that waits for queued lines
    // would otherwise wait for a queue that cannot move.
    gate.set_value();
    journal.reset();
    state.counters["dropped"] = dropped.load();
    fs::remove_all(root);
}
// The count is fixed at the slot limit because no slot is freed while the gate is closed. With a
// count chosen by time, later appends would measure shedding instead.
BENCHMARK(BM_JournalAppend)->Unit(benchmark::kMicrosecond)->Iterations(DetectionJournal::slotLimit);

// Lines reaching the disk per second, each synchronised.
void BM_JournalLinesPerSecond(benchmark::State& state) {
    const fs::path root = makeRoot("mirvak-journal-bench");
    auto queue = std::make_shared<SerialExecutor>();
    DetectionJournal journal(root / "Journal", queue);
    const DetectionEvent line = event(1);
    for (auto _ : state) {
        for (int index = 0; index < 100; ++index) {
            journal.append(line, std::nullopt);
        }
        // The queue runs its tasks in order, so waiting for this empty one means the work queued
        // before it is done. The batches of 100 stay below the 256 slots.
        queue->submit([] {}).get();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    fs::remove_all(root);
}
// The writing happens on the queue's thread, so wall time is needed; the calling thread's CPU time
// would miss it.
BENCHMARK(BM_JournalLinesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// A burst of 1,000 events at once: how many the slots take and how many
// are shed.
void BM_JournalBurstOverflow(benchmark::State& state) {
    const fs::path root = makeRoot("mirvak-journal-bench");
    auto queue = std::make_shared<SerialExecutor>();
    DetectionJournal journal(root / "Journal", queue);
    std::atomic<int> dropped{0};
    journal.failure = [&dropped](const std::string&) { ++dropped; };
    const DetectionEvent line = event(1);
    for (auto _ : state) {
        // If nothing were written during the burst, 1000 - 256 = 744 events would be shed. Each
        // slot freed meanwhile lowers that.
        for (int index = 0; index < 1000; ++index) {
            journal.append(line, std::nullopt);
        }
        state.PauseTiming();
        // Empties the queue with the timer paused, so that each burst starts with its slots free
        // and only the appends are timed.
        queue->submit([] {}).get();
        state.ResumeTiming();
    }
    state.counters["droppedPerBurst"] = static_cast<double>(dropped.load()) / static_cast<double>(state.iterations());
    fs::remove_all(root);
}
BENCHMARK(BM_JournalBurstOverflow)->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_ExportOfThreeDailyFilesOfOneMiB(benchmark::State& state) {
    const fs::path root = makeRoot("mirvak-journal-bench");
    const fs::path folder = root / "Journal";
    fs::create_directories(folder);
    const std::string line = json::compact(nlohmann::json(event(1))) + "\n";
    for (int day = 1; day <= 3; ++day) {
        std::ofstream file(folder / ("2026-03-0" + std::to_string(day) + ".jsonl"));
        // Stops at the first whole line that reaches 1 MiB, so a file exceeds it by less than a
        // line: with lines of 600 bytes, 1,748 lines make 1,048,800 bytes.
        for (std::size_t written = 0; written < 1'048'576; written += line.size()) {
            file << line;
        }
    }
    DetectionJournal journal(folder);
    for (auto _ : state) {
        // Waits for the export to finish, so the whole of it is timed. Each pass writes to the
        // same path.
        journal.exportDiagnostics(root / "Mirvak-diagnostics.json").get();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_ExportOfThreeDailyFilesOfOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
