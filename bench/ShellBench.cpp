// The main window on a 1,000-meeting library: building and painting it,
// switching between a meeting's review and the archive, and resizing while
// the archive pane is hidden behind the review. The archive pane must
// never be rebuilt by the switches (counter "paneBuilds" stays 1).
//
// The setup window on the same recorder: its first painted frame (target
// under 150 ms), a step change (under 50 ms), an access refresh that
// changes nothing (counters "pageBuilds" and "cardBuilds" stay 1: nothing
// is made again), and one repaint of the test recording's levels at the
// health rate (under 2 ms, counter "levelRowBuilds" stays 1).
//
// A global hot key's press reaching its action, under Xvfb (under 20 ms).
//
// A review playing for 60 s (four playhead updates a second) in a window
// over 10,000 listed meetings: the GUI time of one update (under 1 ms) and
// how often the toolbar's review controls were built again (counter
// "toolbarRebuilds" stays 0: only the playhead changes).
#include "bench/OffscreenApplication.h"
#include "bench/support/QuietEnvironment.h"
#include "Mirvak/onboarding-views/OnboardingPermissionsView.h"
#include "Mirvak/onboarding-views/OnboardingRecordingTestView.h"
#include "Mirvak/onboarding-views/OnboardingView.h"
#include "Mirvak/onboarding-views/OnboardingWindowController.h"
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/platform/GlobalKeyGrabber.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewToolbarPreference.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/settings/GlobalRecordingHotkey.h"
#include "Mirvak/shell/ContentView.h"
#include "Mirvak/shell/MainToolbar.h"
#include "Mirvak/shell/MainWindowSlots.h"
#include "Mirvak/ui/AppWallpaper.h"
#include "Mirvak/ui/AppWallpaperView.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/StillReviewPlayback.h"

#include <QImage>
#include <QPainter>

#include <QApplication>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// One library of `count` finished meetings, made once per run.
struct Library {
    explicit Library(int count = 1000) : count(count) {
        char pattern[] = "/tmp/mirvak-shell-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        root = folder / "Library";
        fs::create_directories(root);
        Archive archive(root);
        for (int i = 0; i < count; ++i) {
            Meeting meeting("Meeting " + std::to_string(i), 10, {{"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1709633707.0 + i * 3600.0};
            meeting.state = SessionState::finalized;
            archive.create(meeting);
        }
    }
    ~Library() { fs::remove_all(folder); }

    std::unique_ptr<RecorderStore> makeStore() const {
        RecorderEnvironment environment = bench::quietEnvironment(folder);
        // The desktop's checker with fixed answers and no bus, so that the
        // measurements stay off the machine's own desktop.
        environment.makePermissions = [] {
            SystemSetupPermissions::Options options;
            options.inProcessScreenCheck = [] { return false; };
            options.soundServer = [] { return DesktopAccess{false, false, {}, std::nullopt, std::nullopt}; };
            options.lister = [] { return std::vector<CapturableWindow>(); };
            return std::make_shared<SystemSetupPermissions>(QDBusConnection(QString()), std::move(options));
        };
        auto store = std::make_unique<RecorderStore>(Archive(root), environment);
        while (store->entries().size() < static_cast<std::size_t>(count)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return store;
    }

    int count;
    fs::path folder;
    fs::path root;
};

const Library& library() {
    static Library instance;
    return instance;
}

const Library& largeLibrary() {
    static Library instance(10000);
    return instance;
}

void BM_FirstPaintedMainWindow(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    for (auto _ : state) {
        ContentView view(*store, {});
        view.resize(1180, 780);
        view.show();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_FirstPaintedMainWindow)->Unit(benchmark::kMillisecond);

void BM_ReviewArchiveSwitch(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    ContentView view(*store, {});
    view.resize(1180, 780);
    view.show();
    QApplication::processEvents();
    const std::string meetingID = store->entries()[500].meeting.id();
    for (auto _ : state) {
        store->setSelection(meetingID);
        QApplication::processEvents();
        store->showArchive();
        QApplication::processEvents();
    }
    state.counters["paneBuilds"] = view.archivePaneBuilds();
}
BENCHMARK(BM_ReviewArchiveSwitch)->Unit(benchmark::kMicrosecond);

void BM_ResizeWhileArchiveHidden(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    ContentView view(*store, {});
    view.resize(1180, 780);
    view.show();
    QApplication::processEvents();
    store->setSelection(store->entries()[500].meeting.id());
    QApplication::processEvents();
    const QSize hidden = view.archivePane()->size();
    int step = 0;
    for (auto _ : state) {
        view.resize(1180 + (step % 2) * 200, 780 + (step % 2) * 100);
        ++step;
        QApplication::processEvents();
    }
    state.counters["paneBuilds"] = view.archivePaneBuilds();
    state.counters["paneKeptSize"] = view.archivePane()->size() == hidden ? 1 : 0;
}
BENCHMARK(BM_ResizeWhileArchiveHidden)->Unit(benchmark::kMicrosecond);

void BM_FirstPaintedOnboardingWindow(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    for (auto _ : state) {
        OnboardingWindowController window(*store, true, {}, Theme{}, true);
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_FirstPaintedOnboardingWindow)->Unit(benchmark::kMillisecond);

void BM_OnboardingStepChange(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    OnboardingWindowController window(*store, true, {}, Theme{}, true);
    window.show();
    QApplication::processEvents();
    OnboardingCoordinator& onboarding = store->onboarding();
    int step = 0;
    for (auto _ : state) {
        onboarding.goTo(step++ % 2 ? OnboardingStep::welcome : OnboardingStep::preferences);
        window.repaint();
    }
    state.counters["pageBuilds"] = window.view().pageBuilds();
}
BENCHMARK(BM_OnboardingStepChange)->Unit(benchmark::kMillisecond);

void BM_OnboardingIdleRefresh(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    OnboardingCoordinator& onboarding = store->onboarding();
    onboarding.goTo(OnboardingStep::permissions);
    OnboardingWindowController window(*store, true, {}, Theme{}, true);
    window.show();
    QApplication::processEvents();
    const int pages = window.view().pageBuilds();
    for (auto _ : state) {
        bool done = false;
        onboarding.refresh([&done] { done = true; });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QApplication::processEvents();
    }
    state.counters["pageBuilds"] = window.view().pageBuilds() - pages + 1;
    state.counters["cardBuilds"] = window.view().permissions() ? window.view().permissions()->cardBuilds() : -1;
}
BENCHMARK(BM_OnboardingIdleRefresh)->Unit(benchmark::kMillisecond);

void BM_TestLevelRepaint(benchmark::State& state) {
    application();
    auto store = library().makeStore();
    OnboardingRecordingTestView view(*store);
    view.resize(560, 400);
    view.show();
    std::vector<TrackHealth> health = {TrackHealth("meeting_view"), TrackHealth("application_audio"),
                                       TrackHealth("microphone")};
    store->setIsSetupTest(true);
    int tick = 0;
    for (auto _ : state) {
        health[1].audioLevel = 0.01 * (tick % 20);
        health[2].audioLevel = 0.005 * (tick % 40);
        ++tick;
        store->setHealth(health);
        view.refresh();
        view.repaint();
    }
    store->setIsSetupTest(false);
    state.counters["levelRowBuilds"] = view.levelRowBuilds();
}
BENCHMARK(BM_TestLevelRepaint)->Unit(benchmark::kMicrosecond);

// A global hot key's press to its action on the GUI thread (target under
// 20 ms): the ask key grabbed on the X server named by DISPLAY (run under
// Xvfb), pressed with xdotool. The measured time runs from the grabber's
// thread receiving the press to the action running on the GUI thread; the
// counter "keyToActionMs" adds the X server's delivery from the moment
// xdotool was started.
void BM_GlobalHotkeyPressToAction(benchmark::State& state) {
    application();
    auto grabber = std::make_shared<GlobalKeyGrabber>();
    if (!grabber->available()) {
        state.SkipWithError("no X server: run under Xvfb with DISPLAY set");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point received;
    QObject context;
    GlobalRecordingHotkey hotkey(
        GlobalRecordingHotkey::Kind::ask, [&](std::function<void()> work) {
            received = Clock::now();
            QMetaObject::invokeMethod(&context, std::move(work), Qt::QueuedConnection);
        },
        grabber);
    bool ran = false;
    Clock::time_point acted;
    hotkey.action = [&] {
        acted = Clock::now();
        ran = true;
    };
    hotkey.update(true);
    double totalMs = 0;
    for (auto _ : state) {
        ran = false;
        const Clock::time_point pressed = Clock::now();
        ChildProcess::Options press;
        press.executable = "xdotool";
        press.arguments = {"key", "--clearmodifiers", "ctrl+alt+a"};
        press.standardOutput = ChildProcess::Stream::null;
        // Started, not awaited: xdotool lingers after the press (its key
        // delay and release), while the GUI thread must stay free.
        ChildProcess xdotool(press);
        while (!ran) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        xdotool.wait();
        state.SetIterationTime(std::chrono::duration<double>(acted - received).count());
        totalMs += std::chrono::duration<double, std::milli>(acted - pressed).count();
    }
    hotkey.update(false);
    state.counters["keyToActionMs"] = totalMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GlobalHotkeyPressToAction)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ReviewPlayingUnderTheToolbar(benchmark::State& state) {
    application();
    auto store = largeLibrary().makeStore();
    test::StillReviewPlayback* playback = nullptr;
    MainWindowSlots screens;
    screens.review = [&playback](RecorderStore& recorder, const ArchiveEntry& entry, QWidget* parent) {
        auto moving = std::make_unique<test::StillReviewPlayback>();
        playback = moving.get();
        return ReviewView::forStore(recorder, entry, std::move(moving), {}, parent);
    };
    QWidget window;
    auto* content = new ContentView(*store, screens, &window);
    auto* toolbar = new MainToolbar(*store, nullptr, &window);
    // As the main window wires them.
    QObject::connect(content->reviewToolbar(), &ReviewToolbarPreference::changed, toolbar,
                     [toolbar, content] { toolbar->setReviewToolbarContext(content->reviewToolbar()->value()); });
    window.resize(1180, 780);
    window.show();
    store->setSelection(store->entries()[5000].meeting.id());
    while (!toolbar->reviewActions()) {
        QApplication::processEvents();
    }
    const int builds = toolbar->reviewActionsBuilds();
    for (auto _ : state) {
        for (int update = 0; update < 240; ++update) {
            *playback->time += 0.25;
            emit playback->changed();
        }
    }
    state.counters["toolbarRebuilds"] = toolbar->reviewActionsBuilds() - builds;
    // Seconds of GUI time per update.
    state.counters["perUpdate"] = benchmark::Counter(static_cast<double>(state.iterations()) * 240,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReviewPlayingUnderTheToolbar)->Unit(benchmark::kMillisecond);

// One 1920 × 1080 frame of each wallpaper, as the main window repaints it on
// every step of a resize (target: under 4 ms a frame).
void BM_WallpaperFrame(benchmark::State& state) {
    const AppWallpaper::Choice choice = AppWallpaper::allCases[state.range(0)];
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        AppWallpaperView::paint(painter, choice, Theme::Scheme::light, frame.size());
    }
    state.SetLabel(std::string(AppWallpaper::rawValue(choice)));
}
BENCHMARK(BM_WallpaperFrame)->DenseRange(1, 21)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
