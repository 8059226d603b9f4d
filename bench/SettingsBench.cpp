// The General settings tab over a library of 10,000 meetings: from the tab
// being made to its first painted frame (target: under 100 ms), and one
// access poll tick of its recording permissions (target: under 5 ms of
// GUI-thread time).
#include "bench/OffscreenApplication.h"
#include "Mirvak/onboarding-views/PermissionSettingsView.h"
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/AppearanceSettingsView.h"
#include "Mirvak/settings/ApplicationSettings.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "Mirvak/ui/WallpaperSetting.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr int kMeetings = 10'000;

QApplication& application() { return bench::offscreenApplication(); }

// A library of finished meetings, kept under MIRVAK_BENCH_FOLDER between
// runs when that is set.
class Library {
public:
    Library() {
        const char* base = std::getenv("MIRVAK_BENCH_FOLDER");
        keep_ = base != nullptr;
        folder_ = keep_ ? fs::path(base) / "settings-bench"
                        : fs::temp_directory_path() / ("mirvak-settings-bench-" + std::to_string(::getpid()));
        if (!fs::exists(folder_ / "complete")) {
            fs::remove_all(folder_);
            fs::create_directories(root());
            const Archive archive(root());
            for (int m = 0; m < kMeetings; ++m) {
                Meeting meeting("Meeting " + std::to_string(m), 100, {{"microphone", "Microphone", "microphone"}},
                                "microphone");
                meeting.startedAt = Date{1'700'000'000.0 + m * 3600.0};
                meeting.state = SessionState::finalized;
                archive.create(meeting);
            }
            std::ofstream(folder_ / "complete") << "";
        }
    }
    ~Library() {
        if (!keep_) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }
    fs::path root() const { return folder_ / "Library"; }
    std::unique_ptr<RecorderStore> store() const {
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder_ / "defaults.json");
        environment.applicationSupportRoot = folder_ / "support";
        environment.captureAccessCheck = [] { return true; };
        environment.microphoneAuthorized = [] { return true; };
        return std::make_unique<RecorderStore>(Archive(root()), environment);
    }
    fs::path defaults() const { return folder_ / "defaults.json"; }

private:
    fs::path folder_;
    bool keep_ = false;
};

Library& library() {
    static Library shared;
    return shared;
}

void BM_GeneralTabFirstPaint(benchmark::State& state) {
    application();
    auto store = library().store();
    ApplicationSettings settings(std::make_shared<UserDefaults>(library().defaults()));
    for (auto _ : state) {
        GeneralSettingsView view(settings, *store, Theme{});
        view.resize(720, 780);
        benchmark::DoNotOptimize(view.grab().isNull());
    }
    state.counters["meetings"] = kMeetings;
}
BENCHMARK(BM_GeneralTabFirstPaint)->Unit(benchmark::kMillisecond);

// The GUI thread's share of one tick: the refresh started, its results
// taken in and the pane redrawn; the wait for the desktop's answers is not
// counted.
void BM_PermissionPollTick(benchmark::State& state) {
    application();
    auto store = library().store();
    PermissionSettingsView pane(*store);
    pane.resize(620, 900);
    pane.show();
    QApplication::processEvents();
    for (auto _ : state) {
        bool done = false;
        qint64 busy = 0;
        QElapsedTimer timer;
        timer.start();
        store->onboarding().refresh([&] { done = true; });
        busy += timer.nsecsElapsed();
        while (!done) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        timer.restart();
        QApplication::processEvents();
        busy += timer.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(busy) / 1e9);
    }
}
BENCHMARK(BM_PermissionPollTick)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Appearance tab built and painted for the first time with its 22 live
// previews (target: under 100 ms), then one relayout from 720 to 520 pixels
// and back (target: under 16 ms each).
void BM_AppearanceFirstPaint(benchmark::State& state) {
    application();
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("mirvak-appearance-bench-" + std::to_string(::getpid()) + ".json");
    auto defaults = std::make_shared<UserDefaults>(file);
    WallpaperSetting setting(defaults);
    for (auto _ : state) {
        AppearanceSettingsView pane(setting);
        pane.resize(720, 780);
        benchmark::DoNotOptimize(pane.grab());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_AppearanceFirstPaint)->Unit(benchmark::kMillisecond);

void BM_AppearanceRelayout(benchmark::State& state) {
    application();
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("mirvak-appearance-relayout-" + std::to_string(::getpid()) + ".json");
    auto defaults = std::make_shared<UserDefaults>(file);
    WallpaperSetting setting(defaults);
    AppearanceSettingsView pane(setting);
    pane.resize(720, 780);
    pane.show();
    QApplication::processEvents();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        pane.resize(narrow ? 520 : 720, 780);
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane.columns());
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_AppearanceRelayout)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
