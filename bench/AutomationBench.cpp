// The recording automation as scripts feel it.
//
// - StatusOverBus: Status() on a private session bus, the recorder idle
//   (goal: median under 5 ms).
// - WaitStep: the GUI thread's own time for one step of a wait (a check
//   and the next sleep's scheduling; goal: under 0.1 ms).
// - IntentProcess: `Mirvak intent recorder-status` as a process, start to
//   exit, against the same bus (goal: under 300 ms).
// The recorder runs over an empty library in a temporary home.
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"
#include "Mirvak/recording/automation/RecordingAutomationAdaptor.h"
#include "Mirvak/recording/automation/RecordingAutomationBus.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/qt/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

struct Served {
    fs::path home;
    std::unique_ptr<QCoreApplication> application;
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<RecorderStore> store;
    RecordingAutomation automation;
    QObject object;

    // The order matters: the home variables are set before the application and the recorder exist,
    // so whatever these look up there lands in the temporary folder. The recorder is handed to the
    // automation before the service is registered on the bus.
    Served() {
        char folder[] = "/tmp/mirvak-automation-bench.XXXXXX";
        home = ::mkdtemp(folder);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these must outlast the constructor.
        static int argc = 1;
        static char name[] = "AutomationBench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
        bus = std::make_unique<test::PrivateBus>(false);
        fs::create_directories(home / "Library");
        store = std::make_unique<RecorderStore>(Archive(home / "Library"));
        automation.setRecorder(store.get());
        QDBusConnection connection = bus->connect(QStringLiteral("application"));
        // The adaptor is a child of the object, which owns it, so no pointer is kept;
        // ExportAdaptors below is what publishes it.
        new RecordingAutomationAdaptor(&object, automation, connection);
        connection.registerService(RecordingAutomationBus::serviceName);
        connection.registerObject(RecordingAutomationBus::objectPath, &object, QDBusConnection::ExportAdaptors);
    }
    ~Served() {
        store.reset();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

// Made at the first call and kept until the process ends. The bus benchmarks and their repetitions
// share it, as a process may have only one QCoreApplication at a time.
Served& served() {
    static Served* instance = new Served();
    return *instance;
}

// The recorder answers on this same thread, so a caller that blocked here would wait for a reply
// nobody could send. Events are processed between checks instead. There is no overall time limit:
// the condition must become true in the end.
void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void StatusOverBus(benchmark::State& state) {
    Served& s = served();
    // The caller has a connection of its own, apart from the one that serves the object, so the
    // call and its reply pass through the bus.
    QDBusConnection caller = s.bus->connect(QStringLiteral("caller"));
    for (auto _ : state) {
        QDBusMessage call = QDBusMessage::createMethodCall(RecordingAutomationBus::serviceName,
                                                           RecordingAutomationBus::objectPath,
                                                           RecordingAutomationBus::interfaceName,
                                                           QStringLiteral("Status"));
        QDBusPendingCall pending = caller.asyncCall(call);
        serveUntil([&] { return pending.isFinished(); });
        // An error reply also counts as finished, so it has to be told apart here or it would be
        // timed as an answer.
        if (pending.isError()) {
            state.SkipWithError(pending.error().message().toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(StatusOverBus)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void WaitStep(benchmark::State& state) {
    constexpr int steps = 1000;
    for (auto _ : state) {
        bool ended = false;
        // The sleep function calls its continuation at once and the check returns false, so no
        // real waiting enters the time. With 1000 steps an iteration, the milliseconds shown read
        // as microseconds per step: the goal of 0.1 ms a step is 100 ms here.
        AutomationPoll::run([](std::function<void()> then) { then(); }, {}, steps,
                            [](std::exception_ptr&) { return false; }, [] { return std::exception_ptr(); },
                            [&](std::exception_ptr) { ended = true; });
        benchmark::DoNotOptimize(ended);
    }
    // Each iteration is 1000 steps: items_per_second counts steps.
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(WaitStep)->Unit(benchmark::kMillisecond);

void IntentProcess(benchmark::State& state) {
    Served& s = served();
    auto environment = ChildProcess::currentEnvironment();
    // The child finds the recorder through this address; without it, it would look on the bus of
    // the surrounding session.
    environment["DBUS_SESSION_BUS_ADDRESS"] = s.bus->address();
    for (auto _ : state) {
        ChildProcess::Options options;
        options.executable = MIRVAK_BENCH_EXECUTABLE;
        options.arguments = {"intent", "recorder-status"};
        options.environment = environment;
        options.standardOutput = ChildProcess::Stream::null;
        ChildProcess client(options);
        std::optional<ExitStatus> status;
        // The child needs this thread to answer its call before it can exit, so its end is polled
        // between events. The loop returns only once status holds a value, which makes the
        // dereference below valid.
        serveUntil([&] { return (status = client.tryWait()).has_value(); });
        if (!status->succeeded()) {
            state.SkipWithError("the intent failed");
            break;
        }
    }
}
// The count is fixed because each iteration starts a whole process: at the goal of 300 ms, 20 of
// them take about 6 seconds.
BENCHMARK(IntentProcess)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace mirvak
