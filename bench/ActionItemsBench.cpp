// Action items of a long meeting and of a large library.
//
//   build/bench/ActionItemsBench
//
// Refresh: a generated two-hour meeting with two sources (2,400 utterances,
// about 20,000 words, one sentence in ten an action item). "Cold" removes
// the saved file before each refresh, so every item is new; "Warm" merges
// into the saved document; "StaleCheck" finds it current and writes
// nothing. Overview: 1,000 finished meetings with ten items each. Peak RSS
// is the process's high-water mark after the benchmark.
//
// Regroup: the same 10,000 items in memory, grouped again as the archive's
// Action Items section does on every change: per search keystroke with the
// collator on every field ("Collated") and with the keys folded once per
// load ("Keyed", what the section does), on a filter, focus or sort change,
// and the folding of the keys itself (once per load).
//
// Views (offscreen): "ArchiveSectionFirstPaint" hands the loaded 10,000-item
// overview to the archive's Action Items section and paints it once;
// "ReviewSectionLoad" opens the review's Action items section of the
// generated two-hour meeting, from its request through the real catalog
// service to the applied state.

#include "bench/OffscreenApplication.h"
#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/meeting/ActionItemsArchiveView.h"
#include "Mirvak/meeting/ActionItemsReviewView.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/ActionItemOverview.h"
#include "bench/support/ProcessFigures.h"
#include "bench/support/QuietEnvironment.h"

#include <QApplication>
#include <QPixmap>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace mirvak;

namespace {

// The process id keeps parallel runs apart, and the wipe clears what an earlier process with the
// same id may have left. Within one process the name alone separates the folders: asking for the
// same name again deletes the first folder's contents.
fs::path scratch(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("mirvak-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Filler that states facts and asks for nothing, so that the tasks come from the other list. The
// nine sentences mix English and Portuguese.
const std::vector<std::string> ordinary = {
    "The numbers looked better than we expected.",
    "The main issue was the vendor delay.",
    "That makes sense given the shipping costs.",
    "O resultado ficou acima da meta ontem.",
    "The dashboard shows a dip mid month.",
    "The Lisbon team handled most support tickets.",
    "Customer feedback was mostly positive this time.",
    "O problema maior foi a demora na entrega.",
    "We saw the same pattern last year.",
};

// Promises and requests, most with a deadline. The two escaped bytes are the UTF-8 form of an
// accented e; the space after them ends the hex escape, which would otherwise take in any hex
// digit that followed.
const std::vector<std::string> actions = {
    "I will send the budget report tomorrow.",
    "Can you book the room for next Friday?",
    "Vou mandar o contrato at\xC3\xA9 sexta-feira.",
    "We need to review the hiring plan by the end of the month.",
};

// The start and the time zone are fixed, so that dates worked out from the meeting do not change
// with the day or the machine of the run.
Meeting generatedMeeting() {
    Meeting meeting("Quarterly review", 0,
                    {Source{"application_audio", "Meeting audio", "audio"}, Source{"mic", "Microphone", "microphone"}});
    meeting.startedAt = Date{1'741'791'600};
    meeting.timezone = "Europe/Lisbon";
    meeting.state = SessionState::finalized;
    return meeting;
}

// 1,200 utterances per source over two hours, about seven words each plus
// an action item in every tenth. Returns the number of words.
std::size_t addTranscripts(const fs::path& folder, const Meeting& meeting) {
    // Runs on across both sources instead of starting again. The second source begins at 1200, so
    // its filler starts at sentence 1200 % 9 = 3, while its tasks start again at the first one, as
    // 120 % 4 = 0.
    int counter = 0;
    std::size_t words = 0;
    for (const Source& source : meeting.sources) {
        std::vector<TranscriptUtterance> utterances;
        for (int index = 0; index < 1200; ++index) {
            TranscriptUtterance utterance;
            utterance.id = "u" + std::to_string(index);
            // The microphone lags by 3 s, so the sources take turns every 3 s, and as each
            // utterance lasts 5.5 s, neighbours from the two sources overlap. The last one starts
            // at 1199 * 6 + 3 = 7197 s.
            utterance.start = index * 6.0 + (source.id == "mic" ? 3.0 : 0.0);
            utterance.end = utterance.start + 5.5;
            utterance.text = ordinary[static_cast<std::size_t>(counter) % ordinary.size()];
            // Gives 120 tasks per source. At index 10 of the first source the counter is 10 too,
            // which picks task 1 and appends "Item 10."; the number tells apart the repeats that
            // come round every 40 utterances.
            if (index % 10 == 0) {
                utterance.text += " " + actions[static_cast<std::size_t>(counter / 10) % actions.size()] + " Item " +
                                  std::to_string(index) + ".";
            }
            // The microphone's utterances name no speaker. In the other source four guests take
            // turns, and since tasks sit at multiples of ten, they fall to Guest 0 and Guest 2
            // only.
            if (source.id != "mic") {
                utterance.speaker = "Guest " + std::to_string(index % 4);
            }
            // A word is counted at each step from a space, or from the start of the text, to
            // another character. Punctuation stays with its word, and the bytes of an accented
            // letter do not split it.
            bool inWord = false;
            for (const char c : utterance.text) {
                const bool space = c == ' ';
                words += !space && !inWord ? 1 : 0;
                inWord = !space;
            }
            utterances.push_back(std::move(utterance));
            ++counter;
        }
        TranscriptDocument document("REV-" + source.id, meeting.id(), source.id, "bench", "en", std::move(utterances));
        TranscriptArtifacts::save(document, folder);
    }
    return words;
}

// Shared body of the three refresh benchmarks; the flags choose whether the saved file is deleted
// before each pass and whether a current document may be kept as it is.
void refresh(benchmark::State& state, bool removeFirst, bool onlyIfStale) {
    const fs::path folder = scratch("refresh");
    const Meeting meeting = generatedMeeting();
    const std::size_t words = addTranscripts(folder, meeting);
    // Untimed first refresh, which leaves the saved document that the warm and stale runs start
    // from. Its time lies 8,400 s after the meeting's start, 20 minutes past the two hours, and
    // the timed calls pass the same value.
    ActionItemArtifacts::refresh(folder, meeting, false, Date{1'741'800'000});
    std::size_t items = 0;
    for (auto _ : state) {
        if (removeFirst) {
            // The deletion stays off the clock, so a cold pass differs from a warm one only in
            // what the refresh finds on disk.
            state.PauseTiming();
            fs::remove(folder / "action-items.json");
            state.ResumeTiming();
        }
        items = ActionItemArtifacts::refresh(folder, meeting, onlyIfStale, Date{1'741'800'000}).items.size();
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["words"] = static_cast<double>(words);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
    fs::remove_all(folder);
}

void BM_RefreshCold(benchmark::State& state) {
    refresh(state, true, false);
}

void BM_RefreshWarm(benchmark::State& state) {
    refresh(state, false, false);
}

// The transcripts and the document do not change between passes, so every timed pass is the check
// alone.
void BM_RefreshStaleCheck(benchmark::State& state) {
    refresh(state, false, true);
}

// The 1,000 folders are written once, before the loop; each timed pass then loads them all from
// disk again.
void BM_OverviewLoad(benchmark::State& state) {
    const fs::path root = scratch("overview");
    std::vector<ActionItemOverview::Input> inputs;
    for (int meetingIndex = 0; meetingIndex < 1000; ++meetingIndex) {
        Meeting meeting = generatedMeeting();
        meeting.startedAt = Date{1'700'000'000.0 + meetingIndex * 86'400.0};
        const fs::path folder = root / std::to_string(meetingIndex);
        fs::create_directories(folder);
        std::vector<ActionItem> items;
        for (int index = 0; index < 10; ++index) {
            ActionItem item;
            // The ids run from m-0 to m-9 in every meeting, so an item is identified by its
            // meeting and its id together.
            item.id = "m-" + std::to_string(index);
            item.origin = ActionItem::Origin::manual;
            item.text = actions[static_cast<std::size_t>(index) % actions.size()];
            item.owner = "You";
            item.offset = index * 60.0;
            item.isUserEdited = true;
            item.createdAt = Date{1'741'800'000};
            items.push_back(std::move(item));
        }
        ActionItemArtifacts::save(ActionItemsDocument(meeting.id(), 1, std::nullopt, {}, std::move(items)), folder);
        inputs.push_back({folder, meeting});
    }
    std::size_t groups = 0;
    for (auto _ : state) {
        groups = ActionItemOverview::load(inputs).groups.size();
    }
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
    fs::remove_all(root);
}

// Builds the 10,000 items without touching the disk, with a fixed mix. Of the ten items in each
// meeting, four belong to "You", three are done, five have a due date and two have notes, which
// leaves 7,000 open items in all.
ActionItemOverview memoryOverview() {
    ActionItemOverview overview;
    for (int meetingIndex = 0; meetingIndex < 1000; ++meetingIndex) {
        ActionItemMeetingGroup group;
        group.meetingID = "meeting-" + std::to_string(meetingIndex);
        group.title = "Weekly sync " + std::to_string(meetingIndex);
        group.startedAt = Date{1'700'000'000.0 + meetingIndex * 86'400.0};
        for (int index = 0; index < 10; ++index) {
            ActionItem item;
            item.id = "m-" + std::to_string(index);
            // Adding the meeting's index shifts the sentences from one meeting to the next. The
            // budget sentence therefore falls on 2,500 items, 1,750 of them open; without the
            // shift it would sit on items 0, 4 and 8 alone, which are all done.
            item.text = actions[static_cast<std::size_t>(index + meetingIndex) % actions.size()];
            item.owner = index % 3 == 0 ? "You" : "Dana";
            item.isDone = index % 4 == 0;
            if (index % 2 == 0) {
                // Counted from the same moment that the regrouping benchmarks pass as the current
                // time: item 0 is due exactly then and item 8 eight days later, so none is due in
                // the past.
                item.dueDate = Date{1'741'800'000.0 + index * 86'400.0};
            }
            if (index % 5 == 0) {
                item.notes = "Ask finance for the Q3 numbers before the review.";
            }
            item.createdAt = Date{1'741'800'000};
            group.items.push_back(std::move(item));
        }
        overview.groups.push_back(std::move(group));
    }
    return overview;
}

// A search typed one letter at a time, each state grouped again.
const std::vector<std::string> keystrokes = {"b", "bu", "bud", "budg", "budge", "budget", "budget r", "budget re"};

// Passes no keys, unlike its keyed twin, with the other arguments the same, so the two times can
// be compared directly.
void BM_RegroupSearchKeystrokeCollated(benchmark::State& state) {
    const ActionItemOverview overview = memoryOverview();
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    std::size_t index = 0;
    // The index carries on from pass to pass and wraps after eight, so the reported time is a mean
    // over short and long search texts. Each of them occurs in the budget sentence.
    for (auto _ : state) {
        benchmark::DoNotOptimize(overview.groupsMatching(ActionItemFilter::open, ActionItemFocus::everything,
                                                         keystrokes[index++ % keystrokes.size()],
                                                         ActionItemSort::timeline, Date{1'741'800'000}, calendar));
    }
}

void BM_RegroupSearchKeystrokeKeyed(benchmark::State& state) {
    const ActionItemOverview overview = memoryOverview();
    // Taken once, before the clock starts, because the section does this per load and not per
    // keystroke. The keys describe this overview as it is now, and nothing changes it afterwards.
    const ActionItemOverview::SearchKeys keys = overview.searchKeys();
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    std::size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(overview.groupsMatching(
            ActionItemFilter::open, ActionItemFocus::everything, keystrokes[index++ % keystrokes.size()],
            ActionItemSort::timeline, Date{1'741'800'000}, calendar, keys));
    }
}

void BM_RegroupFilterFocusSort(benchmark::State& state) {
    const ActionItemOverview overview = memoryOverview();
    const ActionItemOverview::SearchKeys keys = overview.searchKeys();
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    std::size_t index = 0;
    for (auto _ : state) {
        // The three lists advance together, so a pass tries one combination and the run does not
        // cover their full product. Each list wraps at its own length.
        const auto filter = allActionItemFilters[index % allActionItemFilters.size()];
        const auto focus = allActionItemFocuses[index % allActionItemFocuses.size()];
        const auto sort = allActionItemSorts[index % allActionItemSorts.size()];
        ++index;
        benchmark::DoNotOptimize(
            overview.groupsMatching(filter, focus, "", sort, Date{1'741'800'000}, calendar, keys));
    }
}

// Measures the cost that the keyed benchmarks leave out by taking their keys before the loop.
void BM_SearchKeysPerLoad(benchmark::State& state) {
    const ActionItemOverview overview = memoryOverview();
    for (auto _ : state) {
        benchmark::DoNotOptimize(overview.searchKeys());
    }
}

QApplication& application() { return bench::offscreenApplication(true); }

void BM_ArchiveSectionFirstPaint(benchmark::State& state) {
    application();
    const fs::path folder = scratch("first-paint");
    fs::create_directories(folder / "Library");
    RecorderEnvironment environment = bench::quietEnvironment(folder);
    RecorderStore store(Archive(folder / "Library"), environment);
    const ActionItemOverview overview = memoryOverview();
    ActionItemsOverviewModel::Service service;
    // Stands in for the catalog: it ignores the entries and the stop token and returns a future
    // that is already fulfilled, so no disk read enters the measurement. The overview is captured
    // by reference and has to outlive the views below.
    service.overview = [&overview](std::vector<ArchiveEntry>, std::stop_token) {
        std::promise<ActionItemOverview> ready;
        ready.set_value(overview);
        return ready.get_future();
    };
    for (auto _ : state) {
        state.PauseTiming();
        ActionItemsArchiveView::Options options;
        options.service = service;
        // The filter that shows all 10,000 items.
        environment.defaults->setString(ActionItemsArchiveView::filterKey, "all");
        ActionItemsArchiveView view(store, options);
        view.resize(1000, 800);
        view.show();
        // The load that the view starts by itself is waited for off the clock, so that it cannot
        // mix with the one measured next.
        while (!view.model().hasLoaded()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        // The empty list of entries does no harm, as the service above answers with the whole
        // overview whatever it is given.
        view.model().load({}, service);
        state.ResumeTiming();
        // From the loaded overview to the first picture of the list.
        while (view.model().isLoading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        // Renders the widget into a pixmap at once, without waiting for a paint event or a screen.
        benchmark::DoNotOptimize(view.grab());
        // Reading the rows for the counter is kept out of the time. The clock has to run again
        // before the pass ends, since the next pass begins by pausing it.
        state.PauseTiming();
        state.counters["rows"] = static_cast<double>(view.rows().size());
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}

void BM_ReviewSectionLoad(benchmark::State& state) {
    application();
    const fs::path folder = scratch("review-section");
    const fs::path library = folder / "Library";
    fs::create_directories(library);
    const fs::path meetingFolder = Archive(library).create(generatedMeeting());
    // Read back from disk, so that the transcripts and items made next belong to the meeting as
    // the archive saved it.
    const Meeting meeting = Archive::read(meetingFolder);
    addTranscripts(meetingFolder, meeting);
    // The items must be saved before the loops start, because both variants only load them.
    ActionItemArtifacts::refresh(meetingFolder, meeting, false, Date{1'741'800'000});
    CatalogService catalog{Archive(library)};
    const auto service = ActionItemsReviewModel::Service::of(catalog);
    const auto context = std::make_shared<ActionItemRowContext>();
    std::size_t items = 0;
    if (state.range(0) == 0) {
        // The catalog service's read alone, for comparison.
        for (auto _ : state) {
            // get() blocks this thread and serves no events, which keeps views and models out of
            // this figure.
            items = catalog.actionItems(ArchiveEntry(meetingFolder, meeting)).get().document->visibleItems().size();
        }
        state.counters["items"] = static_cast<double>(items);
        // A benchmark state can be looped over only once, so this branch cleans up and returns
        // instead of going on to the second loop.
        fs::remove_all(folder);
        return;
    }
    for (auto _ : state) {
        ActionItemsReviewView view(ArchiveEntry(meetingFolder, meeting), service, "1:REV", {}, context);
        // Both conditions are needed: the line after the loop dereferences the state, so it has to
        // be there as well as settled. The answer reaches the model while events are served.
        while (!view.model().state() || view.model().isLoading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        items = view.model().state()->document->visibleItems().size();
    }
    state.counters["items"] = static_cast<double>(items);
    fs::remove_all(folder);
}

} // namespace

// Without UseRealTime the number of passes is settled by this thread's CPU time; wall time is
// still reported beside it.
BENCHMARK(BM_ArchiveSectionFirstPaint)->Unit(benchmark::kMillisecond);
// Argument 0: the service's read alone; 1: request to applied state.
BENCHMARK(BM_ReviewSectionLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The gap between this time and the next one is what ready-made keys save per keystroke; set it
// against the cost of making them, measured further down.
BENCHMARK(BM_RegroupSearchKeystrokeCollated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegroupSearchKeystrokeKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegroupFilterFocusSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeysPerLoad)->Unit(benchmark::kMillisecond);
// Benchmarks run in the order they are registered, and peak memory never falls within a process.
// The figures from here on therefore include the 10,000-item runs above, unless a filter runs one
// benchmark alone.
BENCHMARK(BM_RefreshCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshStaleCheck)->Unit(benchmark::kMillisecond);
// The library may call the function several times while it settles the number of passes, and each
// call writes and deletes the 1,000 folders again. The run thus lasts longer than the reported
// time suggests.
BENCHMARK(BM_OverviewLoad)->Unit(benchmark::kMillisecond);
