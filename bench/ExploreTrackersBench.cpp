// The Trackers page over the generated library (MIRVAK_EXPLORE_MEETINGS
// meetings, 10,000 unless set; keep it between runs with
// MIRVAK_BENCH_FOLDER), offscreen:
// - 24 trackers of 3 to 12 words: the GUI thread's time from a change of
//   the trackers until their reports are applied and the sidebar and the
//   overview repainted (goal: under 30 ms). The reports themselves are
//   worked out once beforehand by the real Explore service (that cost is
//   the Explore model's benchmark) and handed back at once here.
// - One "Also heard" run for 12 words: the run through the Explore service,
//   off the GUI thread (goal: under 1 s), the first over a snapshot (which
//   gathers the library's words) and a later one, and through the sheet,
//   with the GUI thread's share (starting the run, and the longest
//   event-loop turn until its proposals are shown; goal: under 5 ms).
// - Opening a tracker's detail with 500 mentioning meetings, 25 of them
//   shown (goal: under 50 ms).
#include "Mirvak/explore-views/ExploreTrackerDetail.h"
#include "Mirvak/explore-views/ExploreTrackerEditor.h"
#include "Mirvak/explore-views/ExploreTrackerEditorRules.h"
#include "Mirvak/explore-views/ExploreTrackersView.h"
#include "Mirvak/explore/ExploreClipPlayer.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreService.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "bench/OffscreenApplication.h"
#include "bench/support/ExploreLibrary.h"
#include "bench/support/ScratchFolder.h"
#include "bench/support/QuietEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mirvak;
namespace fs = std::filesystem;

QApplication& application() { return bench::offscreenApplication(true); }

// A week after the newest meeting of the library.
Date benchNow() {
    return Date{bench::exploreCorpus().meetings().front()->startedAt.secondsSince1970 + 7 * 86'400};
}

const std::shared_ptr<const ExploreSnapshot>& librarySnapshot() {
    static const std::shared_ptr<const ExploreSnapshot> built = [] {
        auto snapshot = std::make_shared<ExploreSnapshot>();
        snapshot->corpus = bench::exploreCorpus();
        snapshot->builtAt = benchNow();
        return std::shared_ptr<const ExploreSnapshot>(std::move(snapshot));
    }();
    return built;
}

// Every meeting of the generated library repeats the same lines, so a
// word of them is said some twenty times in each meeting. A third of the
// trackers hold one such word beside words the library never says, the
// rest only the latter, as a user's trackers of rare names would.
const std::vector<std::string>& saidWords() {
    static const std::vector<std::string> words = {"budget", "launch", "pricing", "orçamento", "lançamento", "preços"};
    return words;
}
const std::vector<std::string>& rareWords() {
    static const std::vector<std::string> words = {"hiring", "roadmap", "release", "design", "contract", "invoice",
                                                   "vendor", "audit", "legal", "hardware", "travel", "offsite",
                                                   "payroll", "tender", "warranty"};
    return words;
}

// 24 trackers of 3 to 12 words each.
std::vector<ExploreTracker> trackers() {
    std::vector<ExploreTracker> result;
    for (int i = 0; i < 24; ++i) {
        std::vector<std::string> terms;
        const int count = 3 + i % 10;
        if (i % 3 == 0) {
            terms.push_back(saidWords()[static_cast<std::size_t>(i / 3) % saidWords().size()]);
        }
        for (int k = 0; static_cast<int>(terms.size()) < count; ++k) {
            terms.push_back(rareWords()[static_cast<std::size_t>(i + k) % rareWords().size()] +
                            (k >= static_cast<int>(rareWords().size()) ? std::to_string(k) : std::string()));
        }
        result.emplace_back("tracker-" + std::to_string(i), "Tracker " + std::to_string(i), terms, i,
                            Date{benchNow().secondsSince1970 - 90 * 86'400}, std::nullopt, std::nullopt);
    }
    return result;
}

// The reports of `trackers()` as the real service works them out.
const std::vector<ExploreTrackerReport>& computedReports() {
    static const std::vector<ExploreTrackerReport> reports = [] {
        ExploreService service;
        return service.reports(trackers(), librarySnapshot(), benchNow(), bench::exploreCalendar(), {}).get();
    }();
    return reports;
}

// The Explore service with the library's snapshot built and the trackers'
// reports worked out already; its proposals are the real ones.
class ReadyTrackersService : public ExploreService {
public:
    std::future<std::shared_ptr<const ExploreSnapshot>> build(Listing, Names, Date, ZonedCalendar,
                                                              std::stop_token) override {
        std::promise<std::shared_ptr<const ExploreSnapshot>> promise;
        promise.set_value(librarySnapshot());
        return promise.get_future();
    }
    std::future<std::vector<ExploreTrackerReport>> reports(std::vector<ExploreTracker> asked,
                                                           std::shared_ptr<const ExploreSnapshot>, Date, ZonedCalendar,
                                                           std::stop_token) override {
        // Copied off the GUI thread, where the real service works them out.
        return std::async(std::launch::async, [asked = std::move(asked)] {
            std::vector<ExploreTrackerReport> result = computedReports();
            for (std::size_t i = 0; i < result.size() && i < asked.size(); ++i) {
                result[i].tracker = asked[i];
            }
            result.resize(std::min(result.size(), asked.size()));
            return result;
        });
    }
};

// A recorder over an empty library whose Explore model holds the
// generated library's snapshot.
struct TrackersHost {
    bench::ScratchFolder folder{"explore-trackers-bench"};
    std::unique_ptr<RecorderStore> store;

    TrackersHost() {
        fs::create_directories(folder.path() / "Library");
        RecorderEnvironment environment = bench::quietEnvironment(folder.path());
        auto service = std::make_shared<ReadyTrackersService>();
        environment.makeExplore = [defaults = environment.defaults, service](const std::filesystem::path&) {
            return std::make_shared<ExploreModel>(defaults, ExploreClipPlayer::Services::standard(), service,
                                                  [] { return benchNow(); });
        };
        store = std::make_unique<RecorderStore>(Archive(folder.path() / "Library"), environment);
        store->explore().load(store->sharedEntries(), "trackers-bench");
        bench::serveUntil([&] { return store->explore().snapshot() != nullptr; });
    }
};

void medians(benchmark::State& state, std::vector<double> times, const char* name) {
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters[std::string(name) + "_median_ms"] = times[times.size() / 2];
    state.counters[std::string(name) + "_max_ms"] = times.back();
}

// The CPU time of the calling thread.
double guiThreadMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Per iteration: the change of the trackers (the page redraws with the
// reports it has and asks for new ones), the landing of the new reports
// (applied, the sidebar and the overview rebuilt) and the repaint, each as
// the GUI thread's CPU time.
void BM_TrackersApply24ReportsAndRepaint(benchmark::State& state) {
    application();
    computedReports();
    TrackersHost host;
    host.store->explore().user().update([](ExploreUserState& user) { user.trackers = trackers(); });
    ExploreTrackersView view(Theme{}, *host.store, librarySnapshot());
    view.setSchedule([](std::function<void()>) {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1280, 800);
    view.show();
    bench::serveUntil([&] { return view.reports().size() == 24; });
    std::int64_t colour = 0;
    std::vector<double> changes;
    std::vector<double> landings;
    std::vector<double> paints;
    for (auto _ : state) {
        // A change of one tracker's colour computes the reports again.
        colour = colour == 0 ? 1 : 0;
        double start = guiThreadMs();
        host.store->explore().user().update([&](ExploreUserState& user) { user.trackers[0].colorIndex = colour; });
        // The window's loop deletes what the change let go of once the
        // change's event is done; this loop never runs at that level, so
        // the widgets it let go of would pile up and slow every later step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        changes.push_back(guiThreadMs() - start);
        // The event loop sleeps while the reports are copied elsewhere: the
        // GUI thread's own time is its CPU time.
        start = guiThreadMs();
        bench::serveUntil([&] { return view.reports().size() == 24 && view.reports()[0].tracker.colorIndex == colour; });
        landings.push_back(guiThreadMs() - start);
        start = guiThreadMs();
        benchmark::DoNotOptimize(view.grab());
        paints.push_back(guiThreadMs() - start);
    }
    medians(state, changes, "change");
    medians(state, landings, "apply");
    medians(state, paints, "paint");
    std::int64_t mentions = 0;
    for (const auto& report : view.reports()) {
        mentions += report.mentionCount();
    }
    state.counters["meetings"] = static_cast<double>(librarySnapshot()->corpus.meetings().size());
    state.counters["mentions"] = static_cast<double>(mentions);
}
BENCHMARK(BM_TrackersApply24ReportsAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

std::vector<std::string> twelveWords() {
    return {"customer", "price", "launch", "review", "budget", "team",
            "cliente", "preço", "revisão", "plan", "security", "region"};
}

// Argument 1: the first run over a snapshot, which gathers the library's
// words first; 0: a later run, over the words kept.
void BM_TrackerSuggestionRunOf12WordsOffTheGuiThread(benchmark::State& state) {
    application();
    const bool first = state.range(0) == 1;
    auto service = std::make_unique<ExploreService>();
    const auto snapshot = librarySnapshot();
    if (!first) {
        service->suggestions("warm", snapshot, {}).get();
    }
    std::size_t found = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            service = std::make_unique<ExploreService>();
            state.ResumeTiming();
        }
        const auto proposals = ExploreTrackerEditorRules::suggestions(
            twelveWords(), [&](const std::string& word, const std::vector<std::string>& excluding) {
                return service->suggestions(word, snapshot, excluding).get();
            });
        found = proposals ? proposals->size() : 0;
    }
    state.counters["proposals"] = static_cast<double>(found);
}
BENCHMARK(BM_TrackerSuggestionRunOf12WordsOffTheGuiThread)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The same run started from the sheet: the time until its proposals are
// shown, and the GUI thread's share of it.
void BM_TrackerSuggestionRunOf12WordsThroughTheSheet(benchmark::State& state) {
    application();
    TrackersHost host;
    std::vector<double> starts;
    std::vector<double> turns;
    std::string draft;
    for (const std::string& word : twelveWords()) {
        draft += (draft.empty() ? "" : ", ") + word;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<ExploreTrackerEditor>(
            Theme{}, *host.store, ExploreTracker("new", "", {}, 0, benchNow(), std::nullopt, std::nullopt), true,
            ExploreTrackerEditor::Save{}, ExploreTrackerEditor::Notifications{});
        editor->setAttribute(Qt::WA_DontShowOnScreen);
        editor->show();
        QCoreApplication::processEvents();
        editor->setDraft(draft);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        editor->submitDraft();
        starts.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        double longest = 0;
        while (editor->suggestions().empty()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
        turns.push_back(longest);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    medians(state, starts, "start");
    medians(state, turns, "longest_turn");
}
BENCHMARK(BM_TrackerSuggestionRunOf12WordsThroughTheSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A report with 500 mentioning meetings of the library, three mentions
// each, newest first.
ExploreTrackerReport reportOf500Meetings() {
    ExploreTrackerReport report;
    report.tracker = ExploreTracker("wide", "Pricing", {"pricing", "preços"}, 3,
                                    Date{benchNow().secondsSince1970 - 400 * 86'400},
                                    Date{benchNow().secondsSince1970 - 30 * 86'400}, std::nullopt);
    const auto& meetings = bench::exploreCorpus().meetings();
    const char* speakers[] = {"Ana", "Maria Silva", "Me", "Bo", "Cy", "Di", "Ed"};
    for (std::size_t i = 0; i < 500 && i < meetings.size(); ++i) {
        // A copy of the library's meeting whose first three utterances say
        // the word, each by its own speaker.
        auto meeting = std::make_shared<ExploreMeeting>(*meetings[i]);
        meeting->utterances.resize(std::max<std::size_t>(meeting->utterances.size(), 3));
        std::vector<std::uint32_t> mentioned;
        for (std::uint32_t m = 0; m < 3; ++m) {
            ExploreUtterance& utterance = meeting->utterances[m];
            utterance.sourceID = "microphone";
            utterance.start = 30.0 * (m + 1);
            utterance.end = utterance.start + 4;
            utterance.text = "Who is going to send the revised pricing proposal?";
            utterance.speaker = speakers[(i + m) % std::size(speakers)];
            mentioned.push_back(m);
        }
        auto hits = ExploreTrackerReport::MeetingHits::of(std::move(meeting), std::move(mentioned));
        report.meetings.push_back(std::move(hits));
    }
    report.weekly.assign(12, 0);
    report.weekly.back() = 40;
    report.byTerm = {{"pricing", 1200}, {"preços", 300}};
    report.relatedTerms = {"proposal", "revised", "send"};
    return report;
}

void BM_TrackerDetailOf500Meetings(benchmark::State& state) {
    application();
    TrackersHost host;
    const ExploreTrackerReport report = reportOf500Meetings();
    QWidget& window = bench::hostWindow();
    std::vector<double> times;
    std::size_t links = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto* detail = new ExploreTrackerDetail(
            Theme{}, *host.store, report, benchNow(), [] {}, &window);
        detail->resize(900, 900);
        detail->show();
        benchmark::DoNotOptimize(detail->grab());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        links = detail->links().size();
        delete detail;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    medians(state, times, "open");
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_TrackerDetailOf500Meetings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
