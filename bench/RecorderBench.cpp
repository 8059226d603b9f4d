// The recorder's archive list at library scale: 1,000 meetings with 20
// segments each.
//
//   build/bench/RecorderBench [--benchmark_filter=…]
//
// The library is generated once per run in a temporary folder (set
// MIRVAK_BENCH_FOLDER to place it elsewhere) and removed at the end.
// Figures of interest: a reload without recovery (the GUI thread reads and
// lists every manifest; the goal is well under 200 ms) and a construction,
// whose first load also passes every folder through recovery.
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace mirvak {
namespace {

constexpr int kMeetings = 1'000;
constexpr int kSegmentsPerMeeting = 20;

class Library {
public:
    Library() {
        const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
        folder_ = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string())
                  / ("mirvak-recorder-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root());
        const Archive archive(root());
        for (int m = 0; m < kMeetings; ++m) {
            Meeting meeting("Meeting " + std::to_string(m), 100,
                            {{"meeting_view", "Meeting window", "video"},
                             {"application_audio", "Application audio", "audio"},
                             {"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1'700'000'000.0 + m * 3600.0};
            meeting.state = SessionState::finalized;
            for (int s = 0; s < kSegmentsPerMeeting; ++s) {
                meeting.segments.push_back(Segment{.id = "S" + std::to_string(s),
                                                   .sourceID = meeting.sources[s % 3].id,
                                                   .file = "segment-" + std::to_string(s) + ".mov",
                                                   .start = s * 60.0,
                                                   .duration = 60,
                                                   .bytes = 4'000'000,
                                                   .sha256 = std::string(64, 'a')});
            }
            archive.create(meeting);
        }
    }
    ~Library() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path root() const { return folder_ / "Library"; }

    RecorderEnvironment environment() const {
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder_ / "defaults.json");
        environment.applicationSupportRoot = folder_ / "support";
        environment.captureAccessCheck = [] { return true; };
        // The desktop's checker with fixed answers and no bus, so that the
        // measurements stay off the machine's own desktop.
        environment.makePermissions = [] {
            SystemSetupPermissions::Options options;
            options.inProcessScreenCheck = [] { return true; };
            options.soundServer = [] { return DesktopAccess{true, true, {}, std::nullopt}; };
            options.lister = [] { return std::vector<CapturableWindow>(); };
            return std::make_shared<SystemSetupPermissions>(QDBusConnection(QString()), std::move(options));
        };
        return environment;
    }

private:
    std::filesystem::path folder_;
};

Library& library() {
    static Library shared;
    return shared;
}

void BM_Reload(benchmark::State& state) {
    RecorderStore store(Archive(library().root()), library().environment());
    for (auto _ : state) {
        store.reloadArchive(false);
        benchmark::DoNotOptimize(store.entries().size());
    }
    state.counters["meetings"] = static_cast<double>(store.entries().size());
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ConstructionWithRecovery(benchmark::State& state) {
    for (auto _ : state) {
        RecorderStore store(Archive(library().root()), library().environment());
        benchmark::DoNotOptimize(store.entries().size());
    }
}
BENCHMARK(BM_ConstructionWithRecovery)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace mirvak
