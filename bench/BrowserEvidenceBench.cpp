// The browser evidence observer: one pass over a full inbox, and the
// latency from a host process storing a record to its delivery.
// Targets: a pass over 512 events and the browsers' snapshots, with their
// acknowledgement, under 30 ms; from the host's store (its rename of the
// event file) to the delivery, median under 50 ms, 99th percentile
// reported.
#include "Mirvak/detection/BrowserInboxObserver.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace mirvak;

fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "mirvak-evidence-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return fs::path(pattern) / "Bridge";
}

MeetingEvidence evidence(const std::string& browser, int tab) {
    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 1;
    target.title = "Meet - abc-defg-hij";
    target.bounds = WindowBounds{100, 50, 900, 700};
    target.tabActive = true;
    return MeetingEvidence("browser:" + browser + ":6F9619FF-8B86-D011-B42D-00C04FC964FF:" + std::to_string(tab),
                           MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined, "Meet - abc-defg-hij",
                           "meet-dom/2.1.0", "Leave call button visible", target, Date::now());
}

// The folder inbox, adding up the time its listing and its deletions take.
class TimedInbox : public BrowserInboxObserver::Inbox {
public:
    explicit TimedInbox(DetectionInbox inbox) : folder_(std::move(inbox)) {}
    fs::path root() const override { return folder_.root(); }
    void prepare() const override { folder_.prepare(); }
    std::vector<StoredDetection> pending(Date now, bool includeSnapshots) const override {
        const double start = hostUptime();
        auto records = folder_.pending(now, includeSnapshots);
        listing += hostUptime() - start;
        return records;
    }
    void acknowledge(const StoredDetection& record) const override {
        const double start = hostUptime();
        folder_.acknowledge(record);
        deleting += hostUptime() - start;
    }
    mutable double listing = 0;
    mutable double deleting = 0;

private:
    BrowserInboxObserver::FolderInbox folder_;
};

// Counts deliveries and lets the caller wait for the next one.
struct Deliveries {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<StoredDetection> records;
    std::vector<double> deliveredAt; // host uptime of each delivery

    BrowserEvidenceObserver::Callbacks callbacks() {
        BrowserEvidenceObserver::Callbacks result;
        result.record = [this](StoredDetection record) {
            {
                std::lock_guard lock(mutex);
                deliveredAt.push_back(hostUptime());
                records.push_back(std::move(record));
            }
            arrived.notify_all();
        };
        result.failure = [](std::string message) { throw std::runtime_error(message); };
        return result;
    }
};

// A start runs the first pass, with the snapshots: 512 events of three
// browsers' tabs, whose three channels' snapshots come along.
void BM_PassOverAFullInbox(benchmark::State& state) {
    const fs::path root = makeRoot();
    const DetectionInbox inbox(root);
    const char* browsers[] = {"chrome", "edge", "brave"};
    double listing = 0;
    double deleting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 512; ++i) {
            MeetingEvidence packet = evidence(browsers[i % 3], 1);
            inbox.submit(packet, Date::now(), hostUptime());
        }
        Deliveries deliveries;
        auto timed = std::make_shared<TimedInbox>(inbox);
        auto observer = BrowserInboxObserver::make(timed, deliveries.callbacks(), QDBusConnection(QStringLiteral("none")));
        state.ResumeTiming();
        observer->start();
        observer->flush().get();
        state.PauseTiming();
        if (deliveries.records.size() != 512) {
            state.SkipWithError("not every record was delivered");
        }
        observer.reset();
        listing += timed->listing;
        deleting += timed->deleting;
        state.ResumeTiming();
    }
    // Where the time of the first pass goes (the start's own steps are the rest).
    state.counters["listing_ms"] = benchmark::Counter(listing * 1000, benchmark::Counter::kAvgIterations);
    state.counters["deleting_ms"] = benchmark::Counter(deleting * 1000, benchmark::Counter::kAvgIterations);
    fs::remove_all(root.parent_path());
}
BENCHMARK(BM_PassOverAFullInbox)->Unit(benchmark::kMillisecond);

// A real host process (the tests' inbox tool) stores one record at a time;
// the latency runs from the host uptime the record carries (taken just
// before its file is written and renamed into place) to the delivery.
void BM_HostStoreToDelivery(benchmark::State& state) {
    const fs::path root = makeRoot();
    Deliveries deliveries;
    auto observer = BrowserInboxObserver::make(
        std::make_shared<BrowserInboxObserver::FolderInbox>(DetectionInbox(root)), deliveries.callbacks(),
        QDBusConnection(QStringLiteral("none")));
    observer->start();
    observer->flush().get();
    std::vector<double> latencies;
    int tab = 0;
    for (auto _ : state) {
        nlohmann::json packet = evidence("chrome", ++tab);
        ChildProcess::Options host;
        host.executable = MIRVAK_INBOX_TOOL;
        host.arguments = {root.string(), "submit", packet.dump()};
        std::size_t before = 0;
        {
            std::lock_guard lock(deliveries.mutex);
            before = deliveries.records.size();
        }
        const auto result = ChildProcess::run(host);
        if (!result.status.succeeded()) {
            state.SkipWithError("the inbox tool failed");
            break;
        }
        std::unique_lock lock(deliveries.mutex);
        if (!deliveries.arrived.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return deliveries.records.size() > before; })) {
            state.SkipWithError("no delivery");
            break;
        }
        latencies.push_back((deliveries.deliveredAt.back() - deliveries.records.back().uptime) * 1000);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    observer.reset();
    fs::remove_all(root.parent_path());
}
BENCHMARK(BM_HostStoreToDelivery)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
