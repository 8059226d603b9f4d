// The detection views offscreen. The status box is laid out again each time
// the coordinator changes (once a second while its clock runs): measured
// with 80 recent events, 4 candidates, 3 possible calls and the evidence
// group open (target under 2 ms). Building the Detection tab for a recorder
// (target under 50 ms).
#include "bench/OffscreenApplication.h"
#include "Mirvak/detection-views/DetectionSettingsView.h"
#include "Mirvak/detection-views/DetectionStatusView.h"
#include "Mirvak/detection/DetectionCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/app/InertDetectionObservers.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// A coordinator showing four candidates the detector did not see.
class BenchDetection : public DetectionCoordinator {
public:
    using DetectionCoordinator::DetectionCoordinator;
    const std::vector<MeetingEvidence>& candidates() const override { return shown; }
    // Emits the signal by hand, so a redraw can be measured without any new evidence passing
    // through the detector.
    void publish() { emit changed(); }
    std::vector<MeetingEvidence> shown;
};

struct Folder {
    Folder() {
        // A writable array, as mkdtemp puts the real name over the X's; `path` keeps its own copy
        // of the text.
        char pattern[] = "/tmp/mirvak-detection-bench.XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

void StatusBoxRedraw(benchmark::State& state) {
    application();
    // Declared before the coordinator and the view, so it is destroyed after them and the folder
    // outlasts its users.
    Folder folder;
    double clock = 1000;
    DetectionCoordinator::Services services = test::withInertObservers();
    // Holds a reference to the local `clock`, so the steps in the loop below reach the coordinator
    // at once.
    services.clock = [&] { return clock; };
    services.inboxRoot = folder.path / "inbox";
    services.configHome = folder.path / "config";
    services.screenCaptureAvailable = [] { return true; };
    DetectionPreferences preferences;
    preferences.mode = DetectionMode::automatic;
    auto detection = std::make_shared<BenchDetection>(
        preferences, std::make_shared<DetectionJournal>(folder.path / "Journal"), std::weak_ptr<DetectionRecording>(),
        services);
    detection->start();
    for (int index = 0; index < 4; ++index) {
        DetectionTarget target;
        target.bundleID = "com.google.Chrome";
        // Candidates 0 and 2 are active tabs, 1 and 3 are not, so the box shows both kinds.
        target.tabActive = index % 2 == 0;
        detection->shown.emplace_back("browser:chrome:" + std::to_string(index), MeetingProvider::meet,
                                      "abc-" + std::to_string(index), MeetingSignal::joined, "Weekly sync",
                                      "meet-dom/2.1.1", "In-call controls are visible", target, Date::now());
    }
    const std::vector<AudioProcessSample> calls{
        {1, "us.zoom.xos", true}, {2, "com.microsoft.teams2", true}, {3, "com.brave.Browser", true}};
    detection->receiveAudioScan(calls, clock, "");
    // The same three calls are seen again three seconds later, at 1003, while `clock` itself still
    // stands at 1000. The counter at the end reports how many of them the coordinator lists as
    // possible calls.
    detection->receiveAudioScan(calls, clock + 3, "");
    for (int index = 0; index < 80; ++index) {
        detection->record("bench_" + std::to_string(index), "event " + std::to_string(index));
    }
    DetectionStatusView view(*detection, {}, {});
    view.evidenceToggle()->click();
    view.resize(560, 600);
    view.show();
    // Handles the first showing before the loop, so that only redraws of a view already on screen
    // are timed.
    QApplication::processEvents();
    for (auto _ : state) {
        // A second passes before each signal, as it does between changes when the real clock runs.
        clock += 1;
        detection->publish();
        // The layout and painting that follow the change.
        QApplication::processEvents();
    }
    state.counters["possibleCalls"] = static_cast<double>(detection->possibleCalls().size());
}
BENCHMARK(StatusBoxRedraw)->Unit(benchmark::kMicrosecond);

void BuildDetectionTab(benchmark::State& state) {
    application();
    Folder folder;
    fs::create_directories(folder.path / "Library");
    RecorderEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(folder.path / "defaults.json");
    environment.applicationSupportRoot = folder.path / "support";
    // Both permission checks answer yes without asking the system, so the tab is built the same
    // way on any machine.
    environment.captureAccessCheck = [] { return true; };
    environment.microphoneAuthorized = [] { return true; };
    auto store = std::make_unique<RecorderStore>(Archive(folder.path / "Library"), environment);
    for (auto _ : state) {
        // The tab lives for one pass, so each measurement covers building, layout, painting and
        // destruction. The store is made once outside the loop and must outlive every tab that
        // refers to it.
        DetectionSettingsView tab(*store, {});
        tab.resize(720, 780);
        tab.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BuildDetectionTab)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirvak
