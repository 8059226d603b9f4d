// One live insights refresh near the limits: a 300-row live transcript and
// a full board of 375 items (75 shown, 300 dismissed). Goals: the part on
// the GUI thread (change count, snapshot, copies) under 1 ms; the part in
// the background (window, cues, merge) under 5 ms on a following refresh,
// when the cues judge only the changed rows (the first refresh judges all).
#include "MirvakCore/llm/LiveAssistantTranscriptWindow.h"
#include "MirvakCore/llm/LiveInsightsBoard.h"
#include "MirvakCore/llm/LiveInsightsCues.h"
#include "MirvakCore/llm/LiveInsightsSchedule.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace mirvak;

// Measures one refresh of the live insights board, split into the work on the GUI thread and the
// work in the background. Both start from the same fixtures, a long history and a full board. The
// background path builds a window over the rows, drafts insights from cues and merges the draft
// into a copy of the board. Each pass needs a fresh copy, because merging changes the board and
// later passes would otherwise start from earlier results. Two more benchmarks time the draft and
// the merge alone.
std::vector<LiveTranscriptUpdate> history() {
    std::vector<LiveTranscriptUpdate> rows;
    for (int index = 0; index < 300; ++index) {
        const double start = index * 5.0;
        rows.push_back({"row-" + std::to_string(index), index % 2 == 0 ? "microphone" : "application_audio", start,
                        start + 4,
                        "I'll send the report number " + std::to_string(index) +
                            " by Friday. Then we talk about the launch plan and the budget for next quarter."});
    }
    return rows;
}

LiveInsightsBoard fullBoard() {
    LiveInsightsBoard board;
    const Date now{1'700'000'000};
    // Appends straight to the items without going through merge, so the counts come out as asked:
    // 300 + 5 + 20 + 50 = 375. The prefix keeps dismissed and open follow-ups apart in their text,
    // as both number from 0.
    const auto add = [&](LiveInsightKind kind, int count, LiveInsight::Status status, const std::string& prefix) {
        for (int index = 0; index < count; ++index) {
            LiveInsight item = LiveInsight::make(kind, prefix + " item number " + std::to_string(index),
                                                 std::nullopt, std::string("Me"), {12, 40},
                                                 LiveInsight::Origin::cues, now);
            item.status = status;
            board.items.push_back(std::move(item));
        }
    };
    add(LiveInsightKind::followUp, 300, LiveInsight::Status::dismissed, "Hidden");
    add(LiveInsightKind::question, 5, LiveInsight::Status::open, "Question");
    add(LiveInsightKind::inconsistency, 20, LiveInsight::Status::open, "Inconsistency");
    add(LiveInsightKind::followUp, 50, LiveInsight::Status::open, "Follow-up");
    return board;
}

void GuiThreadPart(benchmark::State& state) {
    const std::vector<LiveTranscriptUpdate> rows = history();
    const LiveInsightsBoard board = fullBoard();
    std::map<std::string, std::string> previous;
    // Leaves out the last row, so 299 texts are known and row-299 is new. Writing index + 1 avoids
    // size() - 1, which would wrap round to a huge number for an empty list.
    for (std::size_t index = 0; index + 1 < rows.size(); ++index) {
        previous[rows[index].id] = rows[index].text;
    }
    for (auto _ : state) {
        const std::int64_t changed = LiveInsightsSchedule::changedBytes(rows, previous);
        // The answer is only kept from being optimised away; the snapshot and copies below run
        // whatever it says, so each pass pays for a full refresh.
        benchmark::DoNotOptimize(LiveInsightsSchedule::shouldRefresh(changed, 30.0, false));
        std::map<std::string, std::string> snapshot;
        for (const LiveTranscriptUpdate& row : rows) {
            snapshot[row.id] = row.text;
        }
        std::vector<LiveTranscriptUpdate> rowsCopy = rows;
        LiveInsightsBoard boardCopy = board;
        benchmark::DoNotOptimize(snapshot);
        benchmark::DoNotOptimize(rowsCopy);
        benchmark::DoNotOptimize(boardCopy);
    }
}
// Reported in microseconds, so the 1 ms goal reads as 1000 here.
BENCHMARK(GuiThreadPart)->Unit(benchmark::kMicrosecond);

void BackgroundPart(benchmark::State& state) {
    const std::vector<LiveTranscriptUpdate> rows = history();
    const LiveInsightsBoard board = fullBoard();
    const Date now{1'700'000'100};
    for (auto _ : state) {
        // Whole scope with the largest 64-bit limit, so that the window is built over the full
        // history.
        const LiveAssistantTranscriptWindow window(rows, LiveAssistantScope::whole(),
                                                   std::numeric_limits<std::int64_t>::max());
        const LiveInsightsDraft draft = LiveInsightsCues::draft(rows);
        LiveInsightsBoard merged = board;
        merged.merge(draft, window.lines, LiveInsight::Origin::cues, now);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BackgroundPart)->Unit(benchmark::kMillisecond);

// The same on a following refresh, as the session runs it: the cues keep
// what they judged before, and the newest row has changed since.
void BackgroundPartNextRefresh(benchmark::State& state) {
    std::vector<LiveTranscriptUpdate> rows = history();
    const LiveInsightsBoard board = fullBoard();
    const Date now{1'700'000'100};
    LiveInsightsCues::Memo memo;
    // Fills the memo before the clock runs; otherwise the first pass would judge all 300 rows.
    LiveInsightsCues::draft(rows, memo);
    int refresh = 0;
    for (auto _ : state) {
        // The counter gives the newest row a new text in each pass. With a fixed text the memo
        // would know it from the second pass on, and no changed row would be left to judge.
        rows.back().text = "We will send the revised plan number " + std::to_string(++refresh) + " by Monday.";
        const LiveAssistantTranscriptWindow window(rows, LiveAssistantScope::whole(),
                                                   std::numeric_limits<std::int64_t>::max());
        const LiveInsightsDraft draft = LiveInsightsCues::draft(rows, memo);
        LiveInsightsBoard merged = board;
        merged.merge(draft, window.lines, LiveInsight::Origin::cues, now);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BackgroundPartNextRefresh)->Unit(benchmark::kMillisecond);

// The two largest shares of the background part, apart.
void CuesOnly(benchmark::State& state) {
    const std::vector<LiveTranscriptUpdate> rows = history();
    for (auto _ : state) {
        // Without a memo, each pass judges all 300 rows, as a first refresh does.
        benchmark::DoNotOptimize(LiveInsightsCues::draft(rows));
    }
}
BENCHMARK(CuesOnly)->Unit(benchmark::kMillisecond);

void MergeOnly(benchmark::State& state) {
    const std::vector<LiveTranscriptUpdate> rows = history();
    const LiveInsightsBoard board = fullBoard();
    const LiveInsightsDraft draft = LiveInsightsCues::draft(rows);
    for (auto _ : state) {
        LiveInsightsBoard merged = board;
        // Takes the rows themselves instead of a window's lines, which keeps the window's cost
        // out. The board copy above is still timed, as in BackgroundPart.
        merged.merge(draft, rows, LiveInsight::Origin::cues, Date{1'700'000'100});
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(MergeOnly)->Unit(benchmark::kMillisecond);

} // namespace
