// The review column's plain rules: which of its seventeen rows are present
// for a screen state, what the column derives for its sections, and what
// each pick of a section turns into (the request, its start-playing flag
// and the changes to the selection, the speaker filter and the notice).
#include "Mirvak/review/ReviewColumnRows.h"
#include "Mirvak/review/ReviewJumps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

using Row = ReviewColumnRow;
using Composer = ReviewColumnRows::Composer;

// Turns rows into their text names, in the same order, so that a failed comparison of two row
// lists prints words that can be read.
std::vector<std::string> names(const std::vector<Row>& rows) {
    std::vector<std::string> result;
    for (Row row : rows) {
        result.emplace_back(toString(row));
    }
    return result;
}

// Sets one flag and leaves the other inputs at their defaults. By the tables below that flag alone
// brings in the chapters, the processing offer and the insights.
ReviewColumnRows::Inputs withTranscripts() {
    ReviewColumnRows::Inputs inputs;
    inputs.hasTranscripts = true;
    return inputs;
}

// Compares whole lists, so a missing row, an extra row and a row out of order each fail the case.
// Default inputs still give five rows: the header, the player card, the moments, the action items
// and the speakers.
TEST(ReviewColumnRowsTest, EachStateShowsItsRowsInColumnOrder) {
    // name, inputs → rows present
    const struct {
        const char* name;
        ReviewColumnRows::Inputs inputs;
        std::vector<Row> rows;
    } cases[] = {
        // (the offer to transcribe stands in the transcript pane)
        {"no transcripts", {}, {Row::header, Row::playerCard, Row::moments, Row::actionItems, Row::speakers}},
        {"transcripts without a meeting-wide summary: the offer",
         withTranscripts(),
         {Row::header, Row::playerCard, Row::chapters, Row::moments, Row::actionItems, Row::speakers,
          Row::processingOffer, Row::insights}},
        {"a meeting-wide summary replaces the offer",
         [] {
             // With summaries present the summaries row stands where the offer stood, between the
             // speakers and the insights; the two do not appear together in these cases.
             auto inputs = withTranscripts();
             inputs.hasMeetingWideSummaries = true;
             return inputs;
         }(),
         {Row::header, Row::playerCard, Row::chapters, Row::moments, Row::actionItems, Row::speakers, Row::summaries,
          Row::insights}},
        {"a summary error: the problem and no offer",
         [] {
             // The error removes the offer even though no summary exists, and the problem row
             // takes its place.
             auto inputs = withTranscripts();
             inputs.summaryError = true;
             return inputs;
         }(),
         {Row::header, Row::playerCard, Row::chapters, Row::moments, Row::actionItems, Row::speakers,
          Row::summaryProblem, Row::insights}},
        {"a chat problem without messages",
         [] {
             // The chat row needs either messages or a problem. Here the problem alone brings it
             // in, between the action items and the speakers, without any transcript.
             ReviewColumnRows::Inputs inputs;
             inputs.chatHasProblem = true;
             return inputs;
         }(),
         {Row::header, Row::playerCard, Row::moments, Row::actionItems, Row::chat, Row::speakers}},
        {"everything at once",
         [] {
             // Sixteen of the seventeen rows appear at once. The one left out is the processing
             // offer, which both the summary error and the existing summaries rule out. An error
             // does not hide summaries that already exist, so the summary problem and the
             // summaries are both listed.
             auto inputs = withTranscripts();
             inputs.playbackError = true;
             inputs.positionProblem = true;
             // The composer's values are, in order, unsaved changes, saving, failed and the marker
             // of the note. Unsaved changes are enough to show the editor row.
             inputs.composer = Composer{true, false, false, "n1"};
             inputs.chatHasMessages = true;
             inputs.summaryError = true;
             inputs.citationNotice = true;
             inputs.hasMeetingWideSummaries = true;
             inputs.sentimentHasProblems = true;
             inputs.warningCount = 2;
             return inputs;
         }(),
         {Row::header, Row::playerCard, Row::playbackProblem, Row::positionProblem, Row::noteEditor, Row::chapters,
          Row::moments, Row::actionItems, Row::chat, Row::speakers, Row::summaryProblem, Row::citationNotice,
          Row::summaries, Row::sentiment, Row::insights, Row::recordingNotes}},
        {"a sentiment summary alone",
         [] {
             // The sentiment row needs no transcripts: a summary is enough, as problems are in the
             // case before. It comes after the speakers.
             ReviewColumnRows::Inputs inputs;
             inputs.sentimentHasSummary = true;
             return inputs;
         }(),
         {Row::header, Row::playerCard, Row::moments, Row::actionItems, Row::speakers, Row::sentiment}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names(ReviewColumnRows::visible(row.inputs)), names(row.rows));
    }
}

// Three answers come from the same composer and recovery flag. The editor shows for unsaved
// changes even outside recovery, and in recovery it stays after the note is saved, until the user
// is done. Done is enabled only when nothing is unsaved, being saved or failed.
TEST(ReviewColumnRowsTest, TheNoteEditorShowsWhileTheNoteIsNotSafelyStoredAndThenUntilDone) {
    // name, composer, in recovery → editor shown, Done enabled, moment left out
    const struct {
        const char* name;
        std::optional<Composer> composer;
        bool recovery;
        bool shown;
        bool done;
        // The marker whose moment is left out of the list while the editor holds it. It follows
        // the recovery flag, not the editor: the dirty note outside recovery shows the editor but
        // excludes nothing. Without a marker there is nothing to exclude even in recovery.
        std::optional<std::string> excluded;
    } cases[] = {
        {"no composer", std::nullopt, true, false, false, std::nullopt},
        {"clean, not in recovery", Composer{false, false, false, "n1"}, false, false, true, std::nullopt},
        {"dirty", Composer{true, false, false, "n1"}, false, true, false, std::nullopt},
        {"dirty, in recovery", Composer{true, false, false, "n1"}, true, true, false, "n1"},
        {"saving", Composer{false, true, false, "n1"}, true, true, false, "n1"},
        {"failed", Composer{false, false, true, "n1"}, true, true, false, "n1"},
        {"saved, in recovery", Composer{false, false, false, "n1"}, true, true, true, "n1"},
        {"in recovery without a marker", Composer{true, false, false, std::nullopt}, true, true, false, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReviewColumnRows::showsNoteEditor(row.composer, row.recovery), row.shown);
        // The composer is dereferenced here, so the row without one skips the check and its value
        // for Done is not used.
        if (row.composer) {
            EXPECT_EQ(ReviewColumnRows::canFinishNoteEditing(*row.composer), row.done);
        }
        EXPECT_EQ(ReviewColumnRows::excludedMomentID(row.composer, row.recovery), row.excluded);
    }
}

// Covers the small derived values that the sections read: the last row, the revision text of the
// action items, the speaker plan of one track and the choice between two review requests.
TEST(ReviewColumnRowsTest, TheRecordingNotesPanelNeedsAWarningAndTheRequestsAndRevisionTexts) {
    ReviewColumnRows::Inputs inputs;
    EXPECT_EQ(names(ReviewColumnRows::visible(inputs)).back(), "speakers");
    // A warning count above zero adds the recording notes at the very end, after the speakers that
    // closed the default column.
    inputs.warningCount = 2;
    EXPECT_EQ(names(ReviewColumnRows::visible(inputs)).back(), "recordingNotes");

    // The revision text is the number, a colon and the transcript ids joined by commas. With no
    // transcripts the colon still stands, which gives "3:".
    EXPECT_EQ(ReviewColumnRows::actionItemsRevision(3, {}), "3:");
    TranscriptDocument a;
    a.id = "a";
    TranscriptDocument b;
    b.id = "b";
    // Ids keep the order of the list, so a and b give "3:a,b". A changed number or a changed set
    // of transcripts gives a different text.
    EXPECT_EQ(ReviewColumnRows::actionItemsRevision(3, {a, b}), "3:a,b");

    // The speaker section's plan of the track played.
    const SpeakerPlaybackPlan plan({SilenceSkipInterval{1, 2}});
    const std::map<std::string, SpeakerPlaybackPlan> plans{{"mic-1", plan}};
    // Two kinds of absence stay apart. Without any plans the result is an empty optional; with
    // plans installed, a track that has none gets an empty plan. A caller that merged the two
    // could not tell whether speaker plans are in force.
    EXPECT_FALSE(ReviewColumnRows::speakerPlan(std::nullopt, "mic-1")) << "no plans installed";
    EXPECT_EQ(ReviewColumnRows::speakerPlan(plans, "mic-1"), plan);
    EXPECT_EQ(ReviewColumnRows::speakerPlan(plans, "app-audio"), SpeakerPlaybackPlan{}) << "a track without a plan";

    const MomentReviewRequest host{Uuid::random(), "m", "host"};
    const MomentReviewRequest local{Uuid::random(), "m", "local"};
    // The first request wins when both are given, the second is used when the first is absent, and
    // with neither the result is empty.
    EXPECT_EQ(ReviewColumnRows::momentReviewRequest(local, host), local);
    EXPECT_EQ(ReviewColumnRows::momentReviewRequest(std::nullopt, host), host);
    EXPECT_EQ(ReviewColumnRows::momentReviewRequest(std::nullopt, std::nullopt), std::nullopt);
}

// --- Jumps -----------------------------------------------------------------------

TranscriptDocument revision(const std::string& id, const std::string& sourceID,
                            std::vector<TranscriptUtterance> utterances = {}) {
    TranscriptDocument document;
    document.id = id;
    document.sourceID = sourceID;
    document.utterances = std::move(utterances);
    return document;
}

// An end of 0 stands for two seconds after the start, so citation("r1", 20) covers 20 to 22. Pass
// an explicit end for any other length.
SummaryCitation citation(const std::string& transcriptID, double start, double end = 0) {
    return {transcriptID, "mic-1", "u1", start, end == 0 ? start + 2 : end, "quote"};
}

// Marks the moment as having media; the case built from it expects a jump that has a request and
// starts playing.
MomentPlayback momentAt(const std::string& sourceID, double start) {
    MomentPlayback playback;
    playback.sourceID = sourceID;
    playback.start = start;
    playback.hasMedia = true;
    return playback;
}

// Builds the state that the jumps are computed from. Tests change the members first and then call
// state() again for each jump, so each one sees the current selection and lists.
class ReviewJumpsTest : public testing::Test {
protected:
    ReviewJumps::State state(std::string microphone = "mic-1") {
        ReviewJumps::State result;
        result.meetingID = "meeting";
        result.microphone = std::move(microphone);
        // The state points at the fixture's lists and does not own them, so it must not outlive
        // the test.
        result.transcripts = &transcripts;
        result.selectedSpeakerID = selectedSpeaker;
        result.profiles = &profiles;
        result.speakerDocuments = &speakerDocuments;
        return result;
    }

    // The order matters: r1 comes before r2 for the same microphone, so r2 counts as the newest
    // revision. The transcript a1 belongs to another source and must not be picked for the
    // microphone.
    std::vector<TranscriptDocument> transcripts{revision("r1", "mic-1"), revision("r2", "mic-1"),
                                                revision("a1", "app-audio")};
    // Empty means that all speakers are shown.
    std::optional<std::string> selectedSpeaker;
    std::vector<MeetingSpeakerProfile> profiles;
    // The passages of the selected speaker, against which a speaker citation is checked.
    std::vector<TranscriptDocument> speakerDocuments;
};

// Some picks start a little early, and those do not start playing. An action item goes back 2 s,
// so 100 becomes 98; a summary citation and a sentiment moment go back 3 s, so 10 becomes 7. The
// other picks keep their exact start and play at once.
TEST_F(ReviewJumpsTest, EachPickPlaysItsSourceFromItsStartWithOrWithoutPlaying) {
    ActionItem bare;
    // Less than the 2 s lead, so the start is held at 0 instead of becoming -0.8.
    bare.offset = 1.2;
    ActionItem ownSource;
    ownSource.offset = 100;
    ownSource.sourceID = "app-audio";
    // Without an offset the jump still has a request, which starts at 0 on the microphone.
    ActionItem noOffset;
    SentimentMeetingSummary::Moment sentiment;
    sentiment.transcriptID = "a1";
    sentiment.sourceID = "app-audio";
    sentiment.utterance.start = 10;
    MeetingChapter chapter;
    chapter.start = 42;

    // name, jump → source, start, starts playing
    const struct {
        const char* name;
        // Computed while the table is built, so each jump in it comes from the fixture's initial
        // lists and no selected speaker.
        ReviewJump jump;
        std::string source;
        double start;
        bool plays;
    } cases[] = {
        {"a moment", ReviewJumps::moment(state(), momentAt("app-audio", 12.5)), "app-audio", 12.5, true},
        {"an action item at 1.2 s without a source", ReviewJumps::actionItem(state(), bare), "mic-1", 0, false},
        {"an action item with its own source", ReviewJumps::actionItem(state(), ownSource), "app-audio", 98, false},
        {"an action item without an offset", ReviewJumps::actionItem(state(), noOffset), "mic-1", 0, false},
        {"a chat line", ReviewJumps::chatMessage(state(), 30), "mic-1", 30, true},
        {"a chat line with no microphone", ReviewJumps::chatMessage(state(""), 30), "application_audio", 30, true},
        {"a speaking insight", ReviewJumps::insight(state(), 7), "mic-1", 7, true},
        {"a chapter", ReviewJumps::chapter(state(), chapter), "mic-1", 42, true},
        {"a summary citation at 1.5 s", ReviewJumps::summaryCitation(state(), citation("r1", 1.5)), "mic-1", 0,
         false},
        {"a sentiment moment", ReviewJumps::sentimentMoment(state(), sentiment), "app-audio", 7, false},
        {"a speaker citation plays with no lead", ReviewJumps::speakerCitation(state(), citation("r1", 20)), "mic-1",
         20, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The checks below dereference the request, so the test stops here when a jump has none.
        ASSERT_TRUE(row.jump.request);
        EXPECT_EQ(row.jump.request->meetingID, "meeting");
        EXPECT_EQ(row.jump.request->sourceID, row.source);
        EXPECT_DOUBLE_EQ(row.jump.request->start, row.start);
        EXPECT_EQ(row.jump.startsPlaying, row.plays);
    }
    // Each jump is a request of its own.
    EXPECT_NE(ReviewJumps::chatMessage(state(), 30).request->id, ReviewJumps::chatMessage(state(), 30).request->id);
    // Only the citations and the sentiment moments touch the selection.
    EXPECT_FALSE(ReviewJumps::actionItem(state(), ownSource).selectTranscriptID);
    EXPECT_EQ(ReviewJumps::actionItem(state(), ownSource).speakerFilter, ReviewJump::SpeakerFilter::keep);
    EXPECT_EQ(ReviewJumps::sentimentMoment(state(), sentiment).selectTranscriptID, std::optional<std::string>("a1"));
    EXPECT_FALSE(ReviewJumps::sentimentMoment(state(), sentiment).citationNotice);
    // A sentiment moment whose revision is not loaded selects nothing and leaves the notice alone.
    // A summary citation in the same position sets the notice.
    sentiment.transcriptID = "gone";
    EXPECT_FALSE(ReviewJumps::sentimentMoment(state(), sentiment).selectTranscriptID);
    EXPECT_FALSE(ReviewJumps::sentimentMoment(state(), sentiment).citationNotice);
}

// The speaker filter is cleared in each case, even when the cited revision cannot be selected. The
// jump still goes to the cited time: the start is 100 less the 3 s lead, which is 97, whether or
// not the revision is loaded.
TEST_F(ReviewJumpsTest, ASummaryCitationClearsTheSpeakerAndSelectsItsRevisionOrSaysItIsGone) {
    selectedSpeaker = "p1";
    // name, transcripts loaded, cited revision → selection, notice
    const struct {
        const char* name;
        bool loaded;
        std::string cited;
        std::optional<std::string> selects;
        std::optional<std::string> notice;
    } cases[] = {
        {"loaded", true, "r1", "r1", std::nullopt},
        {"missing", true, "r9", std::nullopt, ReviewJumps::missingRevisionNotice},
        {"nothing loaded", false, "r1", std::nullopt, ReviewJumps::missingRevisionNotice},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (!row.loaded) {
            // The list is not filled again for later rows, so the case with nothing loaded has to
            // stay last.
            transcripts.clear();
        }
        const ReviewJump jump = ReviewJumps::summaryCitation(state(), citation(row.cited, 100));
        EXPECT_EQ(jump.speakerFilter, ReviewJump::SpeakerFilter::clear);
        EXPECT_EQ(jump.selectTranscriptID, row.selects);
        // The notice is an optional inside an optional. The outer one says whether the jump
        // touches the notice at all; the inner one holds the new text, or is empty to clear an
        // older notice.
        ASSERT_TRUE(jump.citationNotice) << "the notice is set or cleared";
        EXPECT_EQ(*jump.citationNotice, row.notice);
        EXPECT_DOUBLE_EQ(jump.request->start, 97);
    }
    // Converting to a string makes this a comparison of the text, which is pinned here word for
    // word because the user reads it.
    EXPECT_EQ(std::string(ReviewJumps::missingRevisionNotice),
              "The transcript revision for this citation is unavailable. The current transcript selection is "
              "unchanged.");
}

// Picking what is already selected changes nothing. Picking another speaker sets the filter and
// opens the transcript pane even if no revision can be selected, while going back to all speakers
// clears the filter and leaves the pane as it is.
TEST_F(ReviewJumpsTest, SelectingASpeakerOpensThePaneOnTheNewestRevisionOfItsSource) {
    // The first profile leads to mic-1, which has the revisions r1 and r2. The second names a
    // source without a transcript, so there is nothing to select for it.
    profiles = {{"p-mic", "mic-1", "Ana"}, {"p-none", "no-such-source", "Bo"}};
    // name, selected now, picked → changes nothing, filter, selection, pane opens
    const struct {
        const char* name;
        std::optional<std::string> selected;
        std::optional<std::string> picked;
        bool nothing;
        ReviewJump::SpeakerFilter filter;
        std::optional<std::string> selects;
        bool opens;
    } cases[] = {
        {"the selected speaker again", "p-mic", "p-mic", true, ReviewJump::SpeakerFilter::keep, std::nullopt, false},
        {"all speakers again", std::nullopt, std::nullopt, true, ReviewJump::SpeakerFilter::keep, std::nullopt,
         false},
        {"a speaker with revisions r1 then r2", std::nullopt, "p-mic", false, ReviewJump::SpeakerFilter::select, "r2",
         true},
        {"a speaker without revisions of its source", std::nullopt, "p-none", false,
         ReviewJump::SpeakerFilter::select, std::nullopt, true},
        {"a speaker without a profile", std::nullopt, "p-gone", false, ReviewJump::SpeakerFilter::select,
         std::nullopt, true},
        {"deselecting", "p-mic", std::nullopt, false, ReviewJump::SpeakerFilter::clear, std::nullopt, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Must be set before state() is called, because the selection is assigned to the state at
        // that moment.
        selectedSpeaker = row.selected;
        const ReviewJump jump = ReviewJumps::selectSpeaker(state(), row.picked);
        EXPECT_EQ(jump.changesNothing(), row.nothing);
        EXPECT_EQ(jump.speakerFilter, row.filter);
        EXPECT_EQ(jump.selectTranscriptID, row.selects);
        EXPECT_EQ(jump.showsTranscript, row.opens);
        // Choosing a speaker does not move playback, so there is no request in any of these cases.
        EXPECT_FALSE(jump.request);
        // The speaker id counts only with the select filter. The rows with that filter all have a
        // picked speaker, so the dereference below holds.
        if (row.filter == ReviewJump::SpeakerFilter::select) {
            EXPECT_EQ(jump.speakerID, *row.picked);
        }
    }
}

// The filter stays only when the revision, the utterance id, the start and the end all match one
// of the speaker's passages. A start of 20.5 in place of 20, or an end of 23 in place of 22, is
// enough to clear it.
TEST_F(ReviewJumpsTest, ASpeakerCitationKeepsTheFilterOnlyInsideTheSpeakersOwnPassages) {
    selectedSpeaker = "p-mic";
    // The single passage that counts as the speaker's own: u1 in r1, from 20 to 22.
    speakerDocuments = {revision("r1", "mic-1", {{"u1", 20, 22, "hello", std::nullopt, std::nullopt}})};
    // name, citation → filter, selection
    const struct {
        const char* name;
        SummaryCitation cited;
        ReviewJump::SpeakerFilter filter;
        std::optional<std::string> selects;
    } cases[] = {
        {"the speaker's own passage", {"r1", "mic-1", "u1", 20, 22, ""}, ReviewJump::SpeakerFilter::keep, "r1"},
        {"the same id at another start", {"r1", "mic-1", "u1", 20.5, 22, ""}, ReviewJump::SpeakerFilter::clear, "r1"},
        {"the same id with another end", {"r1", "mic-1", "u1", 20, 23, ""}, ReviewJump::SpeakerFilter::clear, "r1"},
        {"another utterance", {"r1", "mic-1", "u2", 20, 22, ""}, ReviewJump::SpeakerFilter::clear, "r1"},
        {"a revision not loaded", {"r9", "mic-1", "u1", 20, 22, ""}, ReviewJump::SpeakerFilter::clear, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ReviewJump jump = ReviewJumps::speakerCitation(state(), row.cited);
        EXPECT_EQ(jump.speakerFilter, row.filter);
        // The selection does not depend on the filter: r1 is selected whenever it is loaded, and
        // r9, which is not, leaves the selection as it was.
        EXPECT_EQ(jump.selectTranscriptID, row.selects);
        EXPECT_FALSE(jump.citationNotice) << "no notice for a speaker citation";
        // No lead is taken off, unlike for a summary citation: a start of 20.5 stays 20.5.
        EXPECT_DOUBLE_EQ(jump.request->start, row.cited.start);
    }
}

} // namespace
} // namespace mirvak
