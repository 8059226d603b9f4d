// The window picker and the recording screens, run by hand under an X
// server with a window manager (scripts/test's Xvfb and openbox, or a
// desktop):
//   - from reload() to 30 stored previews of 1280 × 720 windows, with the
//     longest stall of the GUI thread meanwhile, measured as the largest gap
//     between ticks of a 4-ms timer (counter "longestStallMs");
//   - filtering 200 listed windows on each keystroke;
//   - building the setup page;
//   - redrawing the health box of a recording with 6 tracks.
#include "bench/OffscreenApplication.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/platform/WindowCapture.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/HealthView.h"
#include "Mirvak/recording/RecordingSetupView.h"
#include "Mirvak/recording/WindowPickerModel.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleFactory>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// The condition must come true through events handled while this loop turns, since nothing else
// ends it. It is asked before the first turn, so a condition that already holds costs no wait.
template <class Done>
void serve(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

// Thirty windows of 1280 × 720 shown by the tests' helper for the whole run.
struct ThirtyWindows {
    ThirtyWindows() {
        ChildProcess::Options options;
        // The helper is found from the benchmark's own path: /build/bench/x leads to
        // /build/tests/x11-windows.
        options.executable = fs::path(MIRVAK_BENCH_EXECUTABLE).parent_path().parent_path() / "tests" / "x11-windows";
        options.arguments = {"--size", "1280x720", "--color", "3060c0", "Bench"};
        for (int i = 1; i <= 30; ++i) {
            options.arguments.push_back("Window " + std::to_string(i));
        }
        options.standardOutput = ChildProcess::Stream::null;
        process = std::make_unique<ChildProcess>(std::move(options));
        // Listed once the window manager manages all of them.
        for (;;) {
            // Only windows of class Bench count, so other windows on the desktop don't end the
            // wait early. The count starts afresh on each look, 50 ms apart.
            int listed = 0;
            for (const CapturableWindow& window : WindowCapture::clientWindows()) {
                listed += window.applicationClass == "Bench" ? 1 : 0;
            }
            if (listed == 30) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~ThirtyWindows() { process->terminate(); }
    std::unique_ptr<ChildProcess> process;
};

void BM_ReloadToThirtyPreviews(benchmark::State& state) {
    application();
    // Static, so the thirty windows open once, before the timed loop, and stay open until the
    // process exits.
    static ThirtyWindows windows;
    double longestStall = 0;
    for (auto _ : state) {
        WindowPickerModel model;
        QElapsedTimer clock;
        clock.start();
        // Zero is the moment the clock started, so a stall before the first tick counts as well.
        qint64 lastTick = 0;
        QTimer ticks;
        ticks.setInterval(4);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            // Nanoseconds become milliseconds: ticks at 8 ms and 31 ms give a gap of 23. The
            // normal 4 ms between ticks is part of the figure, and the maximum runs over all
            // iterations.
            longestStall = std::max(longestStall, (now - lastTick) / 1e6);
            lastTick = now;
        });
        ticks.start();
        bool listed = false;
        model.reload({}, [&] { listed = true; });
        serve([&] { return listed; });
        for (const WindowPickerItem& item : model.items()) {
            model.loadThumbnail(item.window.id, model.revision());
        }
        // Failed previews count too, or one window without a picture could keep the loop waiting
        // forever. The test is "at least 30" because the desktop may list further windows.
        serve([&] { return model.thumbnails().size() + model.unavailablePreviews().size() >= 30; });
        ticks.stop();
    }
    state.counters["longestStallMs"] = longestStall;
}
// Real time counts any waiting in serve(), which CPU time would leave out.
BENCHMARK(BM_ReloadToThirtyPreviews)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A source that lists 200 windows at once.
class TwoHundredWindows : public WindowPickerSource {
public:
    void windows(std::stop_token, std::function<void(Listing)> done) override {
        std::vector<WindowPickerItem> items;
        for (int i = 0; i < 200; ++i) {
            items.push_back({WindowChoice{static_cast<std::uint32_t>(i + 1), "Planning call " + std::to_string(i),
                                          i % 3 == 0 ? "Zoom" : "Firefox"},
                             {}});
        }
        // The answer comes on a later turn of the event loop, after windows() has returned, so the
        // model never gets its list inside its own call.
        QTimer::singleShot(0, [done, items] { done(items); });
    }
    void thumbnail(std::uint32_t, std::stop_token, std::function<void(Preview)>) override {}
};

void BM_FilterTwoHundredWindowsPerKeystroke(benchmark::State& state) {
    application();
    WindowPickerModel model(std::nullopt, std::make_shared<TwoHundredWindows>());
    bool listed = false;
    model.reload({}, [&] { listed = true; });
    serve([&] { return listed; });
    const std::string typed = "planning call 17";
    std::size_t length = 0;
    for (auto _ : state) {
        // Runs through the prefixes of the 16 typed characters: 0 becomes 1, 15 becomes 16, and 16
        // % 16 + 1 is 1 again, so the search is never empty and the result averages short and long
        // queries.
        length = length % typed.size() + 1;
        model.setSearch(typed.substr(0, length));
        benchmark::DoNotOptimize(model.filteredItems());
    }
}
BENCHMARK(BM_FilterTwoHundredWindowsPerKeystroke)->Unit(benchmark::kMicrosecond);

struct Library {
    Library() {
        char pattern[] = "/tmp/mirvak-picker-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        fs::create_directories(folder / "Library");
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
        environment.applicationSupportRoot = folder / "support";
        environment.captureAccessCheck = [] { return true; };
        environment.microphoneAuthorized = [] { return true; };
        store = std::make_unique<RecorderStore>(Archive(folder / "Library"), environment);
    }
    ~Library() {
        // Members are destroyed only after this body, so without the reset the folder would be
        // removed under a live store.
        store.reset();
        fs::remove_all(folder);
    }
    fs::path folder;
    std::unique_ptr<RecorderStore> store;
};

void BM_BuildSetupPage(benchmark::State& state) {
    application();
    Library library;
    for (auto _ : state) {
        // Building and destroying the page are both timed; sizeHint() makes the layout work out
        // its size though the page is never shown.
        RecordingSetupView page(*library.store);
        page.resize(980, 820);
        benchmark::DoNotOptimize(page.sizeHint());
    }
}
BENCHMARK(BM_BuildSetupPage)->Unit(benchmark::kMillisecond);

void BM_RedrawHealthOfSixTracks(benchmark::State& state) {
    application();
    Library library;
    HealthView view(*library.store);
    // Two reports that differ in every track, so that even code which skips equal values would see
    // a change each time. Track 3 reads 63 s written and 61 s committed in the first, 64 and 62 in
    // the second.
    std::vector<TrackHealth> reports[2];
    for (int copy = 0; copy < 2; ++copy) {
        for (int i = 0; i < 6; ++i) {
            TrackHealth track(i == 0 ? "meeting_view" : "track-" + std::to_string(i));
            track.lastCallback = hostUptime();
            track.writtenThrough = 60 + i + copy;
            track.committedThrough = 58 + i + copy;
            track.committedBytes = 1'000'000 * (i + 1) + copy;
            reports[copy].push_back(track);
        }
    }
    int turn = 0;
    for (auto _ : state) {
        // Each write notifies the view, which redraws its rows.
        library.store->setHealth(reports[turn ^= 1]);
    }
}
BENCHMARK(BM_RedrawHealthOfSixTracks)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mirvak
