/*
 * Checks the way from per-frame speaker probabilities to labelled transcripts, and the jobs that
 * request this work. FrameThreshold forms speaker turns, map moves them from concatenated audio to
 * meeting time, enrich writes labels into a child revision, and relabel does so again from
 * evidence stored in a lineage. These steps run on values in memory. The planning tests use a
 * temporary archive and catalog instead, because enqueue leaves both a catalog job and a request
 * file.
 */
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using FrameThreshold = DiarizationRules::FrameThreshold;

TEST(FrameThreshold, TurnsFromRowsOfProbabilities) {
    // name, speakers, duration, rows (one vector per append), expected turns
    struct Case {
        std::string name;
        std::int64_t speakers;
        double duration;
        // Each vector is a flat run of frames with one probability per speaker, so with two
        // speakers the values 0 and 1 form frame 0, and 2 and 3 form frame 1.
        std::vector<std::vector<float>> appends;
        std::vector<SpeakerTurn> turns;
    };
    // A frame lasts 0.01 s. In the first case speaker 0 has 0.9, 0.9, 0.2 and so speaks in frames
    // 0 and 1, from 0 to 0.02; speaker 1 has 0.1, 0.6, 0.6 and speaks from 0.01 to 0.03. A
    // probability must exceed one half: 0.5 ends a stretch and 0.51 opens a new one.
    const std::vector<Case> cases{
        {"two speakers sorted by start", 2, 0.05, {{0.9f, 0.1f, 0.9f, 0.6f, 0.2f, 0.6f}}, {{0, 0, 0.02}, {1, 0.01, 0.03}}},
        {"exactly one half closes", 1, 1, {{0.9f, 0.5f, 0.51f}}, {{0, 0, 0.01}, {0, 0.02, 0.03}}},
        {"a stretch may span appends", 1, 1, {{0.9f, 0.9f}, {}, {0.9f, 0.1f}}, {{0, 0, 0.03}}},
        {"the end is held at the duration", 1, 0.015, {{0.9f, 0.9f, 0.9f}}, {{0, 0, 0.015}}},
        {"a stretch opening at the duration yields nothing", 1, 0.02, {{0.1f, 0.1f, 0.9f, 0.9f}}, {}},
        {"equal starts: smaller speaker first", 3, 1, {{0.0f, 0.9f, 0.9f, 0.0f, 0.1f, 0.1f}}, {{1, 0, 0.01}, {2, 0, 0.01}}},
        {"no speakers", 0, 1, {{}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameThreshold threshold(c.speakers, c.duration);
        std::int64_t frames = 0;
        for (const auto& rows : c.appends) {
            // With no speakers a row has no values, so the count is set to 0 rather than dividing
            // by zero.
            const std::int64_t count = c.speakers == 0 ? 0 : static_cast<std::int64_t>(rows.size()) / c.speakers;
            threshold.append(rows, count);
            frames += count;
        }
        // The frame count runs on across appends and is not held at the duration: three frames are
        // counted even where the audio ends at 0.015 s.
        EXPECT_EQ(threshold.frame(), frames);
        // finish also closes stretches still open after the last frame, and orders turns by start,
        // then by speaker.
        EXPECT_EQ(threshold.finish(), c.turns);
    }
}

TEST(FrameThreshold, ClosedTurnsAreKeptInClosingOrder) {
    FrameThreshold threshold(2, 10);
    // Speaker 1 falls silent in frame 1 and speaker 0 in frame 2, so speaker 1's turn comes first,
    // although sorting would put speaker 0 ahead.
    threshold.append({0.9f, 0.9f, 0.9f, 0.1f, 0.1f, 0.1f}, 3);
    ASSERT_EQ(threshold.turns(), (std::vector<SpeakerTurn>{{1, 0, 0.01}, {0, 0, 0.02}}));
    // An append of no frames is accepted and leaves the count at 3.
    threshold.append({}, 0);
    EXPECT_EQ(threshold.frame(), 3);
    EXPECT_EQ(threshold.duration(), 10);
}

} // namespace
} // namespace mirvak

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Piece = DiarizationRules::Piece;

// Takes model and revision from a known runtime, since enrich refuses evidence from a model it
// does not support.
DiarizationEvidence pythonEvidence(std::vector<SpeakerTurn> turns) {
    const auto& runtime = DiarizationRuntime::python();
    return {runtime.model, runtime.revision, std::move(turns)};
}

// Turns the outcome into text so that a table can list successes and refusals in one column. Only
// CatalogError is caught; another exception type goes on to fail the test.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const CatalogError& error) {
        return error.message();
    }
    return "(accepted)";
}

TEST(DiarizationRules, MapsTurnsOntoMeetingTime) {
    // name, pieces, turns on the concatenated audio, mapped turns or message
    struct Case {
        std::string name;
        // A piece is its start in the meeting and its length, in seconds. Pieces lie end to end in
        // the concatenated audio.
        std::vector<Piece> pieces;
        std::vector<SpeakerTurn> turns;
        std::vector<SpeakerTurn> mapped;
        std::string message = "(accepted)";
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first case the second piece holds audio seconds 10 to 15 and starts at 30 in the
    // meeting. The turn from 9 to 12 is therefore cut at 10, giving 9 to 10 and 30 to 32. A turn
    // may overrun the audio by 0.01 s and is clipped, while 0.03 s is refused. Likewise a piece
    // may start half a microsecond before the previous end, but not 0.01 s before it.
    const std::vector<Case> cases{
        {"a turn across two pieces", {{0, 10}, {30, 5}}, {{0, 9, 12}}, {{0, 9, 10}, {0, 30, 32}}},
        {"turns sorted after mapping", {{0, 10}, {30, 5}}, {{1, 1, 3}, {0, 2, 11}}, {{1, 1, 3}, {0, 2, 10}, {0, 30, 31}}},
        {"held at the next piece's start", {{0, 10}, {9.9999995, 5}}, {{0, 8, 10}}, {{0, 8, 9.9999995}}},
        {"ending 0.01 s after the audio", {{0, 10}}, {{0, 9, 10.01}}, {{0, 9, 10}}},
        {"ending 0.03 s after the audio", {{0, 10}}, {{0, 9, 10.03}}, {}, "Diarization exceeds its audio input"},
        {"no turns, no pieces", {}, {}, {}},
        {"a turn but no pieces", {}, {{0, 0, 0.5}}, {}, "Diarization exceeds its audio input"},
        {"a piece without length", {{0, 0}}, {}, {}, "Invalid diarization audio mapping"},
        {"a piece before the previous end", {{0, 10}, {9.99, 1}}, {}, {}, "Invalid diarization audio mapping"},
        {"a piece within a microsecond", {{0, 10}, {9.9999995, 1}}, {}, {}},
        {"a piece that is not a number", {{nan, 1}}, {}, {}, "Invalid diarization audio mapping"},
        {"an invalid turn", {{0, 10}}, {{9, 1, 2}}, {}, "Invalid speaker interval"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiarizationEvidence mapped;
        EXPECT_EQ(messageOf([&] { mapped = DiarizationRules::map(pythonEvidence(c.turns), c.pieces); }),
                  c.message);
        // After a refusal nothing was assigned to mapped, so there is only the message to compare.
        if (c.message == "(accepted)") {
            EXPECT_EQ(mapped, pythonEvidence(c.mapped));
        }
    }
}

// Builds a revision without speakers, with utterances named u0, u1 and so on. The source name
// matters to callers, because it becomes part of the speaker ids and relabel selects by it.
TranscriptDocument plainRevision(std::vector<std::pair<double, double>> times, std::string id = "plain") {
    std::vector<TranscriptUtterance> utterances;
    for (std::size_t i = 0; i < times.size(); ++i) {
        utterances.push_back({"u" + std::to_string(i), times[i].first, times[i].second, "words", {}, {}});
    }
    TranscriptDocument document(std::move(id), "m1", "application_audio", "model", "en", std::move(utterances));
    document.processingJobID = "job-1";
    return document;
}

TEST(DiarizationRules, EnrichLabelsUtterancesByOverlap) {
    // name, utterance, turns, label, speaker id suffix ("" for none)
    struct Case {
        std::string name;
        std::pair<double, double> utterance;
        std::vector<SpeakerTurn> turns;
        std::optional<std::string> label;
        // Counts speakers from zero as the turns do, while the visible label counts from one:
        // index 2 is shown as Speaker 3.
        std::optional<std::string> index;
    };
    // In the first case speaker 2 covers 10.1 to 10.5, which is 0.4 of 0.5 s or 80 %, and speaker
    // 1 only 0.04 s. In the second the turns share 6 to 6.1 and count as overlapping; in the third
    // they merely touch at 6, so the label is the one for several speakers. In the last, the
    // longest turn covers 0.2 of 10 s and no label is given.
    const std::vector<Case> cases{
        {"one candidate with 80 %", {10, 10.5}, {{1, 9, 10.04}, {2, 10.1, 11}}, "Speaker 3", "2"},
        {"overlapping speakers", {0, 10}, {{0, 0, 6.1}, {1, 6, 10}}, "Overlapping speakers", std::nullopt},
        {"multiple speakers", {0, 10}, {{0, 0, 6}, {1, 6, 10}}, "Multiple speakers", std::nullopt},
        {"no overlapping turn", {0, 1}, {{0, 2, 3}}, std::nullopt, std::nullopt},
        {"one speaker under 80 %, no second candidate", {0, 10}, {{0, 0, 0.2}, {1, 1, 1.1}, {2, 2, 2.1}, {3, 3, 3.1}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = plainRevision({c.utterance});
        // Without a fourth argument, the id of the new revision also becomes the run part of the
        // speaker ids.
        const auto result = DiarizationRules::enrich(input, pythonEvidence(c.turns), "speakers-1");
        const auto& utterance = result.utterances[0];
        EXPECT_EQ(utterance.speaker, c.label);
        EXPECT_EQ(utterance.speakerID,
                  c.index ? std::optional<std::string>("nemotron:application_audio:speakers-1:" + *c.index)
                          : std::nullopt);
    }
}

TEST(DiarizationRules, EnrichMakesAChildRevision) {
    auto input = plainRevision({{0, 1}, {1, 2}, {2, 3}});
    // An utterance that already has a name or a speaker id is left as it is, and the missing half
    // is not filled in. Only the third utterance gets a label from the evidence.
    input.utterances[0].speaker = "Ann";
    input.utterances[1].speakerID = "ann";
    const auto evidence = pythonEvidence({{0, 0, 3}});
    // The optional last argument replaces the revision id inside the speaker ids, which is why
    // they contain run-0 and not speakers-1.
    const auto result = DiarizationRules::enrich(input, evidence, "speakers-1", std::string("run-0"));
    EXPECT_EQ(result.id, "speakers-1");
    EXPECT_EQ(result.parentVersionID, "plain");
    EXPECT_EQ(result.revisionOrigin, TranscriptDocument::RevisionOrigin::speakerAttribution);
    EXPECT_EQ(result.diarization, evidence);
    EXPECT_EQ(result.processingJobID, "job-1");
    EXPECT_EQ(result.utterances[0].speaker, "Ann");
    EXPECT_EQ(result.utterances[0].speakerID, std::nullopt);
    EXPECT_EQ(result.utterances[1].speaker, std::nullopt);
    EXPECT_EQ(result.utterances[2].speakerID, "nemotron:application_audio:run-0:0");
    EXPECT_EQ(messageOf([&] {
                  DiarizationRules::enrich(input, {"other", "model", {}}, "x");
              }),
              "Unsupported diarization result");
}

TEST(DiarizationRules, RelabelAppliesStoredEvidenceToTheLineage) {
    const auto plain = plainRevision({{0, 1}, {2, 3}});
    const auto evidence = pythonEvidence({{0, 0, 1}, {1, 2, 3}});
    // A speaker revision labelled under other rules than today's.
    auto stale = DiarizationRules::enrich(plain, evidence, "first");
    // The evidence gives 2 to 3 s to speaker 1, so these values contradict it and relabel has
    // something to correct.
    stale.utterances[1].speaker = "Speaker 1";
    stale.utterances[1].speakerID = "nemotron:application_audio:first:0";
    // Forms the chain plain, first, second. Both speaker revisions carry the same evidence and the
    // same outdated label.
    auto again = stale;
    again.id = "second";
    again.parentVersionID = "first";

    const auto relabelled = DiarizationRules::relabel({plain, stale, again}, "application_audio");
    ASSERT_TRUE(relabelled.has_value());
    // The id is derived from the last revision's id, so relabelling the same lineage again gives
    // the same id.
    EXPECT_EQ(relabelled->id, sha256Hex("second:relabel"));
    EXPECT_EQ(relabelled->parentVersionID, "second");
    // Speaker ids stay those of the first speaker revision of the chain.
    EXPECT_EQ(relabelled->utterances[1].speakerID, "nemotron:application_audio:first:1");
    // Keys must be the revision ids, because parents are looked up by them.
    std::map<std::string, TranscriptDocument> byID{{"plain", plain}, {"first", stale}, {"second", again}};
    // The origin is the earliest speaker revision above the given one. The parent of first is
    // plain, which has no speaker evidence, so first has no origin.
    EXPECT_EQ(DiarizationRules::relabelOrigin(again, byID)->id, "first");
    EXPECT_EQ(DiarizationRules::relabelOrigin(stale, byID), std::nullopt);

    // Relabelling a lineage that ends in its own result changes nothing.
    EXPECT_EQ(DiarizationRules::relabel({plain, stale, again, *relabelled}, "application_audio"), std::nullopt);
    // Nor does one that ends in a user correction.
    auto corrected = *relabelled;
    // The correction becomes the newest revision of the lineage, and its origin is what stops the
    // relabelling.
    corrected.id = "corrected";
    corrected.parentVersionID = relabelled->id;
    corrected.revisionOrigin = TranscriptDocument::RevisionOrigin::userCorrection;
    EXPECT_EQ(DiarizationRules::relabel({plain, stale, again, *relabelled, corrected}, "application_audio"),
              std::nullopt);
    // Nor one whose plain parent is missing, or of another source.
    EXPECT_EQ(DiarizationRules::relabel({stale, again}, "application_audio"), std::nullopt);
    EXPECT_EQ(DiarizationRules::relabel({plain, stale, again}, "mic"), std::nullopt);
}

TEST(DiarizationRules, RelabelOriginStopsAtCycles) {
    auto a = DiarizationRules::enrich(plainRevision({{0, 1}}), pythonEvidence({{0, 0, 1}}), "a");
    // Makes a and b each other's parent. The walk from a reaches b, finds a again and must end
    // there instead of looping.
    a.parentVersionID = "b";
    auto b = a;
    b.id = "b";
    b.parentVersionID = "a";
    const std::map<std::string, TranscriptDocument> byID{{"a", a}, {"b", b}};
    EXPECT_EQ(DiarizationRules::relabelOrigin(a, byID)->id, "b");
}

class DiarizationPlanningTest : public testing::Test {
protected:
    test::TemporaryFolder folder;
    // Archive and catalog are built from folder, so folder has to be declared before them.
    Archive archive{folder.path() / "Library"};
    Catalog catalog{folder.path() / "catalog.sqlite"};
};

TEST_F(DiarizationPlanningTest, EnqueuesOneJobPerRevisionAndRecordsItsRequest) {
    Meeting meeting = test::finishedMeeting();
    const fs::path directory = archive.create(meeting);
    auto document = test::transcriptOf(meeting.id(), true);
    const auto& runtime = DiarizationRuntime::coreML();

    // Returns the job's id, or nothing when no job is due.
    const auto id = DiarizationRules::enqueue(document, meeting, directory, catalog, runtime);
    ASSERT_TRUE(id.has_value());
    const auto jobs = catalog.processingJobs();
    ASSERT_EQ(jobs.size(), 1u);
    const auto& request = jobs[0].request;
    EXPECT_EQ(request.kind, ProcessingKind::diarization);
    EXPECT_EQ(request.meetingID, meeting.id());
    EXPECT_EQ(request.directory, directory.string());
    EXPECT_EQ(request.sourceID, "application_audio");
    EXPECT_EQ(request.model, runtime.model);
    EXPECT_EQ(request.modelFingerprint, runtime.fingerprint);
    EXPECT_EQ(request.transcriptVersionID, document.id);
    EXPECT_EQ(request.identityDirectory, std::nullopt);
    // The fingerprint covers the revision together with the meeting's segments of that source, so
    // a change in the revision gives another value.
    EXPECT_EQ(request.inputFingerprint,
              DiarizationRules::inputFingerprint(document, ProcessingPlanner::segments(meeting, "application_audio")));
    EXPECT_EQ(jobs[0].maxAttempts, 3);
    // The request file is named after the job id, which links it to the catalog entry.
    const fs::path file = ProcessingPlanner::requestsDirectory(directory) / (*id + ".json");
    ASSERT_TRUE(fs::exists(file));
    // Reading the file back must give a request equal to the one in the catalog.
    EXPECT_EQ(ProcessingRequest::fromJSON(json::parse(test::readFile(file))), request);

    // Planned again: the same job, and its request file left untouched.
    test::writeFile(file, "kept");
    EXPECT_EQ(DiarizationRules::enqueue(document, meeting, directory, catalog, runtime), id);
    EXPECT_EQ(test::readFile(file), "kept");

    // Any change of the revision is another input.
    document.utterances[0].text = "Hello again";
    EXPECT_NE(DiarizationRules::inputFingerprint(document, meeting.segments),
              DiarizationRules::inputFingerprint(test::transcriptOf(meeting.id(), true), meeting.segments));
}

TEST_F(DiarizationPlanningTest, NoJobWhenNothingIsDue) {
    // name, change to the meeting and revision
    const std::vector<std::pair<std::string, std::function<void(Meeting&, TranscriptDocument&)>>> cases{
        {"revision with evidence",
         [](Meeting&, TranscriptDocument& d) { d.diarization = pythonEvidence({}); }},
        {"no utterances", [](Meeting&, TranscriptDocument& d) { d.utterances.clear(); }},
        {"video source", [](Meeting&, TranscriptDocument& d) { d.sourceID = "meeting_view"; }},
        {"microphone source", [](Meeting&, TranscriptDocument& d) { d.sourceID = "mic-a"; }},
        {"transcription not permitted",
         [](Meeting& m, TranscriptDocument&) { m.recordingOptions = test::optionsWithTranscription(false); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Meeting meeting = test::finishedMeeting();
        auto document = test::transcriptOf(meeting.id(), true);
        change(meeting, document);
        const fs::path directory = archive.create(meeting);
        EXPECT_EQ(DiarizationRules::enqueue(document, meeting, directory, catalog, DiarizationRuntime::python()),
                  std::nullopt);
        // Checks that a refused plan does not even leave an empty requests folder behind.
        EXPECT_FALSE(fs::exists(ProcessingPlanner::requestsDirectory(directory)));
    }
    // The cases share one catalog, so a single look after the loop covers them together.
    EXPECT_TRUE(catalog.processingJobs().empty());
}

} // namespace
} // namespace mirvak
