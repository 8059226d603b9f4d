// The review's chapters section from a load's result to its painted rows.
//
//   build/bench/ChaptersPanelBench
//
// "ResultToPaintedRows": twelve chapters with titles and two-line excerpts
// answered at once by a scripted service; each iteration hands the section
// another transcript revision, serves the event loop until the result has
// been applied, lays the section out at 640 points and paints it into a
// picture (goal: under 16 ms). The segmentation itself is ChaptersBench's.
// "TrackerTick" is one half-second sample of the playing chapter's
// tracker over the same twelve chapters.

#include "Mirvak/meeting/ChapterPlaybackTracker.h"
#include "Mirvak/meeting/MeetingChaptersView.h"
#include "OffscreenApplication.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <QPixmap>

#include <filesystem>
#include <future>

using namespace mirvak;

namespace {

std::vector<MeetingChapter> twelveChapters() {
    std::vector<MeetingChapter> chapters;
    for (int i = 0; i < 12; ++i) {
        const double start = i * 600.0;
        chapters.push_back(MeetingChapter::make(
            start, start + 600, {"budget", "invoices"}, "Budget invoices forecast spending " + std::to_string(i),
            i % 3 == 0 ? std::optional<std::string>("Renamed topic " + std::to_string(i)) : std::nullopt,
            "The budget is tight because the invoices from the vendors arrived late, and the forecast needs a "
            "reserve for the spending we did not plan for this quarter."));
    }
    return chapters;
}

class StillPlayer : public ChapterPlaybackTracker::Player {
public:
    bool isReadyToPlay() const override { return true; }
    std::optional<double> currentTime() const override { return time; }
    double time = 0;
};

void ResultToPaintedRows(benchmark::State& state) {
    bench::offscreenApplication();
    const std::vector<MeetingChapter> chapters = twelveChapters();
    MeetingChaptersView::Service service;
    service.chapters = [&chapters](const ArchiveEntry&, std::vector<TranscriptDocument>, std::stop_token) {
        std::promise<MeetingChapterSnapshot> answer;
        answer.set_value(MeetingChapterSnapshot{chapters, std::nullopt});
        return answer.get_future();
    };
    Meeting meeting("Bench", 0, {Source{"mic", "Microphone", "microphone"}}, std::string("mic"));
    meeting.state = SessionState::finalized;
    const ArchiveEntry entry(std::filesystem::path("/nonexistent/bench"), meeting);
    StillPlayer player;
    int revision = 0;
    auto transcripts = [&] {
        return std::vector<TranscriptDocument>{
            TranscriptDocument("R" + std::to_string(++revision), meeting.id(), "mic", "model", "en", {})};
    };
    MeetingChaptersView view(Theme{}, entry, service, transcripts(), player, true, {});
    view.resize(640, 900);
    view.show();
    while (view.isLoading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    for (auto _ : state) {
        view.setInputs(entry, transcripts(), true);
        while (view.isLoading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        // The rows of the old result go with the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QPixmap picture = view.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.counters["chapters"] = double(view.snapshot().chapters.size());
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(ResultToPaintedRows)->Unit(benchmark::kMillisecond);

void TrackerTick(benchmark::State& state) {
    bench::offscreenApplication();
    StillPlayer player;
    ChapterPlaybackTracker tracker;
    tracker.update(player, twelveChapters(), true);
    double time = 0;
    for (auto _ : state) {
        time = time >= 7200 ? 0 : time + 0.5;
        player.time = time;
        tracker.refreshCurrentChapter();
        benchmark::DoNotOptimize(tracker.currentChapterID());
    }
}
BENCHMARK(TrackerTick);

} // namespace
