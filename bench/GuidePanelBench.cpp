// One tracking tick of the floating guide panel on a real X server (run
// under Xvfb with openbox): the frontmost application, the companion's
// front window among 50 client windows and the visibility decision. It
// runs every second on the GUI thread; the goal is under 3 ms.
//
//   scripts: Xvfb + openbox, then build/bench/GuidePanelBench
#include "Mirvak/onboarding-views/FloatingGuidePanel.h"
#include "MirvakCore/platform/ChildProcess.h"

#include <QApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mirvak;

std::string helper() {
    return (std::filesystem::path(MIRVAK_BENCH_EXECUTABLE).parent_path().parent_path() / "tests/x11-windows")
        .string();
}

void tick(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "GuidePanelBench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);

    // 49 windows of another application and the settings window on top.
    ChildProcess::Options others;
    others.executable = helper();
    others.arguments = {"--size", "300x300", "Filler-app"};
    for (int index = 0; index < 49; ++index) {
        others.arguments.push_back("Filler " + std::to_string(index));
    }
    others.standardOutput = ChildProcess::Stream::pipe;
    ChildProcess fillers(others);
    for (int index = 0; index < 49 && fillers.readLine(); ++index) {
    }
    ChildProcess::Options settings;
    settings.executable = helper();
    settings.arguments = {"--size", "800x600", "Gnome-control-center", "Settings"};
    settings.standardOutput = ChildProcess::Stream::pipe;
    ChildProcess companion(settings);
    const std::optional<std::string> id = companion.readLine();
    if (!id) {
        state.SkipWithError("no test display");
        return;
    }
    ChildProcess::Options activate;
    activate.executable = "xdotool";
    activate.arguments = {"windowactivate", "--sync", *id};
    ChildProcess::run(activate);

    FloatingGuidePanel panel([] { return nullptr; }, Theme{}, [] {});
    panel.show(PermissionGuidePanel::Content::permissionCompanion, "Gnome-control-center", false,
               "Mirvak permission guide", false);
    // The window manager takes the new windows on in its own time.
    for (int index = 0; index < 300 && !panel.companionWindowFrame(); ++index) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    if (!panel.companionWindowFrame()) {
        state.SkipWithError(("the settings window was not found on " + QGuiApplication::platformName().toStdString()).c_str());
        return;
    }
    for (auto _ : state) {
        panel.tick();
    }
    panel.hide();
}
BENCHMARK(tick)->Unit(benchmark::kMillisecond);

} // namespace
