// The setup's access refresh as the GUI thread feels it. A one-millisecond
// timer runs beside each refresh; the longest gap between its ticks, less
// the period, is the longest stall of the event loop during that refresh.
//
// - HungAccessibilityBus: a private bus whose accessibility launcher owns
//   its name but never answers (its object lives on a thread that never
//   serves events), so every refresh waits out the bus call's bound off
//   the GUI thread. Counters: "stall_p99_ms" and "stall_max_ms" over the
//   refreshes (goal: below 5 ms), "refresh_ms" the mean wall time. On a loaded machine the
//   timer itself is late now and then; the median says what is typical.
// - IdleLoopBaseline: the same ticker over an idle second, for the
//   scheduling noise of the machine the bench runs on.
// - LiveBus: the session bus as it is; "refresh_ms" reports the wall time
//   of one refresh on this desktop.
#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/onboarding/SystemSetupPermissions.h"
#include "tests/support/qt/PrivateBus.h"
#include "Mirvak/platform/AccessibilityBusStatus.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace mirvak {
namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "SetupAccessBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class SilentLauncher : public QObject {};

class SilentAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    explicit SilentAdaptor(SilentLauncher* parent) : QDBusAbstractAdaptor(parent) {}

public slots:
    QString GetAddress() { return QStringLiteral("unix:path=/nonexistent/a11y"); }
};

// A thread that never serves its events until it is released: calls to
// objects living on it get no answer.
class StuckThread : public QThread {
public:
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }

protected:
    void run() override {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return released_; });
        exec();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

struct Measurement {
    double wallMilliseconds = 0;
    double longestStallMilliseconds = 0;
};

// One refresh through the event loop, with the loop's longest stall.
Measurement refreshOnce(OnboardingCoordinator& coordinator) {
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    bool done = false;
    clock.start();
    sinceTick.start();
    ticker.start();
    coordinator.refresh([&] {
        done = true;
        loop.quit();
    });
    if (!done) {
        loop.exec();
    }
    longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
    Measurement result;
    result.wallMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    result.longestStallMilliseconds = std::max(0.0, static_cast<double>(longestGap) / 1e6 - 1.0);
    return result;
}

// `address` is the bus's D-Bus address; empty for this process's session bus.
std::unique_ptr<OnboardingCoordinator> makeCoordinator(QDBusConnection bus, const std::string& address = {}) {
    SystemSetupPermissions::Options options;
    options.accessibility = [address] { return AccessibilityBusStatus::enabled(address); };
    auto permissions = std::make_shared<SystemSetupPermissions>(bus, std::move(options));
    OnboardingConfiguration configuration;
    configuration.transcription = false;
    return std::make_unique<OnboardingCoordinator>(
        std::move(permissions), configuration, false, [](const OnboardingConfiguration&) {},
        [](const std::string&) -> std::optional<BrowserConnection> { return std::nullopt; });
}

void report(benchmark::State& state, std::vector<Measurement> measured) {
    if (measured.empty()) {
        return;
    }
    double wall = 0;
    std::vector<double> stalls;
    for (const Measurement& each : measured) {
        wall += each.wallMilliseconds;
        stalls.push_back(each.longestStallMilliseconds);
    }
    std::sort(stalls.begin(), stalls.end());
    const std::size_t p99 = std::min(stalls.size() - 1, static_cast<std::size_t>(stalls.size() * 0.99));
    state.counters["refresh_ms"] = wall / static_cast<double>(measured.size());
    state.counters["stall_p99_ms"] = stalls[p99];
    state.counters["stall_max_ms"] = stalls.back();
    state.counters["stall_median_ms"] = stalls[stalls.size() / 2];
}

void HungAccessibilityBus(benchmark::State& state) {
    application();
    test::PrivateBus bus(false);
    StuckThread stuck;
    auto* launcher = new SilentLauncher;
    new SilentAdaptor(launcher);
    launcher->moveToThread(&stuck);
    stuck.start();
    QDBusConnection service = bus.connect("launcher");
    if (!service.registerService("org.a11y.Bus") || !service.registerObject("/org/a11y/bus", launcher, QDBusConnection::ExportAdaptors)) {
        state.SkipWithError("the private bus refused the launcher's name");
    }
    auto coordinator = makeCoordinator(bus.connect("application"), bus.address());
    std::vector<Measurement> measured;
    for (auto _ : state) {
        measured.push_back(refreshOnce(*coordinator));
    }
    report(state, std::move(measured));
    coordinator.reset();
    service.unregisterObject("/org/a11y/bus");
    stuck.release();
    QMetaObject::invokeMethod(launcher, &QObject::deleteLater);
    stuck.quit();
    stuck.wait();
}
BENCHMARK(HungAccessibilityBus)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same ticker over one idle second: what the machine's own scheduling
// adds to every stall measured above.
void IdleLoopBaseline(benchmark::State& state) {
    application();
    std::vector<Measurement> measured;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        clock.start();
        sinceTick.start();
        ticker.start();
        loop.exec();
        Measurement each;
        each.wallMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        each.longestStallMilliseconds = std::max(0.0, static_cast<double>(longestGap) / 1e6 - 1.0);
        measured.push_back(each);
    }
    report(state, std::move(measured));
}
BENCHMARK(IdleLoopBaseline)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void LiveBus(benchmark::State& state) {
    application();
    auto coordinator = makeCoordinator(QDBusConnection::sessionBus());
    std::vector<Measurement> measured;
    for (auto _ : state) {
        measured.push_back(refreshOnce(*coordinator));
    }
    report(state, std::move(measured));
}
BENCHMARK(LiveBus)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace mirvak

#include "SetupAccessBench.moc"
