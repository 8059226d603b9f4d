// The archive browser over a large library: listing it off the GUI thread,
// applying the rows, counting the sidebar and painting the first window;
// the previews' loader (descriptions, poster frames from a 1080p segment,
// requests in flight while a table scrolls) and the Trash screen with
// 2,000 trashed meetings.
//
// The generator makes 10,000 finished meetings under MIRVAK_BENCH_FOLDER
// (else the temporary folder; kept there when the folder is named, so that
// later runs reuse it): 3 sources and 20 segments each, a calendar event on
// 30 % of them, a provider on a third, 100 collections of 100 members and
// 200 meetings in the Trash. Peak RSS is reported as a counter.
#include "bench/OffscreenApplication.h"
#include "bench/support/BenchLibrary.h"
#include "Mirvak/archive/ArchiveBrowserRules.h"
#include "Mirvak/archive/ArchiveBrowserView.h"
#include "Mirvak/archive/ArchivePreviewLoader.h"
#include "Mirvak/archive/ArchiveTableView.h"
#include "Mirvak/archive/ArchiveTrashView.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "Mirvak/archive/ArchiveSidebarRules.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRegistry.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/ApplicationCommands.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/search/ArchiveCollections.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/ScratchFolder.h"
#include "tests/support/app/ReadyLibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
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
constexpr int kCollections = 100;
constexpr int kMembers = 100;
constexpr int kTrashed = 200;

QApplication& application() { return bench::offscreenApplication(); }

// 10,000 finished meetings of 20 segments, a calendar event on 30 % of
// them and a provider on a third; the first 100 × 100 in collections, and
// 200 more in the Trash.
void generateLibrary(const std::filesystem::path& root) {
    const Archive archive(root);
    ArchiveCollections collections;
    for (int c = 0; c < kCollections; ++c) {
        collections.collections.push_back({"C" + std::to_string(c), "Collection " + std::to_string(c), {}});
    }
    for (int m = 0; m < kMeetings + kTrashed; ++m) {
        Meeting meeting = bench::finishedThreeSourceMeeting(
            "Meeting " + std::to_string(m) + (m % 7 == 0 ? " budget review" : " planning"),
            Date{1'700'000'000.0 + m * 3600.0}, kSegments);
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
    collections.save(root);
}

bench::BenchLibrary& library() {
    // The marker is named after the library's shape, so that a kept library
    // of another shape is made again.
    static bench::BenchLibrary shared({.keptName = "archive-browser-bench",
                                       .temporaryPrefix = "mirvak-archive-bench",
                                       .completeMarker = "complete-100-collections"},
                                      generateLibrary);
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

// The median and 95th percentile of the times measured, as counters.
void reportPercentiles(benchmark::State& state, std::vector<double> milliseconds) {
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["p50ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95ms"] = milliseconds[milliseconds.size() * 95 / 100];
}

void BM_ColdListingWithRecovery(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
    for (auto _ : state) {
        RecorderStore store(Archive(shared.root()), shared.environment());
        serveUntil([&] { return store.archiveLoaded(); });
        benchmark::DoNotOptimize(store.entries().size());
    }
    state.counters["peakRssMB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_ColdListingWithRecovery)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WarmReloadOfAnUnchangedLibrary(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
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
    state.counters["peakRssMB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_WarmReloadOfAnUnchangedLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SidebarRebuild(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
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
    bench::BenchLibrary& shared = library();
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

// A keystroke in the search field to the repainted list, while "budget
// review" is typed one key at a time into a shown browser, as the field
// does it: the recorder's part, then the browser's queued refresh (its
// lists and its presentation's update), then the layouts and the paint it
// asked for. Answers of the previews loader that land meanwhile are served
// as they come (p50 and p95 of 520 keys reported).
void BM_BrowserPerKeystroke(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    ArchiveWorkspaceRegistry workspaces;
    ArchiveBrowserView browser(store, workspaces, {[] { return ArchiveViewMode::timeline; }, {}});
    browser.resize(1000, 760);
    browser.show();
    serveUntil([&] { return browser.workspace().isLoaded(); });
    const std::string typed = "budget review";
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            QElapsedTimer key;
            key.start();
            store.setSearch(typed.substr(0, length));
            QCoreApplication::processEvents(); // the browser's queued refresh
            QCoreApplication::processEvents(); // the layouts and paints it asked for
            milliseconds.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
        }
        store.setSearch("");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    reportPercentiles(state, std::move(milliseconds));
}
BENCHMARK(BM_BrowserPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);

// Toggling Favorites with 2,000 favourites.
void BM_BrowserFavoritesToggle(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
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

// One change of the Filters popover: what it sets on the recorder, and the
// organisation filter it leaves.
struct FilterChange {
    std::function<void()> apply;
    ArchiveWorkspaceFilter filter;
};

// The provider, a 30-day range, the duration, the media and the tag, each
// applied and cleared again.
std::vector<FilterChange> filterChanges(RecorderStore& store) {
    const auto& entries = store.entries();
    const Date newest = entries.empty() ? Date::now() : entries.front().meeting.startedAt;
    ArchiveWorkspaceFilter none;
    ArchiveWorkspaceFilter duration;
    duration.duration = ArchiveDurationFilter::under15Minutes;
    ArchiveWorkspaceFilter media;
    media.media = ArchiveMediaFilter::video;
    ArchiveWorkspaceFilter tag;
    tag.tag = "Budget";
    return {
        {[&store] { store.setArchiveProvider(MeetingProvider::zoom); }, none},
        {[&store] { store.setArchiveProvider(std::nullopt); }, none},
        {[&store, newest] {
             store.setArchiveFrom(Date{newest.secondsSince1970 - 30 * 86400.0});
             store.setArchiveThrough(newest);
             store.setArchiveDatesEnabled(true);
         },
         none},
        {[&store] { store.setArchiveDatesEnabled(false); }, none},
        {[] {}, duration},
        {[] {}, none},
        {[] {}, media},
        {[] {}, none},
        {[] {}, tag},
        {[] {}, none},
    };
}

// Each filter of the Filters popover applied and cleared again over the
// library, with 2,000 tagged meetings: the browser's lists derived afresh
// per change (the target is under 16 ms; p50 and p95 reported).
void BM_FilterChange(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded(); });
    ArchiveWorkspace document;
    const auto& entries = store.entries();
    for (std::size_t index = 0; index < 2000 && index < entries.size(); ++index) {
        document.apply(ArchiveWorkspaceChange::tags(entries[index * 5 % entries.size()].id(),
                                                    {index % 2 ? "budget" : "hiring", "team"}));
    }
    const std::vector<FilterChange> changes = filterChanges(store);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (const FilterChange& change : changes) {
            QElapsedTimer timer;
            timer.start();
            change.apply();
            auto lists = ArchiveBrowserRules::lists(store, document, change.filter, false);
            benchmark::DoNotOptimize(lists.visibleEntries.size());
            milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    reportPercentiles(state, std::move(milliseconds));
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same changes through the browser itself, in each mode (calendar,
// timeline, grid, table): the lists and the presentation's update, until
// the browser is ready to paint again (no tags in this library's workspace,
// so the tag filter lists nothing; p50 and p95 reported).
void BM_FilterChangeInTheBrowser(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    const auto mode = static_cast<ArchiveViewMode>(state.range(0));
    ArchiveWorkspaceRegistry workspaces;
    ArchiveBrowserView browser(store, workspaces, {[mode] { return mode; }, {}});
    browser.resize(1180, 780);
    browser.show();
    serveUntil([&] { return browser.workspace().isLoaded(); });
    const std::vector<FilterChange> changes = filterChanges(store);
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (const FilterChange& change : changes) {
            QElapsedTimer timer;
            timer.start();
            change.apply();
            browser.workspace().setFilter(change.filter);
            browser.refresh();
            milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents(); // the queued refresh finds nothing new
        }
    }
    state.SetLabel(std::string(archiveViewModeTitle(mode)));
    reportPercentiles(state, std::move(milliseconds));
}
BENCHMARK(BM_FilterChangeInTheBrowser)
    ->Arg(static_cast<int>(ArchiveViewMode::calendar))
    ->Arg(static_cast<int>(ArchiveViewMode::timeline))
    ->Arg(static_cast<int>(ArchiveViewMode::grid))
    ->Arg(static_cast<int>(ArchiveViewMode::table))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The first painted browser once the rows are listed.
void BM_FirstPaintedBrowser(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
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

// --- Previews ------------------------------------------------------------------

void ffmpeg(const std::vector<std::string>& arguments) {
    ChildProcess::Options options;
    options.executable = "ffmpeg";
    options.arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    if (!ChildProcess::run(options).status.succeeded()) {
        throw std::runtime_error("ffmpeg failed");
    }
}

// One meeting whose only video segment is a 4-s 1080p H.264 file.
ArchiveEntry meetingWithFullHDSegment(const std::filesystem::path& folder) {
    if (!std::filesystem::exists(folder / "video.mov")) {
        ffmpeg({"-f", "lavfi", "-i", "testsrc2=duration=4:size=1920x1080:rate=30", "-c:v", "libx264", "-preset",
                "veryfast", "-pix_fmt", "yuv420p", (folder / "video.mov").string()});
    }
    Meeting meeting("Full HD", 0, {{"display", "Window", "video"}}, "display");
    Segment segment;
    segment.id = "v";
    segment.sourceID = "display";
    segment.file = "video.mov";
    segment.duration = 4;
    meeting.segments.push_back(segment);
    return ArchiveEntry(folder, meeting);
}

// A meeting with one valid summary of 200 claims (the overview and 199
// topics, each citing its own utterance).
ArchiveEntry meetingWithLargeSummary(const std::filesystem::path& library) {
    Meeting meeting("Budget", 0, {{"mic", "Mic", "microphone"}}, "mic");
    meeting.state = SessionState::finalized;
    const std::filesystem::path folder = Archive(library).create(meeting);
    std::vector<TranscriptUtterance> utterances;
    for (int index = 0; index < 200; ++index) {
        utterances.push_back({"u" + std::to_string(index), index * 2.0, index * 2.0 + 2,
                              "Item number " + std::to_string(index) + " is ready.", std::nullopt, std::nullopt});
    }
    TranscriptDocument transcript("R1", meeting.id(), "mic", "model", "en", utterances);
    TranscriptArtifacts::save(transcript, folder);
    Catalog catalog(library / "catalog.sqlite");
    SummaryPlanner::enqueue({transcript}, folder, "model", "model-fp", catalog);
    std::string topics;
    for (int index = 1; index < 200; ++index) {
        topics += std::string(index > 1 ? "," : "") + R"({"text": "Item )" + std::to_string(index) +
                  R"(", "evidence": [{"id": "e)" + std::to_string(index) + R"(", "quote": "Item number )" +
                  std::to_string(index) + R"( is ready"}], "owner": null, "deadline": null})";
    }
    const std::string answer =
        R"({"title": "T", "overview": {"text": "Two hundred items.", "evidence": [{"id": "e0", "quote": "Item number 0 is ready"}], "owner": null, "deadline": null}, "topics": [)" +
        topics + R"(], "decisions": [], "actions": [], "questions": []})";
    SummaryDocument summary = SummaryDocument::generate("S1", answer, SummaryEvidence::transcripts({transcript}),
                                                        meeting.id(), "model", "model-fp",
                                                        SummaryPlanner::fingerprint({transcript}, "summary/4"));
    SummaryArtifacts::save(summary, folder);
    return ArchiveEntry(folder, meeting);
}

void BM_CachedDescription(benchmark::State& state) {
    bench::ScratchFolder scratch("mirvak-preview-bench");
    ArchivePreviewLoader loader;
    const ArchiveEntry entry = meetingWithLargeSummary(scratch.path());
    loader.description(entry, 1).get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader.description(entry, 1).get());
    }
}
BENCHMARK(BM_CachedDescription)->Unit(benchmark::kMicrosecond);

void BM_UncachedDescriptionOfOneValidSummaryOf200Claims(benchmark::State& state) {
    bench::ScratchFolder scratch("mirvak-preview-bench");
    ArchivePreviewLoader loader;
    const ArchiveEntry entry = meetingWithLargeSummary(scratch.path());
    std::int64_t revision = 0;
    for (auto _ : state) {
        if (loader.description(entry, ++revision).get() != "Two hundred items.") {
            state.SkipWithError("the summary did not validate");
            return;
        }
    }
}
BENCHMARK(BM_UncachedDescriptionOfOneValidSummaryOf200Claims)->Unit(benchmark::kMillisecond);

// A new key each time, so that every request decodes.
void BM_FrameFromAFullHDSegment(benchmark::State& state) {
    bench::ScratchFolder scratch("mirvak-preview-bench");
    const ArchiveEntry entry = meetingWithFullHDSegment(scratch.path());
    ArchivePreviewLoader loader;
    std::int64_t revision = 0;
    for (auto _ : state) {
        if (!loader.thumbnail(entry, ++revision).get()) {
            state.SkipWithError("no frame");
            return;
        }
    }
    // The cache's capacity of images held, in a second loader: the memory
    // they add.
    ArchivePreviewLoader held;
    const double before = bench::residentMegabytes();
    for (int frame = 0; frame < 64; ++frame) {
        held.thumbnail(entry, frame).get();
    }
    state.counters["rssGrowthFor64FramesMB"] = bench::residentMegabytes() - before;
    state.counters["peakRssMB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_FrameFromAFullHDSegment)->Unit(benchmark::kMillisecond);

// How long a request takes to answer once cancelled while it decodes.
void BM_CancelWhileDecoding(benchmark::State& state) {
    bench::ScratchFolder scratch("mirvak-preview-bench");
    const ArchiveEntry entry = meetingWithFullHDSegment(scratch.path());
    std::mutex mutex;
    std::condition_variable started;
    bool decoding = false;
    ArchivePreviewLoader loader({}, [&](const std::stop_token&) {
        std::lock_guard lock(mutex);
        decoding = true;
        started.notify_all();
    });
    std::int64_t revision = 0;
    for (auto _ : state) {
        std::stop_source cancel;
        {
            std::lock_guard lock(mutex);
            decoding = false;
        }
        std::future<std::optional<QImage>> frame = loader.thumbnail(entry, ++revision, cancel.get_token());
        {
            std::unique_lock lock(mutex);
            started.wait(lock, [&] { return decoding; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // inside the decoder by now
        const auto cancelled = std::chrono::steady_clock::now();
        cancel.request_stop();
        frame.wait();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count());
    }
}
BENCHMARK(BM_CancelWhileDecoding)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The GUI thread's part of a delivered frame: the pixmap made from it.
void BM_PixmapOfADeliveredFrame(benchmark::State& state) {
    application();
    bench::ScratchFolder scratch("mirvak-preview-bench");
    ArchivePreviewLoader loader;
    const std::optional<QImage> frame = loader.thumbnail(meetingWithFullHDSegment(scratch.path()), 1).get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(QPixmap::fromImage(*frame).isNull());
    }
}
BENCHMARK(BM_PixmapOfADeliveredFrame)->Unit(benchmark::kMicrosecond);

// A table of 10,000 rows scrolled a page at a time: the most description
// requests in flight at once, against the rows shown.
void BM_DescriptionsInFlightWhileATableScrolls(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
    RecorderStore store(Archive(shared.root()), shared.environment());
    serveUntil([&] { return store.archiveLoaded(); });
    ArchivePreviewLoader loader;
    int inFlight = 0;
    int most = 0;
    int visible = 0;
    ArchiveTableView table;
    ArchivePresentationContext context;
    context.entries = sharedArchiveEntries(store.sharedEntries());
    context.revision = 1;
    context.describe = [&](const ArchiveEntry& entry, std::int64_t revision, std::function<void(std::string)> done) {
        most = std::max(most, ++inFlight);
        continueOnGuiThread(&table, loader.description(entry, revision),
                            [&, done = std::move(done)](std::future<std::string> answer) {
                                --inFlight;
                                done(answer.get());
                            });
    };
    table.resize(1400, 760); // wide enough for the description column
    table.show();
    table.update(context);
    serveUntil([&] { return table.table()->model()->rowCount() > 0; });
    QScrollBar* scroll = table.table()->verticalScrollBar();
    for (auto _ : state) {
        for (int value = 0; value <= scroll->maximum(); value += scroll->pageStep()) {
            scroll->setValue(value);
            table.table()->viewport()->repaint();
            QCoreApplication::processEvents();
            const int top = table.table()->rowAt(0);
            const int bottom = table.table()->rowAt(table.table()->viewport()->height() - 1);
            visible = std::max(visible, bottom - top + 1);
        }
        serveUntil([&] { return inFlight == 0; });
    }
    state.counters["mostInFlight"] = most;
    state.counters["visibleRows"] = visible;
}
BENCHMARK(BM_DescriptionsInFlightWhileATableScrolls)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Trash ---------------------------------------------------------------------

// A store whose Trash holds 2,000 meetings.
class TrashedLibrary {
public:
    TrashedLibrary() : scratch_("mirvak-trash-bench") {
        const Archive archive(scratch_.path() / "Library");
        std::filesystem::create_directories(scratch_.path() / "Library");
        for (int m = 0; m < 2000; ++m) {
            Meeting meeting("Meeting " + std::to_string(m) + (m % 7 == 0 ? " budget review" : " planning"), 100,
                            {{"microphone", "Microphone", "microphone"}}, "microphone");
            meeting.startedAt = Date{1'700'000'000.0 + m * 3600.0};
            meeting.state = SessionState::finalized;
            archive.moveToTrash(archive.create(meeting), meeting.id());
        }
        RecorderEnvironment environment = library().environment();
        environment.defaults = std::make_shared<UserDefaults>(scratch_.path() / "defaults.json");
        environment.applicationSupportRoot = scratch_.path() / "support";
        store_ = std::make_unique<RecorderStore>(Archive(scratch_.path() / "Library"), environment);
        serveUntil([&] { return store_->archiveLoaded() && store_->organizationLoaded() && !store_->organizationLoading(); });
    }
    RecorderStore& store() { return *store_; }

private:
    bench::ScratchFolder scratch_;
    std::unique_ptr<RecorderStore> store_;
};

void BM_TrashFirstPaintWithTwoThousandMeetings(benchmark::State& state) {
    application();
    TrashedLibrary trashed;
    for (auto _ : state) {
        ArchiveTrashView view(trashed.store());
        view.resize(1000, 760);
        benchmark::DoNotOptimize(view.grab().isNull());
    }
    state.counters["trashed"] = static_cast<double>(trashed.store().organization().trash.size());
}
BENCHMARK(BM_TrashFirstPaintWithTwoThousandMeetings)->Unit(benchmark::kMillisecond);

// "budget review" typed into "Search Trash" one key at a time, each key
// with the list's repaint (p50 and p95 reported).
void BM_TrashSearchKeystroke(benchmark::State& state) {
    application();
    TrashedLibrary trashed;
    ArchiveTrashView view(trashed.store());
    view.resize(1000, 760);
    view.show();
    const QString typed = "budget review";
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (int length = 1; length <= typed.size(); ++length) {
            QElapsedTimer key;
            key.start();
            view.searchField()->setText(typed.left(length));
            view.repaint();
            milliseconds.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
        }
        view.searchField()->clear();
    }
    reportPercentiles(state, std::move(milliseconds));
}
BENCHMARK(BM_TrashSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);

// What each keystroke in the toolbar's search costs the menu bar and the
// toolbar of a main window: 20 keys typed one at a time with the archive
// shown; both follow the recorder in place, the submenus are not built.
void BM_MenuRefreshWhileTyping(benchmark::State& state) {
    application();
    bench::BenchLibrary& shared = library();
    RecordingLibraryStartup startup(std::make_shared<test::ReadyLibrary>(shared.root()),
                                    [&](const std::filesystem::path& root) {
                                        return std::make_unique<RecorderStore>(Archive(root), shared.environment());
                                    });
    startup.prepare();
    serveUntil([&] { return startup.store() != nullptr; });
    RecorderStore& store = *startup.store();
    serveUntil([&] { return store.archiveLoaded() && store.organizationLoaded() && !store.organizationLoading(); });
    MainWindow window(startup, MainWindowSlots{}, Theme{});
    serveUntil([&] { return window.toolbar() != nullptr; });
    const std::string typed = "budget review planning";
    std::vector<double> milliseconds;
    for (auto _ : state) {
        for (std::size_t length = 1; length <= 20; ++length) {
            {
                // The recorder's own work per key is the browser's
                // benchmark; here only what the menus and toolbar add.
                const QSignalBlocker quiet(&store);
                store.setSearch(typed.substr(0, length));
            }
            QElapsedTimer key;
            key.start();
            window.commands()->refresh();
            window.toolbar()->refresh();
            milliseconds.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
        }
    }
    reportPercentiles(state, std::move(milliseconds));
    state.counters["collections"] = static_cast<double>(store.organization().collections.collections.size());
    state.counters["meetings"] = static_cast<double>(store.entries().size());
}
BENCHMARK(BM_MenuRefreshWhileTyping)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace mirvak
