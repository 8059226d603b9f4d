/*
 * Checks the path from a meeting's manifest and transcripts to its insights, and from several
 * meetings' insights to one summary of speaking habits. The input tests work on values in memory:
 * MeetingInsightsInput::of picks tracks and recorded intervals, and revisionKey names that choice.
 * The loader tests run on a real folder: the fixture saves a manifest there, and the tests then
 * add transcripts or broken files, so what a load sees depends on the saves made before it. The
 * habits tests skip both stages and build MeetingInsights by hand, which lets their sums be
 * checked by arithmetic.
 */
#include "MirvakCore/analytics/MeetingInsightsCalculator.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/analytics/MeetingInsightsLoader.h"
#include "MirvakCore/analytics/SpeakingHabits.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "tests/MirvakCore/analytics/CommittedSegments.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Role = MeetingInsights::Role;

using test::segmentOf;

// The window, the meeting application's audio and two microphones.
Meeting meetingWithTwoMicrophones(std::optional<std::string> primary = std::nullopt) {
    // The order of the sources matters to the tests: mic-a is listed before mic-b, so it wins when
    // no primary microphone is named.
    Meeting meeting("Weekly sync", 0,
                    {{"meeting_view", "Meeting window", "video"},
                     {"mic-a", "Headset", "microphone"},
                     {"application_audio", "Meeting audio", "audio"},
                     {"mic-b", "Laptop", "microphone"}},
                    primary);
    meeting.state = SessionState::finalized;
    return meeting;
}

// Binds the transcript to the given meeting's id, so a revision built from a different meeting
// counts as foreign. The utterance is the same for every call, which lets tests compare utterances
// between two calls.
TranscriptDocument revision(const Meeting& meeting, const std::string& id, const std::string& source,
                            const std::string& language = "en-US") {
    return TranscriptDocument(id, meeting.id(), source, "model", language,
                              {TranscriptUtterance{"u1", 0, 4, "Hello there.", std::nullopt, std::nullopt}});
}

// Flattens each track to "role:source=transcript", for example "you:mic-a=a1", so one comparison
// covers role, choice of source, choice of revision and order.
std::vector<std::string> tracksOf(const MeetingInsightsInput& input) {
    std::vector<std::string> tracks;
    for (const auto& track : input.tracks) {
        tracks.push_back(std::string(toString(track.role)) + ":" + track.sourceID + "=" + track.transcriptID);
    }
    return tracks;
}

TEST(MeetingInsightsInputTest, TracksAreTheUsersMicrophoneAndTheMeetingAudio) {
    const Meeting meeting = meetingWithTwoMicrophones();
    Meeting withPrimaryB = meetingWithTwoMicrophones("mic-b");
    // Has the same sources as the first meeting, so only the meeting id can tell their transcripts
    // apart.
    Meeting foreign = meetingWithTwoMicrophones();
    // meeting, transcripts (in creation order), tracks
    struct Case {
        const char* name;
        Meeting meeting;
        std::vector<TranscriptDocument> transcripts;
        std::vector<std::string> tracks;
    };
    // In the first case b1 is created before a1 and mic-a still wins, so the manifest's order
    // decides and not the transcripts' order. Both microphones have a transcript there, yet only
    // one "you" track comes out. Among revisions of one source the later in the list wins, which
    // is why app2 replaces app1.
    const Case cases[] = {
        {"first microphone in manifest order",
         meeting,
         {revision(meeting, "b1", "mic-b"), revision(meeting, "a1", "mic-a"),
          revision(meeting, "app1", "application_audio")},
         {"you:mic-a=a1", "others:application_audio=app1"}},
        {"the primary microphone first",
         withPrimaryB,
         {revision(withPrimaryB, "a1", "mic-a"), revision(withPrimaryB, "b1", "mic-b")},
         {"you:mic-b=b1"}},
        {"a primary microphone without transcript is passed over",
         withPrimaryB,
         {revision(withPrimaryB, "a1", "mic-a")},
         {"you:mic-a=a1"}},
        {"the latest revision per source",
         meeting,
         {revision(meeting, "app1", "application_audio"), revision(meeting, "app2", "application_audio")},
         {"others:application_audio=app2"}},
        {"another meeting's transcript is ignored",
         meeting,
         {revision(meeting, "app1", "application_audio"), revision(foreign, "app9", "application_audio")},
         {"others:application_audio=app1"}},
        {"video transcripts give no track", meeting, {revision(meeting, "v1", "meeting_view")}, {}},
        {"no transcripts", meeting, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tracksOf(MeetingInsightsInput::of(c.meeting, c.transcripts)), c.tracks);
        // The cache's key without the input agrees with the input's.
        EXPECT_EQ(MeetingInsightsInput::revisionKey(c.meeting, c.transcripts),
                  MeetingInsightsInput::of(c.meeting, c.transcripts).revisionKey());
    }
}

TEST(MeetingInsightsInputTest, TrackLanguageComesFromTheTranscriptsCode) {
    const Meeting meeting = meetingWithTwoMicrophones();
    // A region suffix does not prevent a match: "pt-BR" gives Portuguese. A code that maps to no
    // SpeechLanguage, here "de", leaves the language empty but keeps the track.
    const auto input = MeetingInsightsInput::of(
        meeting, {revision(meeting, "a1", "mic-a", "pt-BR"), revision(meeting, "app1", "application_audio", "de")});
    ASSERT_EQ(input.tracks.size(), 2u);
    EXPECT_EQ(input.tracks[0].language, SpeechLanguage::portuguese);
    EXPECT_EQ(input.tracks[1].language, std::nullopt);
    EXPECT_EQ(input.tracks[0].utterances, revision(meeting, "a1", "mic-a").utterances);
}

TEST(MeetingInsightsInputTest, RecordedTimeIsEveryValidSegmentOfTheAudioSources) {
    Meeting meeting = meetingWithTwoMicrophones();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last argument is a duration, so (40, 20) covers 40 to 60. Dropped are the video segment,
    // the zero duration, the negative start, the source missing from the manifest and the NaN
    // start. What remains is mic-b's 0 to 30 and the meeting audio's 40 to 60.
    meeting.segments = {segmentOf("meeting_view", 0, 100), segmentOf("mic-b", 0, 30),
                        segmentOf("application_audio", 10, 0), segmentOf("application_audio", -1, 5),
                        segmentOf("application_audio", 40, 20), segmentOf("unlisted", 0, 500),
                        segmentOf("mic-a", nan, 3)};
    // No transcript is passed: recorded time comes from the segments alone, and mic-b counts
    // although it has no track.
    const auto input = MeetingInsightsInput::of(meeting, {});
    const std::vector<MeetingInsightsInput::Interval> recorded{{0, 30}, {40, 60}};
    EXPECT_EQ(input.recorded, recorded);
    EXPECT_TRUE(input.tracks.empty());
}

TEST(MeetingInsightsInputTest, RevisionKeyNamesEachTracksSourceAndRevision) {
    const Meeting meeting = meetingWithTwoMicrophones();
    // The transcripts are passed with the meeting audio first, but the key follows the order of
    // the tracks, where the user's microphone leads.
    EXPECT_EQ(MeetingInsightsInput::of(meeting, {revision(meeting, "r2", "application_audio"),
                                                 revision(meeting, "r1", "mic-a")})
                  .revisionKey(),
              "mic-a=r1,application_audio=r2");
    EXPECT_EQ(MeetingInsightsInput::of(meeting, {}).revisionKey(), "");
}

// Gives each test its own folder holding a saved manifest and no transcripts. The in-memory
// meeting stays equal to the saved one, so tests can pass either and compare the results.
class MeetingInsightsLoaderTest : public testing::Test {
protected:
    // Must be declared before folder, whose initialiser calls temporary.path(); members are
    // initialised in the order of their declaration.
    test::TemporaryFolder temporary;
    fs::path folder = temporary.path() / "meeting";
    Meeting meeting = meetingWithTwoMicrophones();

    void SetUp() override {
        fs::create_directories(folder);
        // Set before the save so that the manifest on disk carries the 60 seconds expected later
        // as the recorded duration.
        meeting.segments = {segmentOf("mic-a", 0, 60)};
        Archive::save(meeting, folder);
    }
};

TEST_F(MeetingInsightsLoaderTest, FingerprintListsTheRevisionsAndChangesWithThem) {
    EXPECT_EQ(MeetingInsightsLoader::revisionFingerprint(folder), "");
    // Saved in the order r-b, r-a but expected as "r-a,r-b": the fingerprint is sorted by id and
    // does not depend on the order of saving.
    TranscriptArtifacts::save(revision(meeting, "r-b", "mic-a"), folder);
    TranscriptArtifacts::save(revision(meeting, "r-a", "application_audio"), folder);
    // A dot folder beside the revisions must not enter the fingerprint, or it would change without
    // any new transcript.
    fs::create_directories(folder / "transcripts" / ".staging-1");
    EXPECT_EQ(MeetingInsightsLoader::revisionFingerprint(folder), "r-a,r-b");
    // A second revision of mic-a is added to the list and does not replace r-b: unlike
    // revisionKey, the fingerprint names superseded revisions too.
    TranscriptArtifacts::save(revision(meeting, "r-c", "mic-a"), folder);
    EXPECT_EQ(MeetingInsightsLoader::revisionFingerprint(folder), "r-a,r-b,r-c");
}

TEST_F(MeetingInsightsLoaderTest, FingerprintOfAnUnlistableFolderThrows) {
    // A file where the folder belongs cannot be listed, whoever asks.
    std::ofstream(folder / "transcripts") << "not a folder";
    EXPECT_ANY_THROW(MeetingInsightsLoader::revisionFingerprint(folder));
}

TEST_F(MeetingInsightsLoaderTest, InsightsFromTheFolderEqualThoseFromLoadedValues) {
    // The manifest alone is not enough: with no transcript there is no track, and the result is
    // empty instead of insights full of zeros.
    EXPECT_EQ(MeetingInsightsLoader::insights(folder, std::nullopt), std::nullopt);
    TranscriptArtifacts::save(revision(meeting, "r-a", "mic-a"), folder);
    const auto fromFolder = MeetingInsightsLoader::insights(folder, std::nullopt);
    ASSERT_TRUE(fromFolder);
    // Passing nullopt makes the loader read the manifest from the folder; here the same data is
    // passed as values, so both overloads must agree.
    EXPECT_EQ(fromFolder, MeetingInsightsLoader::insights(meeting, TranscriptArtifacts::loadAll(folder)));
    EXPECT_EQ(fromFolder->transcriptIDs, std::vector<std::string>{"r-a"});
    EXPECT_DOUBLE_EQ(fromFolder->recordedDuration, 60);
    // The manifest given is used as it is: a meeting without microphones has
    // no track for the microphone's transcript.
    Meeting withoutMicrophones = meeting;
    // The manifest on disk still lists mic-a, so an empty result shows that the loader did not
    // fall back to it.
    withoutMicrophones.sources = {{"application_audio", "Meeting audio", "audio"}};
    EXPECT_EQ(MeetingInsightsLoader::insights(folder, withoutMicrophones), std::nullopt);
}

TEST_F(MeetingInsightsLoaderTest, UnreadableManifestOrTranscriptsFailTheLoad) {
    TranscriptArtifacts::save(revision(meeting, "r-a", "mic-a"), folder);
    {
        // The inner block closes the stream, which flushes the lone brace to disk before the load
        // reads it.
        std::ofstream(folder / "transcripts" / "r-a" / "transcript.json") << "{";
    }
    // The manifest is passed in, so the failure can only come from the broken transcript: it is
    // reported and not skipped.
    EXPECT_ANY_THROW(MeetingInsightsLoader::insights(folder, meeting));
    fs::remove(folder / "manifest.json");
    EXPECT_ANY_THROW(MeetingInsightsLoader::insights(folder, std::nullopt));
}

// Insights in which "You" spoke for `talk` seconds with `words` words.
MeetingInsights spoke(double talk, std::int64_t words, bool othersHeard = true,
                      std::vector<MeetingInsights::Filler> fillers = {}) {
    // The shares are fixed at 0.5 and not computed from talk. A test that needs another share
    // overwrites yourTalkShare afterwards.
    MeetingInsights insights;
    MeetingInsights::Participant you;
    you.id = "you";
    you.name = "You";
    you.role = Role::you;
    you.talkTime = talk;
    you.words = words;
    // Zero talk gives a participant without passages, which models a microphone transcript in
    // which the user said nothing.
    you.passages = talk > 0 ? 1 : 0;
    you.talkShare = 0.5;
    insights.participants.push_back(you);
    insights.hasMicrophoneTranscript = true;
    insights.hasOthersTranscript = othersHeard;
    insights.yourTalkShare = 0.5;
    insights.yourWords = words;
    insights.yourFillers = std::move(fillers);
    return insights;
}

TEST(SpeakingHabitsTest, AggregatesTheMeetingsWhereYouSpoke) {
    MeetingInsights silent = spoke(0, 0);
    MeetingInsights quarter = spoke(4, 10, true, {{"um", 2}, {"like", 1}});
    quarter.yourTalkShare = 0.25;
    const MeetingInsights alone = spoke(4, 10, false, {{"like", 3}});
    MeetingInsights others;
    others.hasOthersTranscript = true;

    // Three of the five meetings count: the silent one has no speech by the user and the last has
    // no microphone transcript.
    const SpeakingHabits habits({silent, quarter, spoke(4, 10, true, {{"so", 1}}), alone, others}, 5);
    EXPECT_EQ(habits.meetingCount, 3);
    EXPECT_EQ(habits.words, 30);
    ASSERT_TRUE(habits.averageTalkShare);
    // Only meetings where others were heard enter the average: (0.25 + 0.5) / 2 = 0.375. Including
    // the meeting alone would give about 0.417.
    EXPECT_DOUBLE_EQ(*habits.averageTalkShare, 0.375);
    ASSERT_TRUE(habits.averageWordsPerMinute);
    // 30 words in 12 seconds, though no meeting reaches 10 seconds alone.
    EXPECT_DOUBLE_EQ(*habits.averageWordsPerMinute, 150);
    // The meeting alone still counts here: 2 + 1 from the first, 1 from the second and 3 from the
    // third. "like" adds up across meetings to 1 + 3 = 4 and so overtakes "um".
    EXPECT_EQ(habits.fillerCount, 7);
    const std::vector<MeetingInsights::Filler> top{{"like", 4}, {"um", 2}, {"so", 1}};
    EXPECT_EQ(habits.topFillers, top);
    ASSERT_TRUE(habits.fillersPerHundredWords());
    EXPECT_NEAR(*habits.fillersPerHundredWords(), 700.0 / 30.0, 1e-9);

    // A negative limit acts as zero. The limit shortens only the list of top fillers, so the count
    // stays at 2 + 1 = 3.
    const SpeakingHabits limited({quarter}, -1);
    EXPECT_TRUE(limited.topFillers.empty());
    EXPECT_EQ(limited.fillerCount, 3);
    EXPECT_EQ(SpeakingHabits({quarter}, 1).topFillers, (std::vector<MeetingInsights::Filler>{{"um", 2}}));
}

TEST(SpeakingHabitsTest, MeetingsWithoutYourSpeechGiveNothing) {
    // Nothing is left to divide by, so the averages and the filler rate stay empty, and the result
    // equals a default SpeakingHabits.
    const SpeakingHabits habits({spoke(0, 0), MeetingInsights()}, 5);
    EXPECT_EQ(habits, SpeakingHabits());
    EXPECT_FALSE(habits.fillersPerHundredWords());
    EXPECT_FALSE(habits.averageTalkShare);
    EXPECT_FALSE(habits.averageWordsPerMinute);
}

} // namespace
} // namespace mirvak
