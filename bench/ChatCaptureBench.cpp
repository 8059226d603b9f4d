// The meeting chat: its review panel.
//
//   build/bench/ChatCaptureBench
//
// "ChatPanelFiveThousandMessages": the review's "Chat" section for a
// meeting of 5,000 messages (a three-hour call), its model already loaded;
// each iteration makes the section inside a scroll area as large as the
// review column, shows it, lays it out, builds the rows it shows and paints
// it into a picture (goal: under 100 ms). The rows below the view are not
// built; "builtRows" reports how many were.

#include "Mirvak/detection-views/ChatMessageList.h"
#include "Mirvak/detection-views/ChatMessagesView.h"
#include "Mirvak/detection/ChatReviewModel.h"
#include "OffscreenApplication.h"

#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QScrollArea>

#include <future>

using namespace mirvak;

namespace {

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

} // namespace

BENCHMARK(ChatPanelFiveThousandMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
