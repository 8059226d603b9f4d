/*
 * Checks the figures calculated from a meeting's transcripts: talk time, pace, speakers,
 * interruptions, monologues, silence, questions and filler words. Small helpers build utterances
 * and wrap them into a microphone track for "You" or a track for the others, and calculate()
 * passes these with the recorded intervals to the calculator. Times are seconds from a common
 * zero, so speech on different tracks can be compared directly. Most rules are pinned at their
 * exact limit and just beyond it, where a changed comparison would show.
 */
#include "MirvakCore/analytics/MeetingInsightsCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mirvak {
namespace {

using Role = MeetingInsights::Role;
using Track = MeetingInsightsInput::Track;

// One utterance: start, end, text and, for the others' tracks, the speaker.
TranscriptUtterance said(double start, double end, std::string text = "words here",
                         std::optional<std::string> speaker = std::nullopt,
                         std::optional<std::string> speakerID = std::nullopt) {
    // Kept across calls, so utterance IDs do not repeat within a run. They depend on which tests
    // ran before, and no expected value here contains one.
    static int counter = 0;
    return {"u" + std::to_string(++counter), start, end, std::move(text), std::move(speaker), std::move(speakerID)};
}

// English is the default, so a test about detecting the language has to pass std::nullopt
// explicitly. The third field, "r-mic", is what later appears among the transcript IDs.
Track you(std::vector<TranscriptUtterance> utterances, std::optional<SpeechLanguage> language = SpeechLanguage::english) {
    return {"mic", Role::you, "r-mic", language, std::move(utterances)};
}

// Pass a different source to get a second track of the others. Interruptions are counted between
// tracks, so that changes the result.
Track others(std::vector<TranscriptUtterance> utterances, std::string source = "application_audio") {
    return {source, Role::others, "r-" + source, std::nullopt, std::move(utterances)};
}

MeetingInsights calculate(std::vector<Track> tracks, std::vector<MeetingInsightsInput::Interval> recorded = {}) {
    return MeetingInsightsCalculator::calculate(MeetingInsightsInput(std::move(tracks), std::move(recorded)));
}

// Without tracks nothing is known about speech, so silence is 0 even though 20 s were recorded.
// The gap of 20 s is the time up to the last interval's end, 40 s, less the 20 s recorded; it
// includes the 10 s before the first interval.
TEST(MeetingInsightsCalculatorTest, NoTracksGiveNoParticipantsAndNoSilence) {
    const MeetingInsights insights = calculate({}, {{10, 20}, {30, 40}});
    EXPECT_TRUE(insights.participants.empty());
    EXPECT_TRUE(insights.isEmpty());
    EXPECT_FALSE(insights.hasMicrophoneTranscript);
    EXPECT_FALSE(insights.hasOthersTranscript);
    EXPECT_DOUBLE_EQ(insights.recordedDuration, 20);
    EXPECT_DOUBLE_EQ(insights.gapDuration, 20);
    EXPECT_DOUBLE_EQ(insights.silenceDuration, 0);
    EXPECT_FALSE(insights.longestMonologue);
    // The order in which intervals are passed must make no difference.
    EXPECT_EQ(insights, calculate({}, {{30, 40}, {10, 20}}));
}

TEST(MeetingInsightsCalculatorTest, AYouTrackWithoutValidSpeechStillListsYou) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four ways to be invalid: a negative start, no length, a start that is not a number and an
    // endless end. They are dropped one by one, but the track itself still produces the
    // participant "You" with zeros.
    const MeetingInsights insights =
        calculate({you({said(-0.1, 3), said(4, 4), said(nan, 5), said(1, std::numeric_limits<double>::infinity())})});
    // Ends the test here if the list has another size, since the next line reads its first
    // element.
    ASSERT_EQ(insights.participants.size(), 1u);
    const auto& me = insights.participants[0];
    EXPECT_EQ(me.id, "you");
    EXPECT_EQ(me.name, "You");
    EXPECT_EQ(me.passages, 0);
    EXPECT_EQ(me.words, 0);
    EXPECT_DOUBLE_EQ(me.talkTime, 0);
    EXPECT_TRUE(insights.isEmpty());
    // Absent and not 0, because there is no talk time to divide by.
    EXPECT_FALSE(insights.yourTalkShare);
    // Depends on the track being there, not on whether it holds valid speech.
    EXPECT_TRUE(insights.hasMicrophoneTranscript);
    EXPECT_EQ(insights.transcriptIDs, std::vector<std::string>{"r-mic"});
}

// Talk time is the union of a participant's passages: 0 to 6 and 4 to 10 make 10 s, not 12. Six
// words in those 10 s give 6 / 10 * 60 = 36 words per minute.
TEST(MeetingInsightsCalculatorTest, TalkTimeCountsOverlapsOnceAndPaceNeedsTenSeconds) {
    // utterances of "You", talk time, words per minute (none: absent)
    struct Case {
        const char* name;
        std::vector<TranscriptUtterance> utterances;
        double talkTime;
        std::optional<double> pace;
    };
    const std::string thirty = "one two three four five six seven eight nine ten one two three four five six seven "
                               "eight nine ten one two three four five six seven eight nine ten";
    // Thirty words in 9.9 s give no pace, while in exactly 10 s they give 180. Text without words
    // gives talk time but no pace, instead of a pace of 0.
    const Case cases[] = {
        {"overlapping", {said(0, 6, "a b c"), said(4, 10, "d e f")}, 10, 36},
        {"touching", {said(0, 5, "a b c"), said(5, 10, "d e f")}, 10, 36},
        {"just under ten seconds", {said(0, 9.9, thirty)}, 9.9, std::nullopt},
        {"exactly ten seconds", {said(0, 10, thirty)}, 10, 180},
        {"no words", {said(0, 20, "...")}, 20, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingInsights insights = calculate({you(c.utterances)});
        ASSERT_FALSE(insights.participants.empty());
        const auto& me = insights.participants.front();
        EXPECT_DOUBLE_EQ(me.talkTime, c.talkTime);
        // Checked before the values, because the comparison below is skipped when either side is
        // absent.
        EXPECT_EQ(me.wordsPerMinute.has_value(), c.pace.has_value());
        if (me.wordsPerMinute && c.pace) {
            EXPECT_DOUBLE_EQ(*me.wordsPerMinute, *c.pace);
        }
    }
}

// An ID decides first, then a trimmed name, and the rest goes into the common "Others". That takes
// in the two placeholder names, the missing name and the blank one, four passages in all. With an
// ID, a placeholder name still makes a speaker of its own, as "C" shows. Nameless IDs are numbered
// by first appearance, so B, heard first, is "Speaker 1".
TEST(MeetingInsightsCalculatorTest, SpeakersOfTheOthersAreSplitByIdThenName) {
    const MeetingInsights insights = calculate({others({
        said(0, 1, "x", std::nullopt, "B"),
        said(1, 3, "x", std::nullopt, "A"),
        said(3, 4, "x", std::nullopt, "B"),
        said(4, 4.5, "x", "  Dana  "),
        said(5, 6, "x", "Overlapping speakers"),
        said(6, 7, "x", "Multiple speakers"),
        said(7, 7.5, "x", "Overlapping speakers", "C"),
        said(8, 8.2, "x"),
        said(9, 9.1, "x", "   "),
    })});
    // id, name, passages
    const std::tuple<std::string, std::string, std::int64_t> expected[] = {
        {"others", "Others", 4},
        {"speaker:id:B", "Speaker 1", 2},
        {"speaker:id:A", "Speaker 2", 1},
        {"speaker:name:Dana", "Dana", 1},
        {"speaker:id:C", "Overlapping speakers", 1},
    };
    ASSERT_EQ(insights.participants.size(), std::size(expected));
    // Position matters as well. "Others" leads with 2.3 s of talk; B and A tie at 2 s, Dana and C
    // at half a second, and within both ties the one heard first comes first.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(insights.participants[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(insights.participants[i].name, std::get<1>(expected[i]));
        EXPECT_EQ(insights.participants[i].passages, std::get<2>(expected[i]));
        EXPECT_EQ(insights.participants[i].role, Role::others);
    }
    // Without a microphone track the share is absent, while the word count is simply 0.
    EXPECT_FALSE(insights.yourTalkShare);
    EXPECT_EQ(insights.yourWords, 0);
}

TEST(MeetingInsightsCalculatorTest, ParticipantsListYouFirstThenByTalkTimeInCreationOrder) {
    // "You" comes first with just 30 s of speech. The other two have 50 s each, so their order
    // shows that a tie keeps the order in which the participants appeared.
    const MeetingInsights insights = calculate({
        you({said(200, 230)}),
        others({said(0, 50, "x", "Speaker One"), said(60, 110, "x")}),
    });
    std::vector<std::string> names;
    for (const auto& p : insights.participants) {
        names.push_back(p.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"You", "Speaker One", "Others"}));
    ASSERT_TRUE(insights.yourTalkShare);
    // 30 s of your speech out of 30 + 50 + 50 = 130 s in total.
    EXPECT_DOUBLE_EQ(*insights.yourTalkShare, 30.0 / 130.0);
    EXPECT_DOUBLE_EQ(insights.totalTalkTime(), 130);
}

// The interruption goes to whoever starts while another track is still speaking, provided the
// overlap exceeds half a second. Starting at 10 against speech up to 10.5 counts nothing, up to
// 10.6 it counts one.
TEST(MeetingInsightsCalculatorTest, InterruptionsNeedMoreThanHalfASecondOfAnotherTracksSpeech) {
    // others' speech end, your start, your interruptions, their interruptions
    struct Case {
        const char* name;
        std::vector<Track> tracks;
        std::int64_t yours;
        std::int64_t theirs;
    };
    // In the row with three tracks your passage cuts into two others at once and still counts
    // once. Those two start together at 0, and neither counts as interrupting the other.
    const Case cases[] = {
        {"exactly half a second is none", {others({said(5, 10.5)}), you({said(10, 12)})}, 0, 0},
        {"just over half a second", {others({said(5, 10.6)}), you({said(10, 12)})}, 1, 0},
        {"they start over you", {you({said(0, 10)}), others({said(8, 12)})}, 0, 1},
        {"one passage adds at most one",
         {others({said(0, 20)}, "application_audio"), others({said(0, 20)}, "second_audio"), you({said(5, 6)})},
         1,
         0},
        {"speakers of one track never interrupt each other",
         {others({said(0, 10, "x", "Ana"), said(2, 8, "x", "Bo")})},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingInsights insights = calculate(c.tracks);
        // Null when there is no microphone track, as in the last row, which then counts as 0.
        const auto* me = insights.you();
        EXPECT_EQ(me ? me->interruptions : 0, c.yours);
        std::int64_t theirs = 0;
        for (const auto& p : insights.others()) {
            theirs += p.interruptions;
        }
        EXPECT_EQ(theirs, c.theirs);
    }
}

// A run's duration goes from its first start to its last end with short pauses included, so 0 to
// 10 and 12 to 20 make 20 s and not 18.
TEST(MeetingInsightsCalculatorTest, LongestMonologueRunsOverShortPausesAndRepliesInsideIt) {
    // tracks, monologue's participant, start, duration
    struct Case {
        const char* name;
        std::vector<Track> tracks;
        std::string participantID;
        std::string sourceID;
        double start;
        double duration;
    };
    // What matters about a reply is whether it outlasts the passage it falls into. One from 5 to 6
    // ends before 10 and the run goes on to 20. One from 9 to 10.5 goes past 10 and closes the
    // run, so the speech from 11 to 14 starts a new and shorter one.
    const Case cases[] = {
        {"a pause of exactly two seconds continues", {you({said(0, 10), said(12, 20)})}, "you", "mic", 0, 20},
        {"a longer pause ends it", {you({said(0, 10), said(12.01, 20)})}, "you", "mic", 0, 10},
        {"a reply inside the run leaves it open",
         {you({said(0, 10), said(11, 20)}), others({said(5, 6)})},
         "you",
         "mic",
         0,
         20},
        {"a reply past the run's end closes it",
         {you({said(0, 10), said(11, 14)}), others({said(9, 10.5)})},
         "you",
         "mic",
         0,
         10},
        {"the earliest of equal runs wins",
         {others({said(0, 5, "x", "Ana")}), you({said(10, 15)})},
         "speaker:name:Ana",
         "application_audio",
         0,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingInsights insights = calculate(c.tracks);
        // Guards the dereferences below, since a meeting without speech has no monologue.
        ASSERT_TRUE(insights.longestMonologue);
        EXPECT_EQ(insights.longestMonologue->participantID, c.participantID);
        EXPECT_EQ(insights.longestMonologue->sourceID, c.sourceID);
        EXPECT_DOUBLE_EQ(insights.longestMonologue->start, c.start);
        EXPECT_DOUBLE_EQ(insights.longestMonologue->duration, c.duration);
    }
}

// Silence is recorded time without speech on any track. Speech outside the recorded intervals is
// not subtracted from it, so the result does not drop below zero: speaking from 0 to 30 over a
// recording from 10 to 20 gives 0.
TEST(MeetingInsightsCalculatorTest, RecordedTimeGapsAndSilence) {
    // tracks, recorded intervals, recorded, gap, silence
    struct Case {
        const char* name;
        std::vector<Track> tracks;
        std::vector<MeetingInsightsInput::Interval> recorded;
        double recordedDuration;
        double gap;
        double silence;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // First row: 20 s recorded less 6 s of speech leaves 14 s of silence. When no usable interval
    // is left, recorded time runs from 0 to the end of the last passage, so 95 s less 10 s of
    // speech gives 85. A track without speech makes all 60 s silent, whereas having no track at
    // all gives no silence.
    const Case cases[] = {
        {"two recorded stretches", {you({said(12, 18)})}, {{10, 20}, {30, 40}}, 20, 20, 14},
        {"no recorded intervals: up to the last passage", {you({said(0, 5), said(90, 95)})}, {}, 95, 0, 85},
        {"malformed intervals are dropped", {you({said(0, 5)})}, {{nan, 5}, {8, 8}, {9, 3}}, 5, 0, 0},
        {"speech outside the recorded time is not silence", {you({said(0, 30)})}, {{10, 20}}, 10, 10, 0},
        {"tracks without speech", {you({})}, {{0, 60}}, 60, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeetingInsights insights = calculate(c.tracks, c.recorded);
        EXPECT_DOUBLE_EQ(insights.recordedDuration, c.recordedDuration);
        EXPECT_DOUBLE_EQ(insights.gapDuration, c.gap);
        EXPECT_DOUBLE_EQ(insights.silenceDuration, c.silence);
    }
    // With no recorded time there is nothing to divide by, so the share is absent.
    EXPECT_FALSE(calculate({}).silenceShare());
    ASSERT_TRUE(calculate({you({said(0, 5)})}, {{0, 20}}).silenceShare());
    // 15 silent seconds out of 20.
    EXPECT_DOUBLE_EQ(*calculate({you({said(0, 5)})}, {{0, 20}}).silenceShare(), 0.75);
}

TEST(MeetingInsightsCalculatorTest, QuestionsAndFillersFollowEachTracksPunctuationAndLanguage) {
    const MeetingInsights insights = calculate({
        you({said(0, 5, "Um, so like, it was like, huge. Why? How??"), said(6, 8, "um basically")}),
        // Unpunctuated: only an opening question word counts.
        others({said(10, 12, "what do you think about it"), said(13, 15, "we agree like")}),
    });
    EXPECT_EQ(insights.yourQuestions, 2);
    EXPECT_EQ(insights.othersQuestions, 1);
    // Sorted by count, highest first. "like" and "um" tie at 2 and stand in alphabetical order,
    // although "um" is spoken first.
    const std::vector<MeetingInsights::Filler> fillers{{"like", 2}, {"um", 2}, {"basically", 1}};
    EXPECT_EQ(insights.yourFillers, fillers);
    EXPECT_EQ(insights.yourFillerCount(), 5);
    // Nine words in the first passage and two in the second; fillers are counted as words too.
    EXPECT_EQ(insights.yourWords, 11);

    // Without a language code the user's language is told from the text.
    const MeetingInsights portuguese = calculate({you(
        {said(0, 9, "um dia a gente vai falar sobre o projeto, n\u00E9, e o que precisamos fazer agora")},
        std::nullopt)});
    // "um" is an ordinary article in Portuguese, so once the language is recognised it is no
    // filler and just the closing tag word counts.
    EXPECT_EQ(portuguese.yourFillers, (std::vector<MeetingInsights::Filler>{{"n\u00E9", 1}}));
    // The given language wins over what the text looks like: the words are Portuguese, but under
    // English "um" is a filler again.
    const MeetingInsights english = calculate({you({said(0, 9, "um dia")}, SpeechLanguage::english)});
    EXPECT_EQ(english.yourFillers, (std::vector<MeetingInsights::Filler>{{"um", 1}}));
}

} // namespace
} // namespace mirvak
