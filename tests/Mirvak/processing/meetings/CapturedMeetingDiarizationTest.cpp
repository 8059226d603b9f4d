// Diarization of a meeting the capture worker really recorded: the meeting
// window plays two voices in turn, over and over, and the speaker revision
// must name them consistently from one round to the next.

#include "Mirvak/processing/DiarizationProcessor.h"
#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/processing/DiarizationRules.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/support/app/CapturedMeeting.h"
#include "tests/support/FileContents.h"
#include "tests/support/SpokenText.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Runs the speaker revision on a real recording and checks that its names stay put. The transcript
// is made by hand: evenly spaced passages over the recorded span, so each one has a known place in
// the looped sound. It is saved, indexed, queued, claimed and processed within this test, and the
// result is loaded back under the id that enqueue() returned. The first checks count the passages
// per speaker, the last ones compare passages that lie one round apart.
TEST(CapturedMeetingDiarization, TwoVoicesAreTwoSpeakersRoundAfterRound) {
    TemporaryFolder folder;
    const fs::path root = folder.path() / "Library";
    const fs::path wav = folder.path() / "two-voices.wav";
    const double round = twoVoicesRound(folder.path(), wav);
    ASSERT_FALSE(HasFailure());
    const fs::path directory = recordMeeting(root, MeetingSound{wav.string(), 2 * round + 3});
    const Meeting meeting = Archive::read(directory);

    // A passage every half second over the recorded audio.
    const auto segments = ProcessingPlanner::segments(meeting, "application_audio");
    const double from = segments.front().start;
    const double to = segments.back().start + segments.back().duration;
    std::vector<TranscriptUtterance> utterances;
    for (double t = from; t + 0.5 <= to; t += 0.5) {
        // A margin of 0.05 s on both sides keeps neighbours apart: from 0, the first passage is
        // 0.05 to 0.45 and the second 0.55 to 0.95.
        utterances.push_back({"u" + std::to_string(utterances.size()), t + 0.05, t + 0.45, "words", {}, {}});
    }
    const TranscriptDocument input("plain", meeting.id(), "application_audio", "model", "en", utterances);
    // run() below gets just the job and the catalog, so the transcript goes to disk and into the
    // catalog beforehand.
    TranscriptArtifacts::save(input, directory);
    Catalog catalog(folder.path() / "catalog.sqlite");
    catalog.upsert(meeting, directory);
    catalog.index(input);

    const auto id = DiarizationRules::enqueue(input, meeting, directory, catalog, DiarizationRuntime::coreML());
    ASSERT_TRUE(id.has_value());
    const auto job = catalog.claimJob(Date::now().secondsSince1970, 600);
    ASSERT_TRUE(job.has_value());
    DiarizationProcessor processor({}, "/usr/bin/ffmpeg", ProcessingControl::make(), fs::path(MIRVAK_EXECUTABLE));
    processor.run(*job, catalog);

    const auto revision = TranscriptArtifacts::loadRevision(*id, directory);
    ASSERT_TRUE(revision.has_value());
    std::map<std::string, int> counts;
    for (const auto& utterance : revision->utterances) {
        // Passages left without a speaker are counted under "-" and show up in the failure
        // message.
        counts[utterance.speaker.value_or("-")] += 1;
    }
    EXPECT_GE(counts["Speaker 1"], 6) << testing::PrintToString(counts);
    EXPECT_GE(counts["Speaker 2"], 6) << testing::PrintToString(counts);
    // count() adds no entry, whereas counts["Speaker 3"] would create one holding zero.
    EXPECT_EQ(counts.count("Speaker 3"), 0u) << testing::PrintToString(counts);

    // Passages a round apart that both name one speaker name the same one.
    const auto shift = static_cast<std::size_t>(std::lround(round / 0.5));
    // Passages without a speaker on either side are left out of the comparison.
    int compared = 0;
    int agreeing = 0;
    for (std::size_t i = 0; i + shift < revision->utterances.size(); ++i) {
        const auto& a = revision->utterances[i].speakerID;
        const auto& b = revision->utterances[i + shift].speakerID;
        if (a && b) {
            ++compared;
            agreeing += *a == *b ? 1 : 0;
        }
    }
    // Without this minimum the ratio below would hold for 0 of 0. It asks for nine in ten in whole
    // numbers: of 20 compared, 18 must agree.
    EXPECT_GE(compared, 10);
    EXPECT_GE(agreeing * 10, compared * 9) << agreeing << " of " << compared;
    EXPECT_FALSE(fs::exists(directory / "processing" / "work") && !fs::is_empty(directory / "processing" / "work"));
}

} // namespace
} // namespace mirvak::test
