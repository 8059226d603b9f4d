// The inbox on full folders: the application lists it on every change
// notification, and a host submits (and prunes) for every packet.
// Targets on the CI machine: pending with snapshots under 50 ms, submit
// under 20 ms.
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace mirvak;

// A fresh folder under the temporary directory for one benchmark run.
fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "mirvak-inbox-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return fs::path(pattern) / "Bridge";
}

MeetingEvidence evidence(int tab) {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 1;
    target.title = "Meet - abc-defg-hij";
    target.bounds = WindowBounds{100, 50, 900, 700};
    target.tabActive = true;
    return MeetingEvidence("browser:chrome:6F9619FF-8B86-D011-B42D-00C04FC964FF:" + std::to_string(tab),
                           MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined, "Meet - abc-defg-hij",
                           "meet-dom/2.1.0", "Leave call button visible", target, Date::now());
}

// 512 events and 512 snapshots, all fresh.
DetectionInbox fullInbox(const fs::path& root) {
    const DetectionInbox inbox(root);
    for (int i = 0; i < 512; ++i) {
        inbox.submit(evidence(i), Date::now(), hostUptime());
    }
    return inbox;
}

void BM_PendingWithSnapshotsOnFullFolders(benchmark::State& state) {
    const fs::path root = makeRoot();
    const DetectionInbox inbox = fullInbox(root);
    for (auto _ : state) {
        benchmark::DoNotOptimize(inbox.pending(Date::now(), true));
    }
    fs::remove_all(root.parent_path());
}
BENCHMARK(BM_PendingWithSnapshotsOnFullFolders)->Unit(benchmark::kMillisecond);

void BM_SubmitPruning512Entries(benchmark::State& state) {
    const fs::path root = makeRoot();
    const DetectionInbox inbox = fullInbox(root);
    int tab = 512;
    for (auto _ : state) {
        inbox.submit(evidence(tab++), Date::now(), hostUptime());
    }
    fs::remove_all(root.parent_path());
}
BENCHMARK(BM_SubmitPruning512Entries)->Unit(benchmark::kMillisecond);

} // namespace
