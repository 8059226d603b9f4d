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
// the moments panel does after each load (goal: under 100 ms).
// "NotesExportSnapshot" reads everything the export sheet offers for the
// same meeting stored in a real library (its two transcripts, 200 moments,
// 100 action items and a summary) through the catalog service, as the
// sheet's preparation does (goal: under 1 s); "NotesExport" adds the write
// of all four sections to a file outside the library. Peak RSS is the
// process's high-water mark after the benchmark.

#include "Mirvak/catalog/service/CatalogService.h"
#include "Mirvak/meeting/TimelineMarkerLayout.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/artifacts/ChapterSegmenter.h"
#include "MirvakCore/artifacts/Lexicon.h"
#include "MirvakCore/artifacts/MeetingNotesExport.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/artifacts/MomentSuggestion.h"
#include "bench/support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace mirvak;

namespace {

// Row i / 200 of this table words utterance i, so the twelve rows must cover indexes 0 to 11 for
// the 2,400 utterances of meeting(); a longer loop needs more rows, or the lookup runs past the
// end. No word stands in two rows, which gives each ten-minute stretch a vocabulary of its own.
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

// Nine words against four per topic: the two cycles have different lengths, so the pairing of
// filler and topic word shifts from one utterance to the next instead of repeating every four.
const std::vector<std::string> background = {"We", "think", "the", "team", "should", "look", "at", "this", "again"};

// Builds the same passages on each call, with no random input, so figures from different runs and
// benchmarks rest on the same text. Passages come in order of time and do not overlap: each lasts
// 2.8 s in a 3 s slot, and the last one, at 7197 s, ends at 7199.8 s, inside the 7200 s the
// callers give as the meeting's length.
std::vector<ChapterPassage> meeting() {
    std::vector<ChapterPassage> passages;
    for (int i = 0; i < 2400; ++i) {
        const double start = 3.0 * i;
        // The topic changes every 200 utterances, which is 600 s. Utterance 200 starts at 600 s,
        // takes the second row and reads "the hiring and the interviews for look now."
        const auto& topic = topics[static_cast<std::size_t>(i / 200)];
        std::string text = background[static_cast<std::size_t>(i) % background.size()];
        text += " " + topic[static_cast<std::size_t>(i) % topic.size()];
        // The offset of 1 puts two different words of the row into one utterance, wrapping from
        // the fourth word back to the first.
        text += " and the " + topic[static_cast<std::size_t>(i + 1) % topic.size()];
        text += " for " + background[static_cast<std::size_t>(i + 3) % background.size()] + " now.";
        passages.push_back(ChapterPassage{start, start + 2.8, text});
    }
    return passages;
}

void Lexicon_TwoHours(benchmark::State& state) {
    // Generated before the loop, so the timing leaves out building the text.
    const std::vector<ChapterPassage> passages = meeting();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Lexicon::build(passages, [] {}));
    }
    // The high-water mark never falls while the process lives, so after an earlier benchmark this
    // may show that one's peak. Run a single benchmark with --benchmark_filter to get its own
    // figure.
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(Lexicon_TwoHours)->Unit(benchmark::kMillisecond);

void Chapters_TwoHours(benchmark::State& state) {
    const std::vector<ChapterPassage> passages = meeting();
    std::size_t chapters = 0;
    for (auto _ : state) {
        // The count is kept outside the loop for the counter below. A change in it between two
        // runs means that the segmentation gave another result, and that their times do not
        // compare like with like.
        chapters = ChapterSegmenter().chapters(passages, 7200.0, [] {}).size();
    }
    state.counters["chapters"] = static_cast<double>(chapters);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(Chapters_TwoHours)->Unit(benchmark::kMillisecond);

// Times the rendering alone: the manifest, both tracks and the chapters are put into the snapshot
// before the loop.
void Markdown_TwoHours(benchmark::State& state) {
    const std::vector<ChapterPassage> passages = meeting();
    Meeting manifest("Two-hour planning", 0, {Source{"mic", "Microphone", "microphone"}, Source{"app", "", "audio"}});
    manifest.state = SessionState::finalized;
    MeetingNotesExportSnapshot snapshot(manifest);
    std::vector<TranscriptUtterance> mic;
    std::vector<TranscriptUtterance> app;
    for (std::size_t i = 0; i < passages.size(); ++i) {
        // Even utterances go to the microphone and odd ones to the application, 1,200 each, so the
        // two tracks interleave in time throughout. The ids come from the shared index and stay
        // unique across both tracks.
        auto& track = i % 2 == 0 ? mic : app;
        track.push_back(TranscriptUtterance{"u" + std::to_string(i), passages[i].start, passages[i].end,
                                            passages[i].text, std::string("Speaker"), std::nullopt});
    }
    snapshot.transcripts = {TranscriptDocument("R1", manifest.id(), "mic", "model", "en", mic),
                            TranscriptDocument("R2", manifest.id(), "app", "model", "en", app)};
    snapshot.chapters = ChapterSegmenter().chapters(passages, 7200.0, [] {});
    std::size_t bytes = 0;
    for (auto _ : state) {
        // One section of the four is switched on. The snapshot gets no summary, moments or action
        // items here, so it holds what this rendering needs and no more.
        bytes = MeetingNotesExport::markdown(snapshot, {false, false, true, false}).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(Markdown_TwoHours)->Unit(benchmark::kMillisecond);

// The two-hour meeting stored in a library of its own under the temporary
// folder, removed with it.
class StoredMeeting {
public:
    // Builds the library in the order its parts depend on: temporary folder, library root, meeting
    // folder, manifest, then the artifacts that carry the meeting's id, and last the summary,
    // which needs the transcript and the catalog.
    StoredMeeting() {
        // mkdtemp writes the final name over the six X characters, so the pattern has to be a
        // modifiable string of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "mirvak-bench-XXXXXX").string();
        base_ = ::mkdtemp(pattern.data());
        // root() is derived from base_, so it has no meaning before the assignment above.
        std::filesystem::create_directories(root());
        Meeting manifest("Two-hour planning", 0,
                         {Source{"mic", "Microphone", "microphone"}, Source{"app", "Application", "audio"}},
                         std::string("mic"));
        manifest.state = SessionState::finalized;
        folder_ = Archive(root()).create(manifest);
        // Read back from the folder, so that the segments are added to the manifest as the archive
        // stored it and the id used below is the stored one.
        manifest = Archive::read(folder_);
        // One segment per source spans the full 7200 s. Just the manifest entries are written,
        // without media, since the export works on the text artifacts.
        manifest.segments = {Segment{"S1", "mic", "m.mov", 0, 7200, 0, std::string(64, '0')},
                             Segment{"S2", "app", "a.mov", 0, 7200, 0, std::string(64, '0')}};
        Archive::save(manifest, folder_);
        // Every artifact below is made with this id, which ties it to the meeting in folder_.
        const std::string id = manifest.id();

        const std::vector<ChapterPassage> passages = meeting();
        std::vector<TranscriptUtterance> mic;
        std::vector<TranscriptUtterance> app;
        for (std::size_t i = 0; i < passages.size(); ++i) {
            auto& track = i % 2 == 0 ? mic : app;
            track.push_back(TranscriptUtterance{"u" + std::to_string(i), passages[i].start, passages[i].end,
                                                passages[i].text, std::string("Speaker"), std::nullopt});
        }
        TranscriptDocument micTranscript("R1", id, "mic", "model", "en", mic);
        // A fixed time, here and for the other artifacts, keeps the stored documents the same from
        // run to run.
        micTranscript.createdAt = Date{1.7e9};
        TranscriptDocument appTranscript("R2", id, "app", "model", "en", app);
        appTranscript.createdAt = Date{1.7e9};
        TranscriptArtifacts::save(micTranscript, folder_);
        TranscriptArtifacts::save(appTranscript, folder_);

        std::vector<MomentMarker> moments;
        for (int i = 0; i < 200; ++i) {
            // A moment every 36 s spreads the 200 over the whole meeting; the last is at 7164 s.
            moments.push_back(MomentMarker{"m" + std::to_string(i), 36.0 * i, "Moment " + std::to_string(i),
                                           "A note about the topic at this point."});
        }
        MomentArtifacts::save(moments, folder_, id);
        std::vector<ActionItem> items;
        for (int i = 0; i < 100; ++i) {
            ActionItem item;
            item.id = "a" + std::to_string(i);
            item.text = "Follow up on item " + std::to_string(i);
            // Items 0, 3, 6 and so on to 99 are done, 34 of the 100, so the export meets both
            // states.
            item.isDone = i % 3 == 0;
            item.createdAt = Date{1.7e9};
            items.push_back(item);
        }
        ActionItemArtifacts::save(ActionItemsDocument(id, 1, std::nullopt, {}, items), folder_);

        // Cut from the first microphone utterance, "We budget and the in", so the evidence quotes
        // words that really stand in the transcript. The generated text has letters, spaces and
        // full stops alone, so it can go into the JSON below without escaping; a quotation mark or
        // backslash in the word tables would break that.
        const std::string quote = mic.front().text.substr(0, 20);
        const std::string answer = R"({"title": "Planning", "overview": {"text": "The team reviewed the plan.",
            "evidence": [{"id": "e0", "quote": ")" +
                                   quote + R"("}], "owner": null, "deadline": null},
            "topics": [], "decisions": [], "actions": [], "questions": []})";
        CatalogService service{Archive(root())};
        // Opened at the service's own address, so the work queued below lands in the catalog that
        // belongs to this library.
        Catalog catalog(service.url());
        // The model name, its fingerprint and the list with the one microphone transcript are the
        // same here and in the summary made below. Change them together, or the queued work and
        // the stored summary describe different inputs.
        SummaryPlanner::enqueue({micTranscript}, folder_, "model", "model-fp", catalog);
        SummaryDocument summary =
            SummaryDocument::generate("S1", answer, SummaryEvidence::transcripts({micTranscript}), id, "model",
                                      "model-fp", SummaryPlanner::fingerprint({micTranscript}, "summary/4"));
        summary.createdAt = Date{1.7e9};
        SummaryArtifacts::save(summary, folder_);
    }
    ~StoredMeeting() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal without throwing; an exception
        // leaving a destructor would end the process.
        std::filesystem::remove_all(base_, ignored);
    }

    std::filesystem::path root() const { return base_ / "Library"; }
    // Reads the manifest from disk at each call, which is why the benchmarks fetch the entry once
    // before their loops.
    ArchiveEntry entry() const { return ArchiveEntry(folder_, Archive::read(folder_)); }
    // Beside the library folder rather than in it, yet under base_, so the exported file goes away
    // with the rest.
    std::filesystem::path outside() const { return base_ / "export.md"; }

private:
    // Parent of the library and the exported file, and the one folder the destructor removes.
    std::filesystem::path base_;
    // The meeting's own folder, as the archive returned it.
    std::filesystem::path folder_;
};

void NotesExportSnapshot_TwoHours(benchmark::State& state) {
    const StoredMeeting stored;
    // Declared after the stored meeting, so it is destroyed first and the library folder is still
    // there while the service shuts down.
    CatalogService service{Archive(stored.root())};
    const ArchiveEntry entry = stored.entry();
    std::size_t utterances = 0;
    for (auto _ : state) {
        const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry).get();
        // at() throws when a transcript is absent, so both must have been loaded. Together they
        // give 2,400 utterances, the value to expect in the counter.
        utterances = snapshot.transcripts.at(0).utterances.size() + snapshot.transcripts.at(1).utterances.size();
        // Reading less would look like a faster result, so a snapshot without one of these
        // sections turns the run into an error.
        if (!snapshot.summary || !snapshot.hasNotes() || !snapshot.hasActionItems()) {
            state.SkipWithError("a section is missing");
        }
    }
    state.counters["utterances"] = static_cast<double>(utterances);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(NotesExportSnapshot_TwoHours)->Unit(benchmark::kMillisecond);

void NotesExport_TwoHours(benchmark::State& state) {
    const StoredMeeting stored;
    CatalogService service{Archive(stored.root())};
    const ArchiveEntry entry = stored.entry();
    for (auto _ : state) {
        const MeetingNotesExportSnapshot snapshot = service.notesExportSnapshot(entry).get();
        // Waiting on the future puts the finished write into the measured time. Each iteration
        // writes to the same path, so the size read after the loop is that of one document.
        service.exportNotes(snapshot, {true, true, true, true}, stored.outside()).get();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(stored.outside()));
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(NotesExport_TwoHours)->Unit(benchmark::kMillisecond);

void MarkerGroups_TenThousand(benchmark::State& state) {
    // Spread over the strip in a scrambled order, so that the sort works.
    std::vector<TimelineMarkerLayout::Positioned<int>> items;
    // 7919 and 10,000 share no factor, so the products give each of the 10,000 positions exactly
    // once: markers 1 and 2 land at 0.7919 and 0.5838. The largest product, about 79 million,
    // still fits an int.
    for (int i = 0; i < 10'000; ++i) {
        items.push_back({i, static_cast<double>((i * 7919) % 10'000) / 10'000.0});
    }
    std::size_t groups = 0;
    for (auto _ : state) {
        // Over 2,000 points the markers lie 0.2 points apart, five to a point, so the grouping has
        // dense input along the whole strip.
        groups = TimelineMarkerLayout::groups(items, 2000.0).size();
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(MarkerGroups_TenThousand)->Unit(benchmark::kMillisecond);

// Puts the 2,400 utterances into one microphone transcript, so every marker is looked up in the
// full text of the meeting rather than in half of it.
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
        // 500 markers at 14.4 s steps run from 0 to 7185.6 s. Marker 1, at 14.4 s, falls in
        // utterance 4, which lasts from 12.0 to 14.8 s.
        markers.push_back(MomentMarker{"m" + std::to_string(i), 14.4 * i, "", ""});
    }
    std::size_t found = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter tells how many of the 500 markers got a suggestion
        // in one pass, not a sum that grows with the iterations.
        found = 0;
        for (const MomentMarker& marker : markers) {
            found += MomentSuggestion::make(marker, manifest.id(), transcripts).has_value() ? 1 : 0;
        }
    }
    state.counters["suggestions"] = static_cast<double>(found);
    state.counters["peakRSS_MB"] = bench::peakRssMegabytes();
}
BENCHMARK(MomentSuggestions_FiveHundred)->Unit(benchmark::kMillisecond);

} // namespace
