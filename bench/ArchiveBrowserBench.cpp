// The archive browser over a large library: listing it off the GUI thread,
// applying the rows, counting the sidebar and painting the first window.
//
// The generator makes 10,000 finished meetings under MIRVAK_BENCH_FOLDER
// (else the temporary folder; kept there when the folder is named, so that
// later runs reuse it): 3 sources and 20 segments each, a calendar event on
// 30 % of them, a provider on a third, 20 collections of 500 members and
// 200 meetings in the Trash. Peak RSS is reported as a counter.
#include "Mirvak/archive/ArchiveBrowserRules.h"
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchiveSidebarRules.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/SessionState.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/search/ArchiveCollections.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr int kMeetings = 10'000;
constexpr int kSegments = 20;
constexpr int kCollections = 20;
constexpr int kMembers = 500;
constexpr int kTrashed = 200;

QApplication& application() {
    static int argc = 1;
    static char name[] = "ArchiveBrowserBench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: the waiters of the GUI-thread continuations outlive
    // every benchmark.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

double peakRssMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class Library {
public:
    Library() {
        const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
        keep_ = base != nullptr;
        folder_ = keep_ ? std::filesystem::path(base) / "archive-browser-bench"
                        : std::filesystem::temp_directory_path() / ("mirvak-archive-bench-" + std::to_string(::getpid()));
        if (!std::filesystem::exists(folder_ / "complete")) {
            generate();
        }
    }
    ~Library() {
        if (!keep_) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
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
    void generate() {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(root());
        const Archive archive(root());
        ArchiveCollections collections;
        for (int c = 0; c < kCollections; ++c) {
            collections.collections.push_back({"C" + std::to_string(c), "Collection " + std::to_string(c), {}});
        }
        for (int m = 0; m < kMeetings + kTrashed; ++m) {
            Meeting meeting("Meeting " + std::to_string(m) + (m % 7 == 0 ? " budget review" : " planning"), 100,
                            {{"meeting_view", "Meeting window", "video"},
                             {"application_audio", "Application audio", "audio"},
                             {"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1'700'000'000.0 + m * 3600.0};
            meeting.state = SessionState::finalized;
            for (int s = 0; s < kSegments; ++s) {
                meeting.segments.push_back(Segment{.id = "S" + std::to_string(s),
                                                   .sourceID = meeting.sources[s % 3].id,
                                                   .file = "segment-" + std::to_string(s) + ".mov",
                                                   .start = s * 60.0,
                                                   .duration = 60,
                                                   .bytes = 4'000'000,
                                                   .sha256 = std::string(64, 'a')});
            }
            if (m % 10 < 3) {
                CalendarEvent event;
                event.id = "event-" + std::to_string(m);
                event.title = "Event " + std::to_string(m);
                event.start = meeting.startedAt;
                event.end = Date{meeting.startedAt.secondsSince1970 + 1800};
                event.attendees = {{"Ada Lovelace", "ada@example.com", false}, {std::nullopt, "bob@example.com", false}};
                meeting.calendarEvent = event;
            }
            if (m % 3 == 0) {
                MeetingEvidence evidence;
                evidence.provider = m % 2 == 0 ? MeetingProvider::zoom : MeetingProvider::meet;
                meeting.detection = DetectionMetadata("occurrence-" + std::to_string(m), evidence, "automatic");
            }
            const std::filesystem::path folder = archive.create(meeting);
            if (m >= kMeetings) {
                archive.moveToTrash(folder, meeting.id());
            } else if (m < kCollections * kMembers) {
                collections.collections[static_cast<std::size_t>(m / kMembers)].meetingIDs.insert(meeting.id());
            }
        }
        collections.save(root());
        std::ofstream(folder_ / "complete") << "done\n";
    }

    std::filesystem::path folder_;
    bool keep_ = false;
};

Library& library() {
    static Library shared;
    return shared;
}

// Serves the event loop until `done`; answers the longest single turn in
// milliseconds (the GUI thread's longest block meanwhile).
double serveUntil(const std::function<bool()>& done) {
    double longest = 0;
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    }
    return longest;
}

void BM_ColdListingWithRecovery(benchmark::State& state) {
    application();
    Library& shared = library();
    for (auto _ : state) {
        RecorderStore store(Archive(shared.root()), shared.environment());
        serveUntil([&] { return store.archiveLoaded(); });
        benchmark::DoNotOptimize(store.entries().size());
    }
    state.counters["peakRssMB"] = peakRssMegabytes();
}
BENCHMARK(BM_ColdListingWithRecovery)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WarmReloadOfAnUnchangedLibrary(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded(); });
    double longestTurn = 0;
    for (auto _ : state) {
        bool landed = false;
        store.reloadArchive(false, [&] { landed = true; });
        longestTurn = std::max(longestTurn, serveUntil([&] { return landed; }));
    }
    // The GUI thread's part: the longest turn of the event loop while the
    // rows were read and applied.
    state.counters["guiApplyMs"] = longestTurn;
    state.counters["meetings"] = static_cast<double>(store.entries().size());
    state.counters["peakRssMB"] = peakRssMegabytes();
}
BENCHMARK(BM_WarmReloadOfAnUnchangedLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SidebarRebuild(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    for (auto _ : state) {
        auto rows = ArchiveSidebarRules::rows(store.entries(), store.organization(), ArchiveViewMode::timeline);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["collections"] = static_cast<double>(store.organization().collections.collections.size());
}
BENCHMARK(BM_SidebarRebuild)->Unit(benchmark::kMillisecond);

void BM_FirstPaintedMainWindowAfterTheRowsLand(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    for (auto _ : state) {
        ContentView view(store, {});
        view.resize(1180, 780);
        const QPixmap picture = view.grab();
        benchmark::DoNotOptimize(picture.isNull());
    }
}
BENCHMARK(BM_FirstPaintedMainWindowAfterTheRowsLand)->Unit(benchmark::kMillisecond);

// The browser's derived lists and its presentation's update per keystroke
// while "budget review" is typed one key at a time (p50 and p95 reported).
void BM_BrowserPerKeystroke(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    ArchiveWorkspaceRegistry workspaces;
    ArchiveBrowserView browser(store, workspaces, {[] { return ArchiveViewMode::timeline; }, {}});
    browser.resize(1000, 760);
    const std::string typed = "budget review";
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            QElapsedTimer key;
            key.start();
            store.setSearch(typed.substr(0, length));
            browser.refresh();
            milliseconds.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
        }
        store.setSearch("");
        browser.refresh();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["p50ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95ms"] = milliseconds[milliseconds.size() * 95 / 100];
}
BENCHMARK(BM_BrowserPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// Toggling Favorites with 2,000 favourites.
void BM_BrowserFavoritesToggle(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded(); });
    ArchiveWorkspace document;
    for (std::size_t index = 0; index < 2000 && index < store.entries().size(); ++index) {
        document.apply(ArchiveWorkspaceChange::favorite(store.entries()[index * 5 % store.entries().size()].id(), true));
    }
    ArchiveWorkspaceFilter favourites;
    favourites.favoritesOnly = true;
    for (auto _ : state) {
        auto lists = ArchiveBrowserRules::lists(store, document, favourites, false);
        benchmark::DoNotOptimize(lists.visibleEntries.size());
    }
}
BENCHMARK(BM_BrowserFavoritesToggle)->Unit(benchmark::kMillisecond);

// Each filter of the Filters popover applied and cleared again over the
// library, with 2,000 tagged meetings: the browser's lists derived afresh
// per change (the target is under 16 ms; p50 and p95 reported).
void BM_FilterChange(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded(); });
    ArchiveWorkspace document;
    const auto& entries = store.entries();
    for (std::size_t index = 0; index < 2000 && index < entries.size(); ++index) {
        document.apply(ArchiveWorkspaceChange::tags(entries[index * 5 % entries.size()].id(),
                                                    {index % 2 ? "budget" : "hiring", "team"}));
    }
    const Date newest = entries.empty() ? Date::now() : entries.front().meeting.startedAt;
    ArchiveWorkspaceFilter none;
    ArchiveWorkspaceFilter duration;
    duration.duration = ArchiveDurationFilter::under15Minutes;
    ArchiveWorkspaceFilter media;
    media.media = ArchiveMediaFilter::video;
    ArchiveWorkspaceFilter tag;
    tag.tag = "Budget";
    struct Change {
        std::function<void()> apply;
        ArchiveWorkspaceFilter filter;
    };
    const std::vector<Change> changes{
        {[&] { store.setArchiveProvider(MeetingProvider::zoom); }, none},
        {[&] { store.setArchiveProvider(std::nullopt); }, none},
        {[&] {
             store.setArchiveFrom(Date{newest.secondsSince1970 - 30 * 86400.0});
             store.setArchiveThrough(newest);
             store.setArchiveDatesEnabled(true);
         },
         none},
        {[&] { store.setArchiveDatesEnabled(false); }, none},
        {[] {}, duration},
        {[] {}, none},
        {[] {}, media},
        {[] {}, none},
        {[] {}, tag},
        {[] {}, none},
    };
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (const Change& change : changes) {
            QElapsedTimer timer;
            timer.start();
            change.apply();
            auto lists = ArchiveBrowserRules::lists(store, document, change.filter, false);
            benchmark::DoNotOptimize(lists.visibleEntries.size());
            milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["p50ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95ms"] = milliseconds[milliseconds.size() * 95 / 100];
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first painted browser once the rows are listed.
void BM_FirstPaintedBrowser(benchmark::State& state) {
    application();
    Library& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    ArchiveWorkspaceRegistry workspaces;
    for (auto _ : state) {
        ArchiveBrowserView browser(store, workspaces, {[] { return ArchiveViewMode::timeline; }, {}});
        browser.resize(1000, 760);
        benchmark::DoNotOptimize(browser.grab().isNull());
    }
}
BENCHMARK(BM_FirstPaintedBrowser)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
