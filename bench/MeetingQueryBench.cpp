// The catalog service's meeting query over a large library.
//
//   build/bench/MeetingQueryBench
//
// A generated library of 2,000 finished meetings, one transcript revision
// of 20 utterances each and a summary folder in every other one. "Blank"
// lists every meeting (no catalog); "Title" matches a word of some titles
// and searches the catalog, which is refreshed first (up to date after the
// first iteration); "Range" keeps one day of the library. Peak RSS is the
// process's high-water mark after the benchmark.

#include "Mirvak/catalog/CatalogService.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mirvak;

namespace {

constexpr int meetingCount = 2000;
const Date firstStart{1'700'000'000};

double peakRSSMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const std::vector<std::string> titles = {"Weekly sync", "Budget review", "Design critique", "Customer call",
                                         "Hiring panel"};

// Made once per process: the library and its catalog.
const fs::path& library() {
    static const fs::path root = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()) + "-query") / "Library";
        fs::remove_all(folder.parent_path());
        const Archive archive(folder);
        for (int index = 0; index < meetingCount; ++index) {
            Meeting meeting(titles[index % titles.size()] + " " + std::to_string(index), 0,
                            {Source{"mic", "Microphone", "microphone"}});
            meeting.startedAt = Date{firstStart.secondsSince1970 + index * 3600.0};
            meeting.state = SessionState::finalized;
            const fs::path meetingFolder = archive.create(meeting);
            std::vector<TranscriptUtterance> utterances;
            for (int line = 0; line < 20; ++line) {
                utterances.push_back({"u" + std::to_string(line), line * 3.0, line * 3.0 + 2,
                                      "We talked about item " + std::to_string(line) + " of the roadmap",
                                      std::nullopt, std::nullopt});
            }
            TranscriptArtifacts::save(
                TranscriptDocument("R" + std::to_string(index), meeting.id(), "mic", "bench", "en", utterances),
                meetingFolder);
            if (index % 2 == 0) {
                fs::create_directories(meetingFolder / "summaries" / "S1");
                std::ofstream(meetingFolder / "summaries" / "S1" / "summary.json") << "{}";
            }
        }
        return folder;
    }();
    return root;
}

void query(benchmark::State& state, const std::string& text, std::optional<Date> from, std::optional<Date> through) {
    CatalogService service{Archive(library())};
    std::size_t found = 0;
    for (auto _ : state) {
        found = service.meetings(text, from, through).get().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["meetings"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = peakRSSMegabytes();
}

void BM_MeetingQueryBlank(benchmark::State& state) {
    query(state, "", std::nullopt, std::nullopt);
}

void BM_MeetingQueryTitle(benchmark::State& state) {
    query(state, "budget", std::nullopt, std::nullopt);
}

void BM_MeetingQueryRange(benchmark::State& state) {
    query(state, "", Date{firstStart.secondsSince1970 + 100 * 3600.0}, Date{firstStart.secondsSince1970 + 123 * 3600.0});
}

} // namespace

BENCHMARK(BM_MeetingQueryBlank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingQueryTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingQueryRange)->Unit(benchmark::kMillisecond);
