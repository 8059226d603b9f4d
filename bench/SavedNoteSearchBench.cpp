// Saved-note search over a large library, as the archive's search field
// runs it after each pause in typing.
//
// Fixture: MIRVAK_BENCH_MEETINGS finished meetings (default 10,000) written
// with the archive's writer into a temporary library (MIRVAK_BENCH_DIR,
// default the system's temporary folder), every tenth with a moments file
// of 20 notes of 40 to 400 characters, some accented; removed afterwards.
//
// Measured (warm: the library was read once before):
// - a query that matches nothing, so every notes file is read;
// - a query that matches in most meetings with notes, stopping at 200 hits;
// - `open` of one hit.
// Peak RSS is reported as a counter.
#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/search/SavedNoteSearchService.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace mirvak {
namespace {

std::string noteText(std::mt19937& random) {
    static const std::vector<std::string> words = {"budget", "hotel", "flights", "roadmap", "hiring", "café",
                                                   "decisão", "próximo", "review", "launch", "metrics", "naïve",
                                                   "customer", "follow-up", "São", "Paulo", "plan", "risk"};
    std::uniform_int_distribution<std::size_t> length(40, 400);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    const std::size_t target = length(random);
    // Whole words only, so that no accented letter is cut in two.
    std::string text = words[pick(random)];
    while (text.size() < target) {
        text += ' ';
        text += words[pick(random)];
    }
    return text;
}

struct Library {
    Library() {
        const char* base = std::getenv("MIRVAK_BENCH_DIR");
        folder = fs::path(base ? base : fs::temp_directory_path().string()) /
                 ("mirvak-saved-note-bench-" + std::to_string(::getpid()));
        root = folder / "Mirvak";
        fs::create_directories(root);
        const Archive archive(root);
        std::mt19937 random(7);
        const std::size_t count = bench::environmentNumber("MIRVAK_BENCH_MEETINGS", 10'000);
        for (std::size_t index = 0; index < count; ++index) {
            Meeting meeting("Meeting " + std::to_string(index), 10, {{"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1'700'000'000.0 + static_cast<double>(index) * 3600.0};
            meeting.state = SessionState::finalized;
            const fs::path directory = archive.create(meeting);
            if (index % 10 == 0) {
                std::vector<MomentMarker> notes;
                for (int note = 0; note < 20; ++note) {
                    notes.push_back(MomentMarker{"N" + std::to_string(note), note * 30.0, "Note " + std::to_string(note),
                                                 noteText(random)});
                }
                MomentArtifacts::save(notes, directory, meeting.id());
            }
            entries.emplace_back(directory, meeting);
        }
        service = std::make_unique<SavedNoteSearchService>(root);
        // Warm: every file read once.
        service->search(entries, "zzzz-no-such-word", 200).get();
    }
    ~Library() {
        service.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    fs::path root;
    std::vector<ArchiveEntry> entries;
    std::unique_ptr<SavedNoteSearchService> service;
};

Library& library() {
    static Library shared;
    return shared;
}

void BM_QueryMatchingNothing(benchmark::State& state) {
    Library& fixture = library();
    const double cpuBefore = bench::processCpuSeconds();
    for (auto _ : state) {
        auto results = fixture.service->search(fixture.entries, "zanzibar", 200).get();
        benchmark::DoNotOptimize(results);
    }
    state.counters["process_cpu_ms_per_run"] =
        (bench::processCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_QueryMatchingNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryMatchingMostMeetings(benchmark::State& state) {
    Library& fixture = library();
    std::size_t hits = 0;
    const double cpuBefore = bench::processCpuSeconds();
    for (auto _ : state) {
        auto results = fixture.service->search(fixture.entries, "budget", 200).get();
        hits = results.hits.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["process_cpu_ms_per_run"] =
        (bench::processCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_QueryMatchingMostMeetings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenOneHit(benchmark::State& state) {
    Library& fixture = library();
    const auto found = fixture.service->search(fixture.entries, "budget", 1).get();
    if (found.hits.empty()) {
        state.SkipWithError("no hit to open");
        return;
    }
    const double cpuBefore = bench::processCpuSeconds();
    for (auto _ : state) {
        auto hit = fixture.service->open(found.hits.front()).get();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["process_cpu_ms_per_run"] =
        (bench::processCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
    state.counters["peak_rss_mb"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_OpenOneHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace mirvak
