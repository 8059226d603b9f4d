// Chat capture while a recording runs:
// - a steady `bind` of the chat capture coordinator, as every health
//   message of the capture worker asks for it: one manifest read, the
//   comparison with the lease held and one lease write (target under 2 ms);
// - one pass of the native chat reader's search and row reading over a
//   chat pane of 1,000 rows in the tests' meeting window on the test
//   display, read through the real AT-SPI stack with the reader's own
//   limits (its duration is reported).
// Run on a display with the helper's build beside it:
//   DISPLAY=:N build/bench/ChatCaptureBench
#include "Mirvak/detection/ChatCaptureCoordinator.h"
#include "Mirvak/detection/NativeChatReader.h"
#include "MirvakCore/archive/library/Archive.h"
#include "bench/MeetingWindowDesktop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Status = ChatCaptureCoordinator::Status;

// A steady browser binding: the lease exists for the epoch and folder, so
// each call renews and publishes it.
void BM_SteadyBind(benchmark::State& state) {
    // In $TMPDIR when set: on a memory file system the figure leaves out
    // the storage's synchronisation of each lease write.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/mirvak-chat-bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root = pattern;
    Meeting meeting("Weekly sync", 100, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.state = SessionState::recording;
    const fs::path folder = Archive(root / "Library").create(meeting);

    DetectionTarget target;
    target.bundleID = "com.google.Chrome";
    target.browserWindowID = 7;
    target.tabActive = true;
    const MeetingEvidence tab("browser:chrome:tab-7", MeetingProvider::meet, "abc-defg-hij", MeetingSignal::joined,
                              "Weekly sync", "meet-dom/2.1.1", "joined", target, Date::now());
    double clock = 500;
    Status last = Status::waiting;
    ChatCaptureCoordinator coordinator(
        DetectionInbox(root / "Bridge"), [&] { return clock; }, [] { return std::vector<CaptureWindowDescriptor>(); },
        [&](Status status) { last = status; }, NativeChatReader::make({}));
    const Uuid epoch = Uuid::random();
    coordinator.bind(folder, epoch, tab, 0x600007).get();
    for (auto _ : state) {
        clock += 0.5;
        coordinator.bind(folder, epoch, tab, 0x600007).get();
    }
    if (last != Status::browser) {
        state.SkipWithError("the lease was not renewed");
    }
    coordinator.stop().get();
    fs::remove_all(root);
}
BENCHMARK(BM_SteadyBind)->Unit(benchmark::kMicrosecond);

// The meeting window with its chat pane of 1,000 rows.
test::MeetingWindowDesktop& chatDesktop() {
    static test::MeetingWindowDesktop desktop("mirvak-chat-bench", {"joined", "chat-pane 1", "rows 1000"});
    return desktop;
}

// One reading pass's accessibility work: the application found, its
// windows listed, the pane searched for and its last rows read, within the
// reader's limits (0.25 s for the search, 0.5 s in all).
void BM_ReaderPassOverAThousandRows(benchmark::State& state) {
    test::MeetingWindowDesktop& desktop = chatDesktop();
    if (!desktop.ready) {
        state.SkipWithError("the meeting window is not on the accessibility bus");
        return;
    }
    NativeChatReader::Options options;
    options.thread = desktop.thread;
    options.desktop = desktop.atspi;
    options.trusted = [] { return true; };
    const auto reader = NativeChatReader::make({}, {}, options);
    std::size_t rows = 0;
    for (auto _ : state) {
        std::promise<std::size_t> read;
        desktop.thread->post([&] {
            const auto found = reader->chatRows(desktop.processID);
            read.set_value(found ? found->size() : 0);
        });
        rows = read.get_future().get();
    }
    state.counters["rowsRead"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReaderPassOverAThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
} // namespace mirvak
