// GUI-thread work of the live assistant during a long call: one live
// translation tick over a full 300-row history (every row already
// translated, so the tick only decides), and one answer hand-over into a
// 200 KB answer, in the session's document and in its answer view.
// Target: under 1 ms each.
#include "bench/OffscreenApplication.h"
#include "Mirvak/assistant/LiveAssistantAnswerView.h"
#include "Mirvak/assistant/LiveAssistantSession.h"
#include "MirvakCore/llm/LiveAssistantDocument.h"
#include "MirvakCore/llm/LiveTranslationPlanner.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace mirvak {
namespace {

std::vector<LiveTranscriptUpdate> fullHistory() {
    std::vector<LiveTranscriptUpdate> rows;
    for (int index = 0; index < 300; ++index) {
        rows.push_back({"row-" + std::to_string(index), index % 2 ? "application_audio" : "microphone", index * 4.0,
                        index * 4.0 + 3.5, "A sentence of about twelve words that someone said in the meeting."});
    }
    return rows;
}

// The decision part of a tick: candidates from the change map, then the
// planner over the rows' translated texts.
void TranslationTick(benchmark::State& state) {
    const std::vector<LiveTranscriptUpdate> rows = fullHistory();
    std::map<std::string, std::string> translated;
    std::map<std::string, Date> changed;
    for (const LiveTranscriptUpdate& row : rows) {
        translated[row.id] = row.text;
        changed[row.id] = Date{0};
    }
    for (auto _ : state) {
        std::vector<LiveTranslationPlanner::Candidate> candidates;
        candidates.reserve(rows.size());
        for (const LiveTranscriptUpdate& row : rows) {
            candidates.push_back({row, changed[row.id]});
        }
        auto batch = LiveTranslationPlanner::next(candidates, translated, Date{100}, false);
        benchmark::DoNotOptimize(batch);
    }
}
BENCHMARK(TranslationTick)->Unit(benchmark::kMicrosecond);

LiveAssistantExchange bigExchange(std::string id) {
    LiveAssistantExchange exchange;
    exchange.id = std::move(id);
    exchange.answer = std::string(200'000 - 64, 'a');
    return exchange;
}

// The session's part of a hand-over: the streamed text appended to the
// exchange in a document holding many answers.
void AnswerHandOverDocument(benchmark::State& state) {
    LiveAssistantDocument document("M1");
    for (int index = 0; index < 30; ++index) {
        document.upsert(bigExchange("E" + std::to_string(index)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        LiveAssistantExchange updated = document.exchanges.back();
        updated.answer.resize(200'000 - 64);
        state.ResumeTiming();
        updated.answer += "a few more words ";
        document.upsert(std::move(updated));
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(AnswerHandOverDocument)->Unit(benchmark::kMicrosecond);

QApplication& application() { return bench::offscreenApplication(); }

// The view's part: the answer view shows the grown answer again.
void AnswerHandOverView(benchmark::State& state) {
    application();
    LiveAssistantExchange exchange = bigExchange("E");
    for (std::size_t line = 80; line < exchange.answer.size(); line += 81) {
        exchange.answer[line] = '\n';
    }
    LiveAssistantAnswerView view(exchange, true, {});
    view.resize(440, 600);
    for (auto _ : state) {
        exchange.answer += "x";
        view.present(exchange, true);
    }
}
BENCHMARK(AnswerHandOverView)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace mirvak
