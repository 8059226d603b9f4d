/*
 * Exercises the path from a marked moment to what a user sees and hears. MomentSuggestion::make
 * searches the transcripts of one meeting for an utterance near the moment and returns a title, a
 * quote and the place they came from. MomentPlayback takes that suggestion, or none, and settles
 * on a source, a start time and whether any segment covers it. The marker's displayTitle uses the
 * suggestion only when the user's own title is blank. Most checks run from tables, with small
 * builders supplying the inputs in memory, so no recording is needed.
 */
#include "MirvakCore/artifacts/MomentSuggestion.h"

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/artifacts/MomentPlayback.h"
#include "MirvakCore/platform/Text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace mirvak {
namespace {

const std::string meetingID = "M1";

// The id is the start in tenths of a second, so a start of 90 gives "u900". Two utterances with
// the same start share an id, which no check here reads.
TranscriptUtterance utterance(double start, double end, std::string text) {
    TranscriptUtterance u;
    u.id = "u" + std::to_string(static_cast<int>(start * 10));
    u.start = start;
    u.end = end;
    u.text = std::move(text);
    return u;
}

// The constructor takes the meeting before the source, while this helper takes the source second
// and the meeting last so that it can default. All of them are strings, so a swapped pair would
// still compile.
TranscriptDocument transcript(std::string id, std::string source, std::vector<TranscriptUtterance> utterances,
                              std::string meeting = meetingID) {
    return TranscriptDocument(std::move(id), std::move(meeting), std::move(source), "model", "en",
                              std::move(utterances));
}

// Title and note stay blank, so a suggested title can only come from the utterances.
MomentMarker moment(double offset) { return MomentMarker{"m", offset, "", ""}; }

// Counts pieces, not bytes: 95 times "é" is 95 characters but more bytes in UTF-8, which the
// character limits below rely on.
std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Columns: case name, moment offset, the utterances of source "a" (each
// with its text naming it), the text of the utterance expected to win or
// empty for no suggestion.
struct ChoiceCase {
    const char* name;
    double offset;
    std::vector<TranscriptUtterance> utterances;
    std::string winner;
};

TEST(MomentSuggestionTest, ChoosesTheUtteranceThatExplainsTheMoment) {
    // Ordered comparisons with NaN are false, so times like these lie in no window and must not
    // win by default.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An utterance containing the moment ranks first, then one that ended before it, then one that
    // starts after it. For a moment at 100 the window is inclusive: an end of 80 counts and 79.9
    // does not, a start of 105 counts and 106 does not. Rank goes before distance, so 70 to 81,
    // which ended 19 s earlier, beats 101 to 110, which starts 1 s later. Among earlier ones, 90
    // to 95 and 91 to 95 both end 5 s before and the first listed stays.
    const std::vector<ChoiceCase> cases = {
        {"insideBeatsJustBefore", 100, {utterance(60, 99, "before"), utterance(98, 104, "inside")}, "inside"},
        {"earlierBeatsLaterThoughFarther", 100, {utterance(101, 110, "later"), utterance(70, 81, "earlier")}, "earlier"},
        {"startsTooLateIsNoCandidate", 100, {utterance(106, 110, "late")}, ""},
        {"endedTooEarlyIsNoCandidate", 100, {utterance(60, 79.9, "early")}, ""},
        {"endedExactlyTwentyBefore", 100, {utterance(60, 80, "edge")}, "edge"},
        {"startsExactlyFiveAfter", 100, {utterance(105, 108, "edge")}, "edge"},
        {"soonestLaterWins", 100, {utterance(104, 108, "second"), utterance(102, 103, "first")}, "first"},
        {"tieKeepsFirstVisited", 100, {utterance(90, 95, "one"), utterance(91, 95, "two")}, "one"},
        {"notANumberNeverCounts", 100, {utterance(nan, nan, "broken")}, ""},
        // A blank winner gives way to the next best utterance.
        {"blankUtteranceIsSkipped", 100, {utterance(98, 104, " \n\t "), utterance(60, 99, "before")}, "before"},
        {"noUtterances", 100, {}, ""},
    };
    for (const ChoiceCase& item : cases) {
        SCOPED_TRACE(item.name);
        const auto suggestion =
            MomentSuggestion::make(moment(item.offset), meetingID, {transcript("r1", "a", item.utterances)});
        if (item.winner.empty()) {
            EXPECT_FALSE(suggestion);
        } else {
            // ASSERT leaves the test at once, so the dereference below never meets an empty
            // optional; the remaining rows are then not run.
            ASSERT_TRUE(suggestion);
            EXPECT_EQ(suggestion->quote, item.winner);
        }
    }
}

TEST(MomentSuggestionTest, SearchesTheNewestRevisionOfEachSourceOfTheMeeting) {
    // Both "old" and the "M2" transcript hold an utterance spanning 100, so either would outrank
    // "new", whose words ended 5 s before. The expected result therefore needs both the meeting
    // filter and the choice of revision to happen before utterances are ranked. "new" comes after
    // "old" in the list.
    const std::vector<TranscriptDocument> transcripts = {
        transcript("old", "a", {utterance(99, 101, "old words")}),
        transcript("other", "a", {utterance(99, 101, "other meeting")}, "M2"),
        transcript("new", "a", {utterance(90, 95, "new words")}),
    };
    const auto suggestion = MomentSuggestion::make(moment(100), meetingID, transcripts);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->quote, "new words");
    EXPECT_EQ(suggestion->transcriptID, "new");
    EXPECT_EQ(suggestion->sourceID, "a");
    // The start is that of the utterance, not the moment's offset of 100.
    EXPECT_EQ(suggestion->start, 90);
}

TEST(MomentSuggestionTest, TiesGoToTheSourceThatSortsFirst) {
    // Both utterances span the moment, and "b" is listed first, starts earlier and lasts longer.
    // None of that counts: the source id decides.
    const std::vector<TranscriptDocument> transcripts = {
        transcript("rb", "b", {utterance(95, 105, "from b")}),
        transcript("ra", "a", {utterance(96, 104, "from a")}),
    };
    const auto suggestion = MomentSuggestion::make(moment(100), meetingID, transcripts);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->sourceID, "a");
    EXPECT_EQ(suggestion->title, "from a");
}

// Columns: case name, utterance text, expected title, expected quote.
struct TextCase {
    const char* name;
    std::string text;
    std::string title;
    std::string quote;
};

TEST(MomentSuggestionTest, MakesTitleAndQuoteFromTheWords) {
    // 90 characters in one sentence; 120 characters with spaces; 95 without.
    const std::string ninety = repeated("word ", 17) + "ends.";
    // Collapsing drops the trailing space and leaves 119 characters, still too long for a title.
    const std::string hundredTwenty = repeated("abcdefghi ", 12);
    const std::string spaceless = repeated("x", 95);
    const std::string longQuote = repeated("y", 500);
    // A title holds at most 90 characters including the ellipsis, so a longer one keeps at most
    // 89. The first 89 characters of the "abcdefghi " text end exactly with its ninth word, yet
    // the cut goes back to the last space among them, leaving eight words, 79 characters, plus the
    // ellipsis. The quote has its own limit of 400 and gets no ellipsis when cut.
    const std::vector<TextCase> cases = {
        {"firstSentenceOnly", "We ship Friday. Then we rest.", "We ship Friday.", "We ship Friday. Then we rest."},
        {"whiteSpaceCollapsed", "  line one\n\nline  two\t", "line one line two", "line one line two"},
        {"ninetyCharactersKeptWhole", ninety, ninety, ninety},
        {"cutBeforeTheLastSpace", hundredTwenty, repeated("abcdefghi ", 7) + "abcdefghi\u2026",
         text::collapsedWhitespace(hundredTwenty)},
        {"noSpaceCutAtEightyNine", spaceless, repeated("x", 89) + "\u2026", spaceless},
        {"quoteOfFourHundred", longQuote, repeated("y", 89) + "\u2026", repeated("y", 400)},
        {"charactersNotBytes", repeated("é", 95), repeated("é", 89) + "\u2026", repeated("é", 95)},
    };
    for (const TextCase& item : cases) {
        SCOPED_TRACE(item.name);
        const auto suggestion =
            MomentSuggestion::make(moment(10), meetingID, {transcript("r", "a", {utterance(9, 11, item.text)})});
        ASSERT_TRUE(suggestion);
        EXPECT_EQ(suggestion->title, item.title);
        EXPECT_LE(text::characterCount(suggestion->title), 90);
        EXPECT_EQ(suggestion->quote, item.quote);
    }
}

// Supplies a meeting with a video source, application audio and two microphones. It starts without
// segments, so each test adds just the media it needs; googletest builds a new fixture for each
// test, so nothing carries over.
class MomentPlaybackTest : public ::testing::Test {
protected:
    MomentPlaybackTest() : meeting("Sync", 0, {{"display", "Window", "video"}, {"application_audio", "App", "audio"}, {"mic-1", "Mic", "microphone"}, {"mic-2", "Other mic", "microphone"}}) {}

    // The segment count in the id keeps two segments of one source apart. The file name is only
    // recorded and no file is written, so hasMedia has to be judged from the segment's times.
    void addSegment(const std::string& source, double start, double duration) {
        Segment segment;
        segment.id = source + std::to_string(meeting.segments.size());
        segment.sourceID = source;
        segment.file = segment.id + ".mov";
        segment.start = start;
        segment.duration = duration;
        meeting.segments.push_back(segment);
    }

    static MomentSuggestion suggestionAt(double start, std::string source = "mic-1") {
        return MomentSuggestion{"t", "q", "r", std::move(source), start};
    }

    Meeting meeting;
};

TEST_F(MomentPlaybackTest, ChoosesTrackAndStart) {
    // Columns: case name, moment offset, suggestion, microphone argument,
    // expected source, expected start.
    struct Case {
        const char* name;
        double offset;
        std::optional<MomentSuggestion> suggestion;
        std::string microphone;
        std::string source;
        double start;
    };
    // The suggestion's source goes before the microphone argument, and application audio serves
    // when both are absent. The starts fit the earlier of 10 s before the moment and 3 s before
    // the suggestion, never below zero: a suggestion at 50 gives 47, while one at 104 would give
    // 101 and so yields to 90.
    const std::vector<Case> cases = {
        {"noSuggestionNoMicrophone", 100, std::nullopt, "", "application_audio", 90},
        {"noSuggestionWithMicrophone", 100, std::nullopt, "mic-2", "mic-2", 90},
        {"earlyMomentStartsAtZero", 4, std::nullopt, "", "application_audio", 0},
        {"suggestionBeforeMoment", 100, suggestionAt(50), "mic-2", "mic-1", 47},
        {"suggestionAfterMoment", 100, suggestionAt(104), "", "mic-1", 90},
        {"suggestionAtStart", 2, suggestionAt(1), "", "mic-1", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The meeting has no segments here, so source and start are settled even when there is
        // nothing to play.
        const MomentPlayback playback(moment(item.offset), item.suggestion, meeting, item.microphone);
        EXPECT_EQ(playback.sourceID, item.source);
        EXPECT_EQ(playback.start, item.start);
    }
}

TEST_F(MomentPlaybackTest, HasMediaOnlyWhenAnEligibleSegmentIsNear) {
    EXPECT_FALSE(MomentPlayback(moment(100), std::nullopt, meeting, "").hasMedia) << "no segments";

    // For a moment at 100 playback starts at 90, and this segment covers the whole stretch. Only
    // its source decides between the next two results.
    addSegment("mic-2", 0, 300);
    EXPECT_FALSE(MomentPlayback(moment(100), std::nullopt, meeting, "mic-1").hasMedia)
        << "another microphone than the chosen one does not count";
    EXPECT_TRUE(MomentPlayback(moment(100), std::nullopt, meeting, "mic-2").hasMedia);

    addSegment("display", 106, 50);
    EXPECT_FALSE(MomentPlayback(moment(100), std::nullopt, meeting, "mic-1").hasMedia)
        << "every eligible segment starts after 105 s";
    addSegment("display", 0, 300);
    EXPECT_TRUE(MomentPlayback(moment(100), std::nullopt, meeting, "mic-1").hasMedia)
        << "video covers the moment though the microphone has nothing there";

    // Works on a copy, so clearing its segments leaves the original list intact for the next line,
    // which takes the last one, the video from 0 to 300.
    Meeting ended = meeting;
    ended.segments.clear();
    ended.segments.push_back(meeting.segments.back());
    ended.segments.back().duration = 90; // ends exactly at the playback start
    EXPECT_FALSE(MomentPlayback(moment(100), std::nullopt, ended, "").hasMedia);
    // Half a second past the playback start of 90 is enough, while merely touching it is not.
    ended.segments.back().duration = 90.5;
    EXPECT_TRUE(MomentPlayback(moment(100), std::nullopt, ended, "").hasMedia);
}

TEST(MomentMarkerTest, DisplayTitleFallsBackToTheSuggestion) {
    // 754 s is 12 minutes and 34 seconds. A title of spaces counts as none, and the suggestion's
    // own start of 750 does not show in the result.
    MomentMarker marker{"m", 754, "   ", ""};
    EXPECT_EQ(marker.displayTitle(), "Moment at 12:34");
    EXPECT_EQ(marker.displayTitle(MomentSuggestion{"Suggested", "q", "r", "a", 750}), "Suggested");
    marker.title = " Mine ";
    EXPECT_EQ(marker.displayTitle(MomentSuggestion{"Suggested", "q", "r", "a", 750}), "Mine");
}

} // namespace
} // namespace mirvak
