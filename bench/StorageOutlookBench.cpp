// The recording quality pane and its storage outlook.
//
// - OutlookRedraw: one redraw of the outlook's estimates and texts for new
//   inputs (goal: under 0.1 ms).
// - SliderDrag: the video bit rate slider moved across all 40 steps, each
//   step written to the recorder and saved to defaults.json; counter
//   "longest_step_ms" is the longest single step (goal: under 16 ms).
// - FreeSpaceQuery: one free-space query of the library's drive on the
//   outlook's executor (never on the GUI thread; reported).
#include "bench/OffscreenApplication.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/RecordingDiskCapacity.h"
#include "Mirvak/recording/RecordingQualitySettingsView.h"
#include "Mirvak/recording/RecordingStorageOutlook.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(); }

fs::path folder() {
    static const fs::path path = [] {
        fs::path made = fs::temp_directory_path() / ("mirvak-outlook-bench-" + std::to_string(::getpid()));
        fs::create_directories(made / "Library");
        return made;
    }();
    return path;
}

void OutlookRedraw(benchmark::State& state) {
    application();
    RecordingStorageOutlook outlook(RecordingQuality::standard(), true, folder() / "Library");
    RecordingQuality quality = RecordingQuality::standard();
    bool microphone = false;
    for (auto _ : state) {
        quality.videoBitrate = quality.videoBitrate == 3'000'000 ? 6'000'000 : 3'000'000;
        microphone = !microphone;
        outlook.setInputs(quality, microphone, folder() / "Library");
    }
}
BENCHMARK(OutlookRedraw)->Unit(benchmark::kMicrosecond);

void SliderDrag(benchmark::State& state) {
    application();
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(folder() / "defaults.json");
    environment.applicationSupportRoot = folder() / "support";
    RecorderStore store(Archive(folder() / "Library"), environment);
    RecordingQualitySettingsView view(store);
    QSlider* slider = view.videoBitrateSlider();
    double longest = 0;
    for (auto _ : state) {
        for (int step = slider->minimum(); step <= slider->maximum(); ++step) {
            QElapsedTimer timer;
            timer.start();
            slider->setValue(step);
            longest = std::max(longest, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["longest_step_ms"] = longest;
}
BENCHMARK(SliderDrag)->Unit(benchmark::kMillisecond)->Iterations(5);

void FreeSpaceQuery(benchmark::State& state) {
    RecordingDiskCapacity capacity;
    for (auto _ : state) {
        benchmark::DoNotOptimize(capacity.freeBytes(folder() / "Library").get());
    }
}
BENCHMARK(FreeSpaceQuery)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mirvak
