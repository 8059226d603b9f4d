// The recording status's costs on the GUI thread: drawing the tray
// icon's 24 frames at both sizes, one animation tick as the tray sees it,
// a notice's first display (placement included), and a stretch of
// animation with the tray registered at a status-notifier host, with the
// process's CPU share and the icon changes a second.
//
//   build/bench/RecordingIndicatorBench
// The tray stretch needs a status-notifier host: run it on a private bus
// with one (QT_QPA_PLATFORM=xcb under an X server, DBUS_SESSION_BUS_ADDRESS
// of a bus where a host serves org.kde.StatusNotifierWatcher); without a
// host the counters stay 0.
#include "Mirvak/recording/indicator/RecordingIndicatorPanel.h"
#include "Mirvak/recording/indicator/RecordingTrayIcon.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ProcessFigures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QSystemTrayIcon>

#include <benchmark/benchmark.h>

namespace mirvak::bench {
namespace {

RecordingTrayFacts recording() {
    RecordingTrayFacts facts;
    facts.recording = true;
    facts.workerRunning = true;
    facts.phase = "Recording";
    facts.announced = RecordingIndicatorStatus::recording;
    return facts;
}

// Target: under 10 ms for the 24 frames at 18 and 36 px.
void BM_DrawTheFrames(benchmark::State& state) {
    offscreenApplication();
    RecordingTrayIcon icon;
    bool light = true;
    for (auto _ : state) {
        // A new tint draws every frame again.
        icon.setTint(light ? Qt::white : Qt::black);
        light = !light;
        benchmark::DoNotOptimize(icon.recordingFrames().data());
    }
}
BENCHMARK(BM_DrawTheFrames)->Unit(benchmark::kMillisecond);

// Target: under 0.2 ms: the next frame and the tray's new icon.
void BM_OneAnimationTick(benchmark::State& state) {
    offscreenApplication();
    RecordingTrayIcon icon;
    QSystemTrayIcon tray;
    QObject::connect(&icon, &RecordingTrayIcon::imageChanged, &tray, [&] { tray.setIcon(icon.image()); });
    icon.follow([] { return std::optional<RecordingTrayFacts>(recording()); });
    for (auto _ : state) {
        icon.advanceFrame();
    }
}
BENCHMARK(BM_OneAnimationTick)->Unit(benchmark::kMicrosecond);

// Target: under 16 ms for a notice's first display, placement included.
void BM_FirstDisplayOfANotice(benchmark::State& state) {
    offscreenApplication(true);
    RecordingIndicatorPanel panel;
    const RecordingIndicatorNotice notice{RecordingIndicatorStatus::recording, "Weekly sync", std::nullopt};
    for (auto _ : state) {
        panel.display(notice);
        QApplication::processEvents();
        state.PauseTiming();
        panel.finishDismissal();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstDisplayOfANotice)->Unit(benchmark::kMillisecond);

// Target: under 2 % of one core over 60 s of animation with the tray shown.
void BM_AnimationWithTheTray(benchmark::State& state) {
    offscreenApplication();
    RecordingTrayIcon icon;
    QSystemTrayIcon tray;
    int changes = 0;
    QObject::connect(&icon, &RecordingTrayIcon::imageChanged, &tray, [&] {
        tray.setIcon(icon.image());
        ++changes;
    });
    tray.setIcon(icon.image());
    tray.show();
    const double seconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        icon.follow([] { return std::optional<RecordingTrayFacts>(recording()); });
        changes = 0;
        const double cpuBefore = bench::processCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        // The event loop sleeps between the frames, as the application's does.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = static_cast<double>(elapsed.elapsed()) / 1000;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100 * (bench::processCpuSeconds() - cpuBefore) / wall;
        state.counters["icon_changes_per_s"] = changes / wall;
        state.counters["tray_shown"] = tray.isSystemTrayAvailable() ? 1 : 0;
    }
}
BENCHMARK(BM_AnimationWithTheTray)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace mirvak::bench
