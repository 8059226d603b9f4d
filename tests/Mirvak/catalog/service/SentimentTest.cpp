/*
 * Checks how stored sentiment readings are matched with the transcript revisions a caller passes
 * in. Each reading is a JSON file in the meeting's sentiment folder, and a test writes the files
 * it needs before it asks for the result. The result holds flagged utterances by revision, a
 * summary built from the newest reading of each track, and a text for each file that could not be
 * used. A bad file costs only its own revision and does not fail the request.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "tests/support/SentimentReadings.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class SentimentTest : public test::LibraryFixture {
protected:
    // A revision of `source` as the review screen holds it.
    TranscriptDocument revision(const std::string& id, const std::string& source) const {
        return TranscriptDocument(id, meeting.id(), source, "fixture", "en", {});
    }
    void store(const SentimentDocument& document) const {
        fs::create_directories(folder / "sentiment");
        // The file name is the revision id, the only link by which a reading is found for its
        // transcript.
        Archive::encode(document, folder / "sentiment" / (document.transcriptID + ".json"));
    }
    SentimentDocument reading(const std::string& id, const std::string& source,
                              const std::vector<test::SentimentLine>& lines) const {
        return test::sentimentDocument(id, meeting.id(), source, lines);
    }
    MeetingSentiment sentiment(std::vector<TranscriptDocument> transcripts) {
        return service.sentiment(ArchiveEntry(folder, meeting), std::move(transcripts)).get();
    }

    CatalogService service{archive()};
    // Members are initialised in this order, and the meeting is read from the folder, so the
    // folder has to come first.
    fs::path folder = addMeeting();
    Meeting meeting = meetingAt(folder);
};

TEST_F(SentimentTest, NoReadingsIsNoSentimentAndNoProblem) {
    EXPECT_EQ(sentiment({revision("M1", "mic/main")}), MeetingSentiment{});
}

TEST_F(SentimentTest, FlaggedUtterancesPerRevisionAndASummaryOfTheNewestReadingPerTrack) {
    // u1 is flagged twice, while u2 and a1 keep the default and are not flagged. That leaves
    // entries for M1 and V1 only.
    store(reading("M1", "mic/main", {{"u1", 1, "s1", true, 0.5}, {"u1", 2, "s1", true, 0.9}, {"u2", 3}}));
    store(reading("A1", "application_audio", {{"a1", 5}}));
    store(reading("V1", "meeting_view", {{"v1", 5, "s1", true, 0.5}}));
    const MeetingSentiment result = sentiment({revision("M1", "mic/main"), revision("M2", "mic/main"),
                                               revision("A1", "application_audio"), revision("V1", "meeting_view")});
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.flagged.size(), 2u) << "a reading without flagged utterances has no entry";
    ASSERT_EQ(result.flagged.at("M1").size(), 1u);
    EXPECT_EQ(result.flagged.at("M1").at("u1").start, 1) << "the first of a repeated utterance id stays";
    ASSERT_TRUE(result.summary);
    // The older microphone revision (the newer has no reading) and the
    // application audio; never the video track.
    ASSERT_EQ(result.summary->speakers.size(), 2u);
    EXPECT_EQ(result.summary->speakers[0].key, "application_audio|s1");
    EXPECT_EQ(result.summary->speakers[1].key, "mic/main|s1");
    // Both u1 lines count here, although the map above keeps only the first. The flagged line of
    // the video track is left out.
    EXPECT_EQ(result.summary->overview.flaggedMoments, 2);

    // With its own reading M2 takes over the microphone track from M1, so the count falls from 2
    // to 0.
    store(reading("M2", "mic/main", {{"n1", 1}}));
    const MeetingSentiment newer = sentiment({revision("M1", "mic/main"), revision("M2", "mic/main")});
    ASSERT_TRUE(newer.summary);
    EXPECT_EQ(newer.summary->overview.flaggedMoments, 0) << "the newer reading of the track is summarised";
}

TEST_F(SentimentTest, AReadingOfAnotherTrackOrMeetingIsAProblemOfItsRevisionOnly) {
    // Stored under M1, a microphone revision, but naming the application audio as its track.
    store(reading("M1", "application_audio", {{"u1", 1, "s1", true, 0.5}}));
    // The right track but another meeting's id, which gives the same message as a wrong track.
    SentimentDocument foreign = test::sentimentDocument("A1", "6F9619FF-8B86-4011-B42D-00C04FC964FF",
                                                        "application_audio", {{"a1", 1, "s1", true, 0.5}});
    store(foreign);
    store(reading("A2", "application_audio", {{"a2", 1, "s1", true, 0.5}}));
    // A folder where the file should be. It must be reported as a problem, not taken for a missing
    // reading.
    fs::create_directories(folder / "sentiment" / "A3.json");
    const MeetingSentiment result = sentiment({revision("M1", "mic/main"), revision("A1", "application_audio"),
                                               revision("A2", "application_audio"),
                                               revision("A3", "application_audio")});
    // Problems follow the order of the revisions passed in, and A2 between them adds none.
    EXPECT_EQ(result.problems,
              (std::vector<std::string>{
                  "Sentiment signals for revision M1: The signals belong to a different meeting or track.",
                  "Sentiment signals for revision A1: The signals belong to a different meeting or track.",
                  "Sentiment signals for revision A3: Sentiment sidecar has an unexpected file type"}));
    EXPECT_EQ(result.flagged.size(), 1u);
    EXPECT_TRUE(result.flagged.contains("A2"));
    // Still present, since A2 is a usable reading of the application audio.
    ASSERT_TRUE(result.summary);
}

TEST_F(SentimentTest, CancellingEndsTheRequestWithoutAResult) {
    store(reading("M1", "mic/main", {{"u1", 1}}));
    std::stop_source stop;
    // Already stopped when the request starts, so the test cannot race with the work.
    stop.request_stop();
    EXPECT_THROW(service.sentiment(ArchiveEntry(folder, meeting), {revision("M1", "mic/main")}, stop.get_token()).get(),
                 CancellationError);
}

} // namespace
} // namespace mirvak
