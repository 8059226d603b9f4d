// The main window on a 1,000-meeting library: building and painting it,
// switching between a meeting's review and the archive, and resizing while
// the archive pane is hidden behind the review. The archive pane must
// never be rebuilt by the switches (counter "paneBuilds" stays 1).
#include "Mirvak/platform/DesktopAccess.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/ContentView.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/SessionState.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QApplication>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() {
    static int argc = 1;
    static char name[] = "ShellBench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* created = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        return created;
    }();
    return *instance;
}

// One library of 1,000 finished meetings, made once per run.
struct Library {
    Library() {
        char pattern[] = "/tmp/mirvak-shell-bench.XXXXXX";
        folder = ::mkdtemp(pattern);
        root = folder / "Library";
        fs::create_directories(root);
        Archive archive(root);
        for (int i = 0; i < 1000; ++i) {
            Meeting meeting("Meeting " + std::to_string(i), 10, {{"microphone", "Microphone", "microphone"}},
                            "microphone");
            meeting.startedAt = Date{1709633707.0 + i * 3600.0};
            meeting.state = SessionState::finalized;
            archive.create(meeting);
        }
    }
    ~Library() { fs::remove_all(folder); }

    std::unique_ptr<RecorderStore> makeStore() const {
        RecorderEnvironment environment;
        environment.defaults = std::make_shared<UserDefaults>(folder / "defaults.json");
        environment.applicationSupportRoot = folder / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        // The desktop's checker with fixed answers and no bus, so that the
        // measurements stay off the machine's own desktop.
        environment.makePermissions = [] {
            SystemSetupPermissions::Options options;
            options.inProcessScreenCheck = [] { return false; };
            options.soundServer = [] { return DesktopAccess{false, false, {}, std::nullopt}; };
            options.lister = [] { return std::vector<CapturableWindow>(); };
            return std::make_shared<SystemSetupPermissions>(QDBusConnection(QString()), std::move(options));
        };
        auto store = std::make_unique<RecorderStore>(Archive(root), environment);
        while (store->entries().size() < 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return store;
    }

    fs::path folder;
    fs::path root;
};

const Library& library() {
    static Library instance;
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

} // namespace
} // namespace mirvak
