// Opening the review of a long meeting: a 3-hour meeting with 60 segments
// per source, three transcript revisions per track (30,000 words in the
// newest) and 40 saved notes. Measured from the open request (the
// recorder's selection set, as the Meetings list does) to all of the
// screen's loads applied, and the artifact review alone. Counters: the
// longest stall of the GUI thread during the open (a 1-ms probe timer)
// and the peak RSS, and the time until the transcript pane's first rows are
// painted with their reading layout; the GUI thread's CPU time inside the
// longest stall and the most inside any one (its busy time: what is left of
// a stall once the waits for a core on a loaded machine are taken out), and
// the load average beside them; and the column's row updates caused
// by 100 changes of the playback model that leave the column's inputs as
// they were (a playing review), with the GUI thread's time per tick.
// Targets: loads applied < 300 ms, first transcript rows < 300 ms, no stall
// over 16 ms, no column update per tick.
// BM_OpenReview opens it in a process whose windows have drawn text, as the
// main window has before a review opens; BM_OpenReviewAsFirstText, once, in
// one that has not (the first font engines load during that open);
// BM_OpenReviewInWindow inside a window already shown, as the main window
// holds a review.
#include "bench/OffscreenApplication.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewPlaybackModelPort.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/ui/ApplicationStyle.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/QuietEnvironment.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr double meetingSeconds = 3 * 3600;
constexpr int segmentsPerSource = 60;
constexpr int newestWords = 30'000;

// In the application's own style, as the application draws its screens.
QApplication& application() {
    static QApplication& instance = []() -> QApplication& {
        QApplication& made = bench::offscreenApplication();
        QApplication::setStyle(new ApplicationStyle);
        return made;
    }();
    return instance;
}

TranscriptDocument revision(const Meeting& meeting, const std::string& id, const std::string& sourceID, int words,
                            std::optional<std::string> parent, double createdAt) {
    static const char* vocabulary[] = {"roadmap", "budget", "launch", "customer", "design", "review",
                                       "quarter", "release", "team", "metrics", "plan", "follow"};
    std::mt19937 random(static_cast<unsigned>(words));
    std::vector<TranscriptUtterance> utterances;
    const int perUtterance = 12;
    const int count = std::max(1, words / perUtterance);
    for (int u = 0; u < count; ++u) {
        std::string text;
        for (int w = 0; w < perUtterance; ++w) {
            text += (w ? " " : "") + std::string(vocabulary[random() % std::size(vocabulary)]);
        }
        const double start = meetingSeconds * u / count;
        utterances.push_back({"u" + std::to_string(u), start, start + 3.5, text, "Speaker " + std::to_string(u % 3),
                              std::nullopt});
    }
    TranscriptDocument document(id, meeting.id(), sourceID, "base.en", "en", std::move(utterances));
    document.createdAt = Date{createdAt};
    document.parentVersionID = std::move(parent);
    return document;
}

// One library holding the long meeting, made once per run.
struct Library {
    Library() {
        char pattern[] = "/tmp/mirvak-review-open-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        root = folder / "Library";
        fs::create_directories(root);
        Meeting meeting("Three-hour planning", 0,
                        {{"window-video", "Window", "video"},
                         {"app-audio", "Meeting audio", "applicationAudio"},
                         {"mic-1", "Microphone", "microphone"}},
                        std::string("mic-1"));
        meeting.startedAt = Date{1741079107};
        meeting.state = SessionState::finalized;
        for (const Source& source : meeting.sources) {
            for (int i = 0; i < segmentsPerSource; ++i) {
                Segment segment;
                segment.id = source.id + "-" + std::to_string(i);
                segment.sourceID = source.id;
                segment.file = segment.id + ".mov";
                segment.start = meetingSeconds * i / segmentsPerSource;
                segment.duration = meetingSeconds / segmentsPerSource;
                segment.sha256 = std::string(64, '0');
                meeting.segments.push_back(segment);
            }
        }
        meetingFolder = Archive(root).create(meeting);
        for (const char* source : {"app-audio", "mic-1"}) {
            const std::string base = std::string(source) + "-r";
            TranscriptArtifacts::save(revision(meeting, base + "1", source, 2'000, std::nullopt, 1741090000),
                                      meetingFolder);
            TranscriptArtifacts::save(revision(meeting, base + "2", source, 2'000, base + "1", 1741090100),
                                      meetingFolder);
            TranscriptArtifacts::save(revision(meeting, base + "3", source, newestWords, base + "2", 1741090200),
                                      meetingFolder);
        }
        CatalogService service{Archive(root)};
        const ArchiveEntry entry(meetingFolder, Archive::read(meetingFolder));
        for (int i = 0; i < 40; ++i) {
            MomentMarker note;
            note.id = "note-" + std::to_string(i);
            note.offset = meetingSeconds * i / 40;
            note.title = "Note " + std::to_string(i);
            service.addNote(note, entry).get();
        }
    }
    ~Library() { fs::remove_all(folder); }

    std::unique_ptr<RecorderStore> makeStore() const {
        RecorderEnvironment environment = bench::quietEnvironment(folder);
        return std::make_unique<RecorderStore>(Archive(root), environment);
    }

    fs::path folder;
    fs::path root;
    fs::path meetingFolder;
};

const Library& library() {
    static const Library instance;
    return instance;
}

void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// What the main window has drawn before any review opens in the
// application: text in a label, a button and a combo box. The first text a
// process draws loads its first font engines (10-30 ms), which a user opening
// a review never meets; BM_OpenReviewAsFirstText measures the open that
// pays for them.
void drawTextOnce() {
    static QWidget* window = [] {
        auto* shown = new QWidget;
        auto* column = new QVBoxLayout(shown);
        column->addWidget(new QLabel("Meetings", shown));
        column->addWidget(new QPushButton("New Collection", shown));
        auto* box = new QComboBox(shown);
        box->addItem("All meetings");
        column->addWidget(box);
        shown->show();
        shown->repaint();
        QCoreApplication::processEvents();
        return shown;
    }();
    (void)window;
}

// The selection set → the review on screen → every load applied.
void openReviews(benchmark::State& state, QWidget* window = nullptr) {
    application();
    std::unique_ptr<RecorderStore> store = library().makeStore();
    serveUntil([&] { return !store->entries().empty(); });
    const ArchiveEntry entry = store->entries().front();
    double longestStall = 0;
    double longestStallBusy = 0;
    double longestBusy = 0;
    double screenBuildMs = 0;
    double playerBuildMs = 0;
    double firstRowsMs = 0;
    int columnUpdatesPerTicks = 0;
    double refreshPerTickMs = 0;
    for (auto _ : state) {
        QElapsedTimer probe;
        QTimer stalls;
        stalls.setInterval(1);
        double busySince = bench::threadCpuSeconds();
        QObject::connect(&stalls, &QTimer::timeout, [&] {
            const double stall = static_cast<double>(probe.restart());
            const double now = bench::threadCpuSeconds();
            const double busy = (now - busySince) * 1000;
            busySince = now;
            if (stall > longestStall) {
                longestStall = stall;
                longestStallBusy = busy;
            }
            longestBusy = std::max(longestBusy, busy);
        });
        const auto started = std::chrono::steady_clock::now();
        probe.start();
        busySince = bench::threadCpuSeconds();
        stalls.start();
        store->setSelection(entry.id());
        QElapsedTimer built;
        built.start();
        auto playback = std::make_unique<ReviewPlaybackModelPort>(nullptr, fs::path(), std::make_shared<UserDefaults>(library().folder / "defaults.json"));
        playerBuildMs = std::max(playerBuildMs, static_cast<double>(built.restart()));
        auto* review = ReviewView::forStore(*store, entry, std::move(playback), {}, window);
        screenBuildMs = std::max(screenBuildMs, static_cast<double>(built.restart()));
        if (window) {
            window->layout()->addWidget(review);
        } else {
            review->resize(1400, 900);
        }
        review->show();
        serveUntil([&] { return review->documents().artifactsLoaded && !review->loadsRunning(); });
        TranscriptPanel* panel = review->transcriptPanel();
        serveUntil([&] { return !panel || panel->reading().has_value(); });
        if (panel) {
            panel->repaint();
        }
        firstRowsMs = std::max(firstRowsMs, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - started)
                                                .count());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        stalls.stop();
        const int updates = review->columnUpdates();
        const double ticksStarted = bench::threadCpuSeconds();
        for (int tick = 0; tick < 100; ++tick) {
            emit review->playback().changed();
        }
        refreshPerTickMs = std::max(refreshPerTickMs, (bench::threadCpuSeconds() - ticksStarted) * 1000 / 100);
        columnUpdatesPerTicks = std::max(columnUpdatesPerTicks, review->columnUpdates() - updates);
        delete review;
        store->setSelection(std::nullopt);
        QCoreApplication::processEvents();
    }
    state.counters["longestStall_ms"] = longestStall;
    state.counters["longestStallBusy_ms"] = longestStallBusy;
    state.counters["longestBusy_ms"] = longestBusy;
    state.counters["load1"] = bench::loadAverage();
    // The longest of each construction: the screen's widgets, and the
    // playback model with its player.
    state.counters["screenBuild_ms"] = screenBuildMs;
    state.counters["playerBuild_ms"] = playerBuildMs;
    state.counters["firstTranscriptRows_ms"] = firstRowsMs;
    state.counters["columnUpdatesPer100Ticks"] = columnUpdatesPerTicks;
    // The GUI thread's time for one tick of a playing review, the most of
    // any open: the whole screen refreshes on each.
    state.counters["refreshPerTick_ms"] = refreshPerTickMs;
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
// The first open of a process that has drawn no text yet: registered
// first, so that it runs before anything else draws.
void BM_OpenReviewAsFirstText(benchmark::State& state) {
    openReviews(state);
}
BENCHMARK(BM_OpenReviewAsFirstText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenReview(benchmark::State& state) {
    application();
    drawTextOnce();
    openReviews(state);
}
BENCHMARK(BM_OpenReview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same open inside a window already on screen, as the main window shows
// a review in its content area. The window's buffer is there before the
// review's first frame (a new top-level window allocates and faults it in
// during that frame), and the first frame comes in the turn right after the
// open, so the longest stall is the screen's making and its first frame
// together.
void BM_OpenReviewInWindow(benchmark::State& state) {
    application();
    drawTextOnce();
    static QWidget* window = [] {
        auto* shown = new QWidget;
        auto* column = new QVBoxLayout(shown);
        column->setContentsMargins(0, 0, 0, 0);
        shown->resize(1400, 900);
        shown->show();
        QCoreApplication::processEvents();
        return shown;
    }();
    openReviews(state, window);
}
BENCHMARK(BM_OpenReviewInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The catalog's artifact review of the meeting alone.
void BM_ArtifactReview(benchmark::State& state) {
    CatalogService service{Archive(library().root)};
    const ArchiveEntry entry(library().meetingFolder, Archive::read(library().meetingFolder));
    for (auto _ : state) {
        const DerivedArtifactReview review = service.reviewDerivedArtifacts(entry).get();
        benchmark::DoNotOptimize(review.validTranscripts.size());
    }
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(BM_ArtifactReview)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace mirvak
