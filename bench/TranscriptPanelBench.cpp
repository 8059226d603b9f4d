// The transcript passage list, offscreen, on revisions of 30,000 words
// (3,000 passages) and of 20,000 passages. Goals: first rows painted
// < 100 ms after the revision arrives; a relayout of 20,000 passages after
// a width change without a GUI-thread stall over 16 ms (it runs in
// batches: `longest_stall_ms` is the longest turn of the event loop while
// it runs); a spoken-word tick (one row repainted) < 2 ms.
//
// The whole panel on revisions of 30,000 words: opening it until its first
// rows are painted with their reading layout < 300 ms; picking another
// revision until its rows and its follow highlight are back < 150 ms; in
// both, no turn of the event loop over 16 ms (`longest_stall_ms`): the
// layout and the index are built off the GUI thread.
#include "bench/OffscreenApplication.h"
#include "Mirvak/catalog/PlaybackTimeline.h"
#include "Mirvak/review/transcript/TranscriptFindModel.h"
#include "Mirvak/review/transcript/TranscriptFollowModel.h"
#include "Mirvak/review/transcript/TranscriptPanel.h"
#include "Mirvak/review/transcript/TranscriptPassageList.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace mirvak;

// Times the passage list and the whole panel by driving them directly: revision() makes a
// repeatable document, an inputs struct carries it to the widget, and the result is painted into a
// QImage. No event loop runs by itself, so a bench that waits for queued or background work serves
// events through serveUntil() until the widget or model shows the awaited state. Setup comes
// before the measured loop, except where making the widget is itself measured. Each bench calls
// application() first, since Qt widgets need an existing QApplication.
QApplication& application() { return bench::offscreenApplication(true); }

// A player that is always ready and playing at a time the bench sets.
class BenchPlayer : public MediaPlayer {
public:
    // The status follows the item within the same call, so there is no loading stage to wait for.
    // A null item leaves the player at `none`.
    void replaceCurrentItem(Item item) override {
        setItem(item);
        setItemStatus(item ? ItemStatus::readyToPlay : ItemStatus::none);
    }
    // Time stands still until a bench writes `time`; the constant rate of 1 does not advance it.
    double currentTime() const override { return time; }
    double rate() const override { return 1; }
    void setRate(double) override {}
    // Neither moves `time` nor calls the completion, so nothing measured here may depend on a seek
    // finishing.
    void seek(double, SeekCompletion) override {}
    void cancelPendingSeeks() override {}
    double time = 0;
};

// Passage i runs from 4i to 4i + 3.5 seconds, leaving half a second of silence before the next:
// passage 40 covers 160 to 163.5. Benches that need a playing passage add 0.5 to its start to land
// inside it.
TranscriptDocument revision(std::size_t passages, std::size_t wordsEach) {
    static const std::vector<std::string> words = {"budget", "quarter", "café", "team", "ship", "release",
                                                   "we", "the", "and", "plan", "risk", "numbers",
                                                   "think", "should", "next", "week", "design", "customer"};
    // The fixed seed gives the same words on every run, so row heights and timings stay
    // comparable.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::vector<TranscriptUtterance> utterances(passages);
    for (std::size_t i = 0; i < passages; ++i) {
        TranscriptUtterance& utterance = utterances[i];
        utterance.id = "u" + std::to_string(i);
        utterance.start = static_cast<double>(i) * 4;
        utterance.end = utterance.start + 3.5;
        // Integer division groups passages by three: 0 to 2 are Grace Hopper, 3 to 5 Ada Lovelace,
        // then Grace Hopper again.
        utterance.speaker = (i / 3) % 2 ? "Ada Lovelace" : "Grace Hopper";
        for (std::size_t w = 0; w < wordsEach; ++w) {
            utterance.text += (w ? " " : "") + words[pick(random)];
        }
    }
    return TranscriptDocument("rev", "meeting", "app", "model", "en", utterances);
}

// The reading layout is computed here, on the calling thread. The list benches call this before
// their measured loop, so their figures leave that work out; the panel benches pass no layout and
// wait for the panel's own.
TranscriptPassageListInputs inputsOf(const TranscriptDocument& document) {
    TranscriptPassageListInputs inputs;
    inputs.transcripts = {document};
    inputs.displayedDocument = document;
    inputs.selectedTranscriptID = document.id;
    inputs.reading = TranscriptReadingLayout(document, TranscriptReadingLayout::defaultTimestampInterval);
    return inputs;
}

// Serves the event loop until `done`, returning the longest turn in ms.
double serveUntil(const std::function<bool()>& done) {
    // `done` is tested before each turn, so a condition that already holds returns 0 without
    // serving an event. There is no time limit here: a caller whose condition may never hold must
    // put one into it.
    double longest = 0;
    QElapsedTimer turn;
    while (!done()) {
        turn.start();
        // The 5 ms limit is checked between events and cannot interrupt a handler. One that takes
        // 20 ms therefore shows up as a turn of at least 20 ms, while a run of short events is cut
        // into turns of about 5 ms.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    }
    return longest;
}

void BM_FirstRowsPainted(benchmark::State& state) {
    application();
    // The arguments are passages and words per passage: {3'000, 10} gives 30,000 words, {20'000,
    // 6} gives 120,000.
    const TranscriptDocument document = revision(static_cast<std::size_t>(state.range(0)),
                                                 static_cast<std::size_t>(state.range(1)));
    const TranscriptPassageListInputs inputs = inputsOf(document);
    for (auto _ : state) {
        // Models and list are new in each iteration, so no rows laid out earlier are reused. The
        // models come before the list because it holds pointers to them and must be destroyed
        // first.
        TranscriptFindModel find;
        TranscriptFollowModel follow;
        TranscriptPassageList list(&find, &follow);
        list.resize(420, 900);
        list.setInputs(inputs);
        QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
        // No events are served between setInputs() and this call, so the picture holds what the
        // list lays out synchronously.
        list.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_RelayoutAfterWidthChange(benchmark::State& state) {
    application();
    const TranscriptDocument document = revision(20'000, 6);
    TranscriptFindModel find;
    TranscriptFollowModel follow;
    TranscriptPassageList list(&find, &follow);
    list.resize(420, 900);
    list.show();
    list.setInputs(inputsOf(document));
    // A maximum above 0 means the rows have outgrown the viewport. The stall during this first
    // layout is dropped, not counted.
    serveUntil([&] { return list.verticalScrollBar()->maximum() > 0; });
    double longest = 0;
    int width = 420;
    for (auto _ : state) {
        // Starting from 420, the first iteration goes to 360 and the next back to 420, so every
        // resize is a real width change.
        width = width == 420 ? 360 : 420;
        list.resize(width, 900);
        // Read after the resize, so the wait below ends on a later change of the total height, or
        // after 20 seconds if it never changes.
        const int before = list.verticalScrollBar()->maximum();
        QElapsedTimer settle;
        settle.start();
        longest = std::max(longest, serveUntil([&] {
                               return list.verticalScrollBar()->maximum() != before || settle.elapsed() > 20'000;
                           }));
        // The batches go on until the last row: serve them all.
        longest = std::max(longest, serveUntil([&] { return settle.elapsed() > 1'500; }));
    }
    state.counters["longest_stall_ms"] = longest;
}

void BM_SpokenWordTick(benchmark::State& state) {
    application();
    const TranscriptDocument document = revision(3'000, 10);
    TranscriptFindModel find;
    TranscriptFollowModel follow;
    BenchPlayer player;
    player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
    // Passage 2 starts at 8 seconds, so playback stands at 8.5, inside its 8 to 11.5 range.
    player.time = document.utterances[2].start + 0.5;
    follow.setActive(true);
    follow.setPlayer(&player);
    follow.setSources({{"app", "Meeting audio", "audio"}});
    follow.setPlaybackAvailable(true);
    follow.load(&document);
    // The index has to exist before refresh() can find the passage at the player's time; the row
    // looked up below comes from that selection.
    serveUntil([&] { return follow.hasIndex(); });
    follow.refresh();
    TranscriptPassageList list(&find, &follow);
    list.resize(420, 900);
    list.setInputs(inputsOf(document));
    list.setPlaybackClock([&] { return player.time; });
    list.show();
    serveUntil([&] { return list.verticalScrollBar()->maximum() > 0; });
    QImage image(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const int current = list.listModel()->rowOf(*follow.currentSelection());
    // Without this check a row drawn as plain text would give a fast but meaningless figure.
    if (!list.rowInputs(current)->showsSpokenWords()) {
        state.SkipWithError("the playing passage is not drawn word by word");
        return;
    }
    const QRect row = list.visualRect(list.listModel()->index(current));
    if (row.isEmpty()) {
        state.SkipWithError("the playing passage has no place on screen");
        return;
    }
    // A tick repaints that one row: the delegate draws it word by word.
    QStyleOptionViewItem option;
    // initFrom() also sets the rectangle to the whole viewport, so the row's own must be assigned
    // after it.
    option.initFrom(list.viewport());
    option.rect = row;
    const QModelIndex index = list.listModel()->index(current);
    for (auto _ : state) {
        // The list's playback clock reads this field, so each paint sees a position 33 ms later
        // than the one before.
        player.time += 0.033;
        QPainter painter(&image);
        list.itemDelegate()->paint(&painter, option, index);
    }
    // The last tick's picture, for a person to look at.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        list.itemDelegate()->paint(&painter, option, index);
    }
    image.save(QString::fromStdString((std::filesystem::temp_directory_path() / "TranscriptPanelBench-tick.png").string()));
}

// `transcripts` is taken by value, and the panel benches call this inside their loops, so copying
// the vector is part of the measured time.
TranscriptPanel::Inputs panelInputs(std::vector<TranscriptDocument> transcripts, const std::string& selected,
                                    MediaPlayer* player) {
    TranscriptPanel::Inputs inputs;
    inputs.transcripts = std::move(transcripts);
    inputs.sources = {{"app", "Meeting audio", "audio"}};
    inputs.selectedTranscriptID = selected;
    inputs.playbackPlayer = player;
    inputs.playbackAvailable = true;
    return inputs;
}

// Works on a copy, so one base document can yield several revisions that differ only in the id
// they are selected by.
TranscriptDocument named(TranscriptDocument document, const std::string& id) {
    document.id = id;
    return document;
}

void BM_PanelOpenFirstRows(benchmark::State& state) {
    application();
    const TranscriptDocument document = named(revision(3'000, 10), "rev-1");
    BenchPlayer player;
    player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
    double longest = 0;
    for (auto _ : state) {
        TranscriptPanel panel;
        panel.resize(420, 900);
        panel.setInputs(panelInputs({document}, "rev-1", &player));
        panel.show();
        // Only the turns served here count towards the stall. setInputs(), show() and render() run
        // outside serveUntil() and appear in the iteration time alone.
        longest = std::max(longest, serveUntil([&] { return panel.reading().has_value(); }));
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        panel.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["longest_stall_ms"] = longest;
}

void BM_PanelRevisionSwitch(benchmark::State& state) {
    application();
    const TranscriptDocument base = revision(3'000, 10);
    const std::vector<TranscriptDocument> transcripts = {named(base, "rev-1"), named(base, "rev-2")};
    BenchPlayer player;
    player.replaceCurrentItem(std::make_shared<PlaybackTimeline>());
    // 160.5 seconds lies inside passage 40. Both revisions share their timings, so the follow
    // model has a passage to select in either.
    player.time = base.utterances[40].start + 0.5;
    TranscriptPanel panel;
    panel.resize(420, 900);
    panel.setInputs(panelInputs(transcripts, "rev-1", &player));
    panel.show();
    // The first opening is finished before the loop, so the iterations measure switches only.
    serveUntil([&] { return panel.reading() && panel.follow().currentSelection(); });
    double longest = 0;
    std::string selected = "rev-1";
    for (auto _ : state) {
        selected = selected == "rev-1" ? "rev-2" : "rev-1";
        panel.setInputs(panelInputs(transcripts, selected, &player));
        longest = std::max(longest, serveUntil([&] {
                               // Comparing ids matters: right after setInputs() the previous
                               // revision's layout and selection may still be present, and testing
                               // only that they exist could end the wait at once.
                               return panel.reading() && panel.reading()->revisionID == selected &&
                                      panel.follow().currentSelection() &&
                                      panel.follow().currentSelection()->revisionID == selected;
                           }));
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        panel.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["longest_stall_ms"] = longest;
}

BENCHMARK(BM_PanelOpenFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PanelRevisionSwitch)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_FirstRowsPainted)->Args({3'000, 10})->Args({20'000, 6})->Unit(benchmark::kMillisecond);
// Two iterations cover one narrowing and one widening; each takes at least 1.5 seconds, so the
// count is fixed.
BENCHMARK(BM_RelayoutAfterWidthChange)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SpokenWordTick)->Unit(benchmark::kMillisecond);

} // namespace
