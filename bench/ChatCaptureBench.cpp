// Chat capture while a recording runs:
// - a steady `bind` of the chat capture coordinator, as every health
//   message of the capture worker asks for it: one manifest read, the
//   comparison with the lease held and one lease write (target under 2 ms);
// - one pass of the native chat reader's search and row reading over a
//   chat pane of 1,000 rows in the tests' meeting window on the test
//   display, read through the real AT-SPI stack with the reader's own
//   limits (its duration is reported).
// - the review's "Chat" section for a meeting of 5,000 messages (a
//   three-hour call), its model already loaded: each iteration makes the
//   section inside a scroll area as large as the review column, shows it,
//   lays it out, builds the rows it shows and paints it into a picture
//   (goal: under 100 ms). The rows below the view are not built;
//   "builtRows" reports how many were.
// Run on a display with the helper's build beside it:
//   DISPLAY=:N build/bench/ChatCaptureBench
#include "Mirvak/detection-views/ChatMessageList.h"
#include "Mirvak/detection-views/ChatMessagesView.h"
#include "Mirvak/detection/ChatCaptureCoordinator.h"
#include "Mirvak/detection/ChatReviewModel.h"
#include "Mirvak/detection/NativeChatReader.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "OffscreenApplication.h"
#include "bench/MeetingWindowDesktop.h"

#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QScrollArea>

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

std::vector<ChatMessage> fiveThousandMessages(const std::string& meetingID) {
    std::vector<ChatMessage> messages;
    for (int index = 0; index < 5000; ++index) {
        const std::string text = index % 5 == 0 ? "Could you share the numbers for the second quarter again? I "
                                                  "missed them while I was switching rooms, sorry about that."
                                                : "Noted, thanks " + std::to_string(index);
        messages.push_back(*ChatMessage::make(meetingID, index * 2.1, "Speaker " + std::to_string(index % 9), text,
                                              std::to_string(index), MeetingProvider::zoom,
                                              ChatMessageSource::accessibility, index < 20));
    }
    return messages;
}

void ChatPanelFiveThousandMessages(benchmark::State& state) {
    bench::offscreenApplication();
    const ArchiveEntry entry("/nonexistent", Meeting("Chat bench", 100.0, {}, std::nullopt));
    const std::vector<ChatMessage> messages = fiveThousandMessages(entry.id());
    ChatReviewModel model;
    std::future<bool> loaded = model.load(entry, [&messages](const ArchiveEntry&, std::stop_token) {
        std::promise<std::vector<ChatMessage>> answer;
        answer.set_value(messages);
        return answer.get_future();
    });
    while (loaded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }

    std::size_t built = 0;
    for (auto _ : state) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(960, 900);
        auto* view = new ChatMessagesView(Theme{}, model, [](double) {});
        area.setWidget(view);
        area.show();
        while (!view->list()->row(0)) {
            QApplication::processEvents();
        }
        QPixmap picture = area.grab();
        benchmark::DoNotOptimize(picture);
        built = view->list()->builtRows();
    }
    state.counters["builtRows"] = static_cast<double>(built);
}
BENCHMARK(ChatPanelFiveThousandMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace mirvak
