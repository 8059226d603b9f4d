/*
 * Checks how meeting insights and speaking habits are computed, cached and cancelled. Insights
 * asked for directly are stored under keys starting with "review:", those read for the habits
 * under "folder:", and both keys end in transcript ids, so a corrected transcript gets a new
 * entry. The tests read keys(), which lists the oldest entry first, to see what was stored or
 * evicted. A token that is already stopped tells a hit from a miss: a hit still answers, while a
 * miss throws CancellationError. Results arrive through futures, so an exception appears only at
 * get().
 */
#include "Mirvak/meeting/MeetingInsightsService.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// One video, one audio and one microphone source, so a test can pick a source that counts as a
// track or one that doesn't. The defaults give a finished meeting; the habits tests set the start
// and state themselves.
Meeting callWithMicrophone(double startedAt = 0, SessionState state = SessionState::finalized) {
    Meeting meeting("Design review", 0,
                    {{"meeting_view", "Meeting window", "video"},
                     {"application_audio", "Meeting audio", "audio"},
                     {"mic", "Headset", "microphone"}},
                    std::string("mic"));
    meeting.state = state;
    meeting.startedAt = Date{startedAt};
    return meeting;
}

// A transcript with one utterance. Its id ends up in the cache key and in transcriptIDs, which is
// how the tests tell which revision was used.
TranscriptDocument transcript(const Meeting& meeting, const std::string& id, const std::string& source,
                              const std::string& text = "Well, um, I think we should ship it.") {
    return TranscriptDocument(id, meeting.id(), source, "model", "en",
                              {TranscriptUtterance{"u1", 1, 6, text, std::nullopt, std::nullopt}});
}

// A stand-alone value for tests that only care about keys. The name is put in transcriptIDs merely
// to make values differ.
MeetingInsights valueNamed(const std::string& name) {
    MeetingInsights insights;
    insights.transcriptIDs = {name};
    return insights;
}

// Stopping can't be undone, so one shared source serves every call, and asking it to stop again
// changes nothing.
std::stop_token stopped() {
    static std::stop_source source;
    source.request_stop();
    return source.get_token();
}

TEST(MeetingInsightsServiceTest, AMeetingWithoutTracksAnswersNoneAndCachesNothing) {
    MeetingInsightsService service;
    const Meeting meeting = callWithMicrophone();
    // The only transcript belongs to the video source, which isn't a track, so the answer is the
    // same as for no transcripts at all.
    EXPECT_EQ(service.insights(meeting, {transcript(meeting, "v1", "meeting_view")}).get(), std::nullopt);
    EXPECT_EQ(service.insights(meeting, {}).get(), std::nullopt);
    EXPECT_TRUE(service.keys().get().empty());
}

TEST(MeetingInsightsServiceTest, TheSameMeetingIsAnsweredFromTheCacheEvenForACancelledCaller) {
    MeetingInsightsService service;
    const Meeting meeting = callWithMicrophone();
    const std::vector<TranscriptDocument> transcripts{transcript(meeting, "m1", "mic"),
                                                      transcript(meeting, "a1", "application_audio")};
    // A miss checks the caller first and stores nothing for it.
    EXPECT_THROW(service.insights(meeting, transcripts, stopped()).get(), CancellationError);
    EXPECT_TRUE(service.keys().get().empty());

    const auto first = service.insights(meeting, transcripts).get();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->transcriptIDs, (std::vector<std::string>{"m1", "a1"}));
    // The same stopped token that threw above now gets an answer, so the cache is looked at before
    // the token.
    EXPECT_EQ(service.insights(meeting, transcripts, stopped()).get(), first);
    // The key lists source=transcript pairs, the microphone first, and there is one entry although
    // three calls were made.
    EXPECT_EQ(service.keys().get(), std::vector<std::string>{"review:" + meeting.id() + "|mic=m1,application_audio=a1"});
}

TEST(MeetingInsightsServiceTest, ANewRevisionIsANewKeyAndTheOldEntryStays) {
    MeetingInsightsService service;
    const Meeting meeting = callWithMicrophone();
    ASSERT_TRUE(service.insights(meeting, {transcript(meeting, "m1", "mic")}).get());
    const auto corrected =
        service.insights(meeting, {transcript(meeting, "m1", "mic"), transcript(meeting, "m2", "mic", "Ship it.")})
            .get();
    ASSERT_TRUE(corrected);
    EXPECT_EQ(corrected->transcriptIDs, std::vector<std::string>{"m2"});
    EXPECT_EQ(service.keys().get(), (std::vector<std::string>{"review:" + meeting.id() + "|mic=m1",
                                                              "review:" + meeting.id() + "|mic=m2"}));
}

TEST(MeetingInsightsServiceTest, TheFirstKeyStoredIsEvictedFirstEvenWhenJustRead) {
    MeetingInsightsService service;
    const Meeting meeting = callWithMicrophone();
    const std::vector<TranscriptDocument> transcripts{transcript(meeting, "m1", "mic")};
    ASSERT_TRUE(service.insights(meeting, transcripts).get());
    // Starts at 1 because the insights call above already filled one place; the loop brings the
    // cache exactly to its capacity without evicting anything. The futures are dropped, so the
    // size check relies on keys() seeing the stores made before it.
    for (std::size_t i = 1; i < MeetingInsightsService::capacity; ++i) {
        service.store(valueNamed("v" + std::to_string(i)), "folder:/m" + std::to_string(i) + "|r");
    }
    ASSERT_EQ(service.keys().get().size(), MeetingInsightsService::capacity);
    // A hit does not make the entry younger.
    ASSERT_TRUE(service.insights(meeting, transcripts, stopped()).get());
    // One entry too many. The review key was stored first, so it goes although it was read a
    // moment ago, and "folder:/m1|r" becomes the oldest.
    service.store(valueNamed("last"), "folder:/last|r").get();
    const std::vector<std::string> keys = service.keys().get();
    ASSERT_EQ(keys.size(), MeetingInsightsService::capacity);
    EXPECT_EQ(keys.front(), "folder:/m1|r");
    EXPECT_EQ(keys.back(), "folder:/last|r");
    // A stopped caller gets an answer only from the cache, so the exception proves that the entry
    // is gone.
    EXPECT_THROW(service.insights(meeting, transcripts, stopped()).get(), CancellationError);
}

TEST(MeetingInsightsServiceTest, StoringUnderAPresentKeyKeepsItsPlaceInTheOrder) {
    MeetingInsightsService service;
    for (std::size_t i = 0; i < MeetingInsightsService::capacity; ++i) {
        service.store(valueNamed("v"), "k" + std::to_string(i));
    }
    // k0 gets a new value but stays the oldest, so "extra" pushes it out and k1 comes to the
    // front. Had the second store moved it to the back, k1 would have been evicted and k2 would be
    // first.
    service.store(valueNamed("newer"), "k0");
    service.store(valueNamed("extra"), "extra").get();
    const std::vector<std::string> keys = service.keys().get();
    ASSERT_EQ(keys.size(), MeetingInsightsService::capacity);
    EXPECT_EQ(keys.front(), "k1");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "k0"), 0);
}

// Meetings in folders of their own, recent ones around `now`.
class SpeakingHabitsServiceTest : public testing::Test {
protected:
    // Seconds since 1970. A fixed moment passed to the service keeps the window's edges exact,
    // whatever the clock says.
    static constexpr double now = 2'000'000'000;
    static constexpr double day = 86'400;
    TemporaryFolder temporary;

    // Writes a meeting into a folder of its own and returns its entry. The transcript is named
    // after the folder ("good" gives "good-mic") and has seven words, two of them "um", so
    // expected totals are multiples of those.
    ArchiveEntry meetingAt(const std::string& name, double startedAt, SessionState state = SessionState::finalized,
                           bool transcribed = true) {
        const fs::path folder = temporary.path() / name;
        fs::create_directories(folder);
        const Meeting meeting = callWithMicrophone(startedAt, state);
        Archive::save(meeting, folder);
        if (transcribed) {
            TranscriptArtifacts::save(transcript(meeting, name + "-mic", "mic", "Um, so, um, we ship it today."),
                                      folder);
        }
        return ArchiveEntry(folder, meeting);
    }
};

// The window runs from exactly 30 days before `now` up to `now`. One second outside either end is
// left out, and so are meetings still recording or paused, while an incomplete one counts as
// finished.
TEST_F(SpeakingHabitsServiceTest, CountsTheFinishedMeetingsOfTheLastDaysBothEndsIncluded) {
    MeetingInsightsService service;
    const std::vector<ArchiveEntry> entries{
        meetingAt("oldest-counted", now - 30 * day),
        meetingAt("too-old", now - 30 * day - 1),
        meetingAt("now", now, SessionState::incomplete),
        meetingAt("future", now + 1),
        meetingAt("recording", now - day, SessionState::recording),
        meetingAt("paused", now - day, SessionState::paused),
    };
    const SpeakingHabits habits = service.speakingHabits(entries, Date{now}, 30).get();
    EXPECT_EQ(habits.meetingCount, 2);
    // Two counted meetings of seven words with two "um" each: 14 words and 4 fillers.
    EXPECT_EQ(habits.words, 14);
    EXPECT_EQ(habits.topFillers, (std::vector<MeetingInsights::Filler>{{"um", 4}}));
    EXPECT_EQ(service.keys().get(),
              (std::vector<std::string>{"folder:" + entries[0].directory.string() + "|oldest-counted-mic",
                                        "folder:" + entries[2].directory.string() + "|now-mic"}));
    // Asked again, the folders are answered from the cache.
    EXPECT_EQ(service.speakingHabits(entries, Date{now}, 30).get(), habits);
    EXPECT_EQ(service.keys().get().size(), 2u);
}

TEST_F(SpeakingHabitsServiceTest, UnreadableFoldersAreLeftOutAndTheOthersCount) {
    MeetingInsightsService service;
    const ArchiveEntry unlistable = meetingAt("unlistable", now - day, SessionState::finalized, false);
    // The meeting was made without transcripts, so the name is free for a plain file, and listing
    // it as a folder fails.
    std::ofstream(unlistable.directory / "transcripts") << "a file where the folder belongs";
    const ArchiveEntry broken = meetingAt("broken", now - day);
    // Replaces a valid transcript with broken JSON. The stream is a temporary and closes at the
    // end of the statement, so the content is on disk before the service reads it.
    std::ofstream(broken.directory / "transcripts" / "broken-mic" / "transcript.json") << "{";
    const std::vector<ArchiveEntry> entries{
        meetingAt("untranscribed", now - day, SessionState::finalized, false), unlistable, broken,
        meetingAt("good", now - day)};
    const SpeakingHabits habits = service.speakingHabits(entries, Date{now}, 30).get();
    // Only "good" counts. The untranscribed meeting doesn't raise the count either, and none of
    // the three others leaves a key behind.
    EXPECT_EQ(habits.meetingCount, 1);
    EXPECT_EQ(service.keys().get(),
              std::vector<std::string>{"folder:" + entries[3].directory.string() + "|good-mic"});
}

// A corrected transcript of a cached meeting is a new revision folder, so
// a new fingerprint: the habits are computed again from the correction.
// The shared listing gives the same answer as a copy.
TEST_F(SpeakingHabitsServiceTest, ACorrectedRevisionOfACachedMeetingChangesTheHabits) {
    MeetingInsightsService service;
    const ArchiveEntry entry = meetingAt("corrected", now - day);
    const auto listing = std::make_shared<const std::vector<ArchiveEntry>>(std::vector<ArchiveEntry>{entry});
    const SpeakingHabits before = service.speakingHabits(listing, Date{now}, 30).get();
    EXPECT_EQ(before.topFillers, (std::vector<MeetingInsights::Filler>{{"um", 2}}));
    EXPECT_EQ(service.speakingHabits(std::vector<ArchiveEntry>{entry}, Date{now}, 30).get(), before);

    // Same source but a new id, so it is saved beside the first transcript and not over it.
    TranscriptArtifacts::save(transcript(entry.meeting, "corrected-mic-2", "mic", "Uh, we ship it today."),
                              entry.directory);
    const SpeakingHabits after = service.speakingHabits(listing, Date{now}, 30).get();
    // The correction replaces the old text and isn't added to it: no "um" is left, and the words
    // are the five of the new sentence, not twelve.
    EXPECT_EQ(after.topFillers, (std::vector<MeetingInsights::Filler>{{"uh", 1}}));
    EXPECT_EQ(after.words, 5);
    EXPECT_EQ(service.keys().get().size(), 2u) << "the old key stays until evicted";
}

TEST_F(SpeakingHabitsServiceTest, CancellationMidRunKeepsWhatWasAlreadyCached) {
    std::stop_source stop;
    int loads = 0;
    MeetingInsightsService::Reads reads = MeetingInsightsService::Reads::ofFolders();
    // Copied before the member is replaced. Calling reads.insights from inside the new function
    // would call itself without end.
    const auto load = reads.insights;
    reads.insights = [&](const fs::path& folder, const Meeting& meeting) {
        ++loads;
        // The caller goes away while the first meeting is being read.
        stop.request_stop();
        return load(folder, meeting);
    };
    MeetingInsightsService service(reads);
    const std::vector<ArchiveEntry> entries{meetingAt("first", now - 2 * day), meetingAt("second", now - day)};
    // The stop arrives during the first read, which still finishes and is cached. The second
    // folder is never read, so loads stays at 1, and the caller gets the exception instead of
    // habits built from half the meetings.
    EXPECT_THROW(service.speakingHabits(entries, Date{now}, 30, stop.get_token()).get(), CancellationError);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(service.keys().get(),
              std::vector<std::string>{"folder:" + entries[0].directory.string() + "|first-mic"});
}

} // namespace
} // namespace mirvak::test
