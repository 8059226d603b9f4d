/*
 * Checks what is derived from sentiment readings once they exist. SentimentMeetingSummary merges
 * the readings of one meeting's sources into speakers, a limited list of flagged moments and an
 * overview, while SentimentAnalyzer::overview works from a plain list of utterances. Readings are
 * built in memory by test::sentimentDocument. The fixture at the end encodes them straight to disk
 * without SentimentArtifacts::save, so that load itself has to detect a bad file.
 */
#include "MirvakCore/analytics/SentimentAnalyzer.h"
#include "MirvakCore/analytics/SentimentArtifacts.h"
#include "MirvakCore/analytics/SentimentMeetingSummary.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/support/SentimentReadings.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string meeting = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

// A moment's ID joins the transcript ID and the utterance ID, as in "RB:u1". The utterance ID
// alone would be ambiguous, since the readings of two sources may both have a "u1".
std::vector<std::string> momentIDs(const SentimentMeetingSummary& summary) {
    std::vector<std::string> ids;
    for (const auto& moment : summary.moments) {
        ids.push_back(moment.id());
    }
    return ids;
}

TEST(SentimentSignalScoresTest, TheFirstOfEqualScoresDominates) {
    SentimentSignalScores scores;
    EXPECT_FALSE(scores.dominant());
    scores.concern = 0.6;
    scores.confusion = 0.6;
    EXPECT_EQ(scores.dominant(), std::make_pair(SentimentSignal::concern, 0.6));
    // A later signal takes over only with a strictly higher score: confusion at 0.6 did not
    // displace concern at 0.6, but excitement at 0.7 does.
    scores.excitement = 0.7;
    EXPECT_EQ(scores.dominant(), std::make_pair(SentimentSignal::excitement, 0.7));

    UtteranceSentiment utterance;
    utterance.scores = scores;
    // Scores alone give an utterance no signal; the flag has to be set as well.
    EXPECT_FALSE(utterance.signal()) << "not flagged";
    utterance.flagged = true;
    EXPECT_EQ(utterance.signal(), SentimentSignal::excitement);
}

TEST(SentimentMeetingSummaryTest, SpeakersStayApartPerSourceAndMomentsFollowTime) {
    // Reading A has a flagged utterance at 30 and an unflagged one at 10, which gives no moment.
    // Reading B has flagged ones at 20 and 30, so the merged list starts with B's.
    auto a = test::sentimentDocument("RA", meeting, "A", {{"u1", 30, "source:A", true, 0.5}, {"u2", 10, "source:A"}});
    auto b = test::sentimentDocument("RB", meeting, "B", {{"u1", 20, "source:B", true, 0.9}, {"u2", 30, "x", true, 0.4}});
    // Takes the speaker entry for "x" away but leaves the utterance that refers to it. The moment
    // must survive with an empty name.
    b.speakers.erase(std::remove_if(b.speakers.begin(), b.speakers.end(),
                                    [](const SpeakerSentiment& s) { return s.key == "x"; }),
                     b.speakers.end());
    // One reading with acoustic data is enough to set the flag for the whole summary.
    b.acousticAvailable = true;
    const SentimentMeetingSummary summary({a, b}, 20);

    ASSERT_EQ(summary.speakers.size(), 2u);
    // The source is put in front of the speaker key, so equal keys from two sources could not
    // merge into one speaker.
    EXPECT_EQ(summary.speakers[0].key, "A|source:A");
    EXPECT_EQ(summary.speakers[1].key, "B|source:B");
    EXPECT_EQ(momentIDs(summary), (std::vector<std::string>{"RB:u1", "RA:u1", "RB:u2"}));
    EXPECT_EQ(summary.moments[2].speaker, "") << "a key without a name";
    EXPECT_EQ(summary.moments[0].speaker, "Speaker source:B");
    EXPECT_TRUE(summary.acousticAvailable);
    EXPECT_EQ(summary.overview.flaggedMoments, 3);
    EXPECT_EQ(summary.overview.flaggedCounts.concern, 3);
    EXPECT_EQ(summary.overview.speakingSeconds, 8);
}

TEST(SentimentMeetingSummaryTest, TheLimitKeepsTheStrongestInTimeOrder) {
    std::vector<test::SentimentLine> lines;
    // Start times fall as the index rises, so the strongest utterances are the earliest and the
    // list is in reverse time order. Keeping 20 of 25 drops indexes 0 to 3 and one of the pair
    // that ties at 0.06.
    for (int i = 0; i < 25; ++i) {
        // Scores 0.01 … 0.25 by index, except two equal scores at the cut.
        lines.push_back({"u" + std::to_string(100 + i), 100.0 - i, "s1", true, (i + 1) / 100.0});
    }
    lines[4].concern = 0.06; // ties with lines[5]; lines[4] comes first
    const SentimentMeetingSummary summary({test::sentimentDocument("R", meeting, "A", lines)}, 20);
    ASSERT_EQ(summary.moments.size(), 20u);
    const auto ids = momentIDs(summary);
    // Earlier in a tie means earlier in the list, not in time: u104 starts at 96 and u105 at 95,
    // yet u104 is kept.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "R:u104"), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "R:u105"), ids.end()) << "the later of equal scores goes";
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "R:u103"), ids.end());
    EXPECT_TRUE(std::is_sorted(summary.moments.begin(), summary.moments.end(), [](const auto& x, const auto& y) {
        return x.utterance.start < y.utterance.start;
    }));

    // The limit shortens the list of moments only; the overview still counts all 25 flagged
    // utterances.
    const SentimentMeetingSummary none({test::sentimentDocument("R", meeting, "A", lines)}, 0);
    EXPECT_TRUE(none.moments.empty());
    EXPECT_EQ(none.overview.flaggedMoments, 25);
}

TEST(SentimentAnalyzerTest, OverviewWeighsValenceByDuration) {
    std::vector<UtteranceSentiment> utterances(3);
    utterances[0].start = 0;
    utterances[0].end = 3;
    utterances[0].valence = 1;
    utterances[1].start = 3;
    utterances[1].end = 4;
    utterances[1].valence = -1;
    utterances[2].start = 5;
    // An end that is not a number takes the utterance out of both sums; otherwise it would turn
    // the totals into NaN. The other two give (3 × 1 + 1 × -1) / 4 = 0.5 over 4 seconds, and the
    // pause from 4 to 5 is not counted.
    utterances[2].end = std::nan("");
    utterances[2].valence = -1;
    const SentimentOverview overview = SentimentAnalyzer::overview(utterances);
    EXPECT_EQ(overview.speakingSeconds, 4);
    EXPECT_EQ(overview.valence, 0.5);
    // With no speaking time there is nothing to divide by, so the default overview is expected.
    EXPECT_EQ(SentimentAnalyzer::overview({}), SentimentOverview{});
}

class SentimentArtifactsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    // Returns the error's text, or "loaded" when load does not throw, so a missing refusal shows
    // up as a plain string mismatch. Other exception types pass through and fail the test.
    std::string refusal(const std::string& transcriptID) const {
        try {
            SentimentArtifacts::load(transcriptID, folder);
        } catch (const CatalogError& error) {
            return error.description();
        }
        return "loaded";
    }
    // The file name is given separately from the document, which lets a test file a reading under
    // the wrong transcript ID.
    void store(const SentimentDocument& document, const std::string& name) const {
        fs::create_directories(folder / "sentiment");
        Archive::encode(document, folder / "sentiment" / (name + ".json"));
    }

    // Has to be declared before folder, whose initializer uses its path; members are initialized
    // in order of declaration.
    test::TemporaryFolder temporary;
    fs::path folder = temporary.path() / "meeting";
};

TEST_F(SentimentArtifactsTest, LoadsValidatedReadingsOfTheRevisionAskedFor) {
    EXPECT_FALSE(SentimentArtifacts::load("R1", folder)) << "no sentiment folder";
    const SentimentDocument document = test::sentimentDocument("R1", meeting, "A", {{"u1", 1, "s1", true, 0.5}});
    store(document, "R1");
    EXPECT_EQ(SentimentArtifacts::load("R1", folder), document);

    // The file R2.json holds a valid reading of R1. The ID inside must equal the one asked for,
    // whatever the file is called.
    store(document, "R2");
    EXPECT_EQ(refusal("R2"), "Sentiment sidecar does not match its transcript revision");
    EXPECT_EQ(refusal("R.1"), "Invalid sentiment location");
    EXPECT_EQ(refusal(std::string(129, 'a')), "Invalid sentiment location");

    // The link leads to a readable reading of R1, whose ID would not match R3 either. The message
    // expected shows that the file type is checked before the content.
    fs::create_symlink(folder / "sentiment" / "R1.json", folder / "sentiment" / "R3.json");
    EXPECT_EQ(refusal("R3"), "Sentiment sidecar has an unexpected file type");

    SentimentDocument newer = document;
    // The ID is made to match the file name, so that the schema version is the one thing left to
    // refuse.
    newer.transcriptID = "R4";
    newer.schemaVersion = 2;
    store(newer, "R4");
    EXPECT_EQ(refusal("R4"), "Invalid sentiment signals");
}

} // namespace
} // namespace mirvak
