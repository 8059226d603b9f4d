// Chapters of a long meeting.
//
//   build/bench/ChaptersBench
//
// A generated two-hour meeting with two sources: 2,400 utterances of about
// eight words (some 20,000 words), twelve topics of ten minutes each with
// their own vocabulary over a common background. "Lexicon" builds the
// terms alone (language guess, analyser load, tokens, lemmas); "Chapters"
// runs the whole segmentation; "Markdown" renders the notes document of
// the same meeting as two tracks with its chapters. "MarkerGroups" groups
// 10,000 markers for a 2,000-point strip (goal: under 5 ms); "Moment
// Suggestions" titles 500 marked moments from the meeting's transcript, as
// the moments panel does after each load (goal: under 100 ms). Peak RSS is
// the process's high-water mark after the benchmark.

#include "Mirvak/meeting/TimelineMarkerLayout.h"
#include "MirvakCore/artifacts/ChapterSegmenter.h"
#include "MirvakCore/artifacts/Lexicon.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/artifacts/MomentSuggestion.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

using namespace mirvak;

namespace {

double peakRSSMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const std::vector<std::vector<std::string>> topics = {
    {"budget", "invoices", "forecast", "spending"},
    {"hiring", "interviews", "candidates", "offers"},
    {"roadmap", "features", "release", "priorities"},
    {"customers", "feedback", "support", "tickets"},
    {"security", "audit", "passwords", "access"},
    {"marketing", "campaign", "launch", "newsletter"},
    {"servers", "outage", "latency", "monitoring"},
    {"contracts", "lawyers", "clauses", "signatures"},
    {"office", "lease", "furniture", "parking"},
    {"training", "onboarding", "mentors", "courses"},
    {"pricing", "discounts", "plans", "renewals"},
    {"partners", "integrations", "vendors", "resellers"},
};

const std::vector<std::string> background = {"We", "think", "the", "team", "should", "look", "at", "this", "again"};

std::vector<ChapterPassage> meeting() {
    std::vector<ChapterPassage> passages;
    for (int i = 0; i < 2400; ++i) {
        const double start = 3.0 * i;
        const auto& topic = topics[static_cast<std::size_t>(i / 200)];
        std::string text = background[static_cast<std::size_t>(i) % background.size()];
        text += " " + topic[static_cast<std::size_t>(i) % topic.size()];
        text += " and the " + topic[static_cast<std::size_t>(i + 1) % topic.size()];
        text += " for " + background[static_cast<std::size_t>(i + 3) % background.size()] + " now.";
        passages.push_back(ChapterPassage{start, start + 2.8, text});
    }
    return passages;
}

void Lexicon_TwoHours(benchmark::State& state) {
    const std::vector<ChapterPassage> passages = meeting();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lexicon::build(passages, [] {}));
    }
    state.counters["peakRSS_MB"] = peakRSSMegabytes();
}
BENCHMARK(Lexicon_TwoHours)->Unit(benchmark::kMillisecond);

void Chapters_TwoHours(benchmark::State& state) {
    const std::vector<ChapterPassage> passages = meeting();
    std::size_t chapters = 0;
    for (auto _ : state) {
        chapters = ChapterSegmenter().chapters(passages, 7200.0, [] {}).size();
    }
    state.counters["chapters"] = static_cast<double>(chapters);
    state.counters["peakRSS_MB"] = peakRSSMegabytes();
}
BENCHMARK(Chapters_TwoHours)->Unit(benchmark::kMillisecond);

void Markdown_TwoHours(benchmark::State& state) {
    const std::vector<ChapterPassage> passages = meeting();
    Meeting manifest("Two-hour planning", 0, {Source{"mic", "Microphone", "microphone"}, Source{"app", "", "audio"}});
    manifest.state = SessionState::finalized;
    MeetingNotesExportSnapshot snapshot(manifest);
    std::vector<TranscriptUtterance> mic;
    std::vector<TranscriptUtterance> app;
    for (std::size_t i = 0; i < passages.size(); ++i) {
        auto& track = i % 2 == 0 ? mic : app;
        track.push_back(TranscriptUtterance{"u" + std::to_string(i), passages[i].start, passages[i].end,
                                            passages[i].text, std::string("Speaker"), std::nullopt});
    }
    snapshot.transcripts = {TranscriptDocument("R1", manifest.id(), "mic", "model", "en", mic),
                            TranscriptDocument("R2", manifest.id(), "app", "model", "en", app)};
    snapshot.chapters = ChapterSegmenter().chapters(passages, 7200.0, [] {});
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = MeetingNotesExport::markdown(snapshot, {false, false, true, false}).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["peakRSS_MB"] = peakRSSMegabytes();
}
BENCHMARK(Markdown_TwoHours)->Unit(benchmark::kMillisecond);

void MarkerGroups_TenThousand(benchmark::State& state) {
    // Spread over the strip in a scrambled order, so that the sort works.
    std::vector<TimelineMarkerLayout::Positioned<int>> items;
    for (int i = 0; i < 10'000; ++i) {
        items.push_back({i, static_cast<double>((i * 7919) % 10'000) / 10'000.0});
    }
    std::size_t groups = 0;
    for (auto _ : state) {
        groups = TimelineMarkerLayout::groups(items, 2000.0).size();
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(MarkerGroups_TenThousand)->Unit(benchmark::kMillisecond);

void MomentSuggestions_FiveHundred(benchmark::State& state) {
    const std::vector<ChapterPassage> passages = meeting();
    Meeting manifest("Two-hour planning", 0, {Source{"mic", "Microphone", "microphone"}});
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < passages.size(); ++i) {
        utterances.push_back(TranscriptUtterance{"u" + std::to_string(i), passages[i].start, passages[i].end,
                                                 passages[i].text, std::nullopt, std::nullopt});
    }
    const std::vector<TranscriptDocument> transcripts = {
        TranscriptDocument("R1", manifest.id(), "mic", "model", "en", utterances)};
    std::vector<MomentMarker> markers;
    for (int i = 0; i < 500; ++i) {
        markers.push_back(MomentMarker{"m" + std::to_string(i), 14.4 * i, "", ""});
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const MomentMarker& marker : markers) {
            found += MomentSuggestion::make(marker, manifest.id(), transcripts).has_value() ? 1 : 0;
        }
    }
    state.counters["suggestions"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = peakRSSMegabytes();
}
BENCHMARK(MomentSuggestions_FiveHundred)->Unit(benchmark::kMillisecond);

} // namespace
