// The review's "Meeting notes" and "Sentiment signals" sections in the real
// main window on the test X server: a meeting recorded by the
// application's own capture worker with a test microphone, carried on to
// two minutes, with a transcript of each side, a summary revision citing
// them and a sentiment reading of each. Both cards are kept as
// screenshots; the first flagged moment plays from three seconds before
// its passage.
#include "Mirvak/insights/SentimentReviewView.h"
#include "Mirvak/insights/SummaryReviewView.h"
#include "Mirvak/review/ReviewPlaybackPort.h"
#include "Mirvak/review/ReviewView.h"
#include "MirvakCore/analytics/SentimentArtifacts.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPlanner.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/Mirvak/shell/review-window/RecordedMeetingWindow.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/SentimentReadings.h"
#include "tests/support/app/ApplicationOnScreen.h"
#include "tests/support/app/CapturedMeeting.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Every passage below ends by 90 s, so the whole script fits inside the recording. A passage added
// later must end before this length.
constexpr double meetingSeconds = 120;
// Start of passage a2, shared by the transcript, the sentiment reading and the expected playback
// position. It has to stay after a1 ends at 20 and before a2 ends at 60. The "0:40" in the
// citation check is written out by hand and must change with it.
constexpr double concernStart = 40;

class SentimentAndNotesWindowTest : public RecordedMeetingWindow {
protected:
    // Everything the review shows is written to disk before the application starts. The recording
    // comes first because both transcripts, the summary and both readings carry the id of the
    // meeting it produces.
    void SetUp() override {
        seedCompletedSetup(home.path() / "defaults.json");
        // A fatal failure inside a helper returns only from that helper. The wrapper makes SetUp
        // stop too, instead of reading a meeting that was not recorded.
        ASSERT_NO_FATAL_FAILURE(recordWithVoice(meetingSeconds));
        const Meeting meeting = Archive::read(folder);
        // The ids and start times are repeated in the sentiment readings below, and the summary
        // quotes these sentences, so a change to a passage has to be carried through to both.
        const TranscriptDocument mine("MIC1", meeting.id(), microphone, "model", "en",
                                      {said("m1", 5, 12, "Um, so, can we look at the rollout plan first?"),
                                       said("m2", 80, 90, "Like, that sounds right to me. Let's ship it on Monday.")});
        // These passages fall between m1 and m2 in time, which is why the evidence numbers run
        // across both documents rather than through one and then the other.
        const TranscriptDocument theirs(
            "APP1", meeting.id(), audio, "model", "en",
            {said("a1", 13, 20, "Sure, give me a second to share my screen.", "Ana"),
             said("a2", concernStart, 60, "I am worried the rollout goes region by region too slowly.", "Ana"),
             said("a3", 61, 78, "Each region waits a day for the error rate to settle before the next.", "Ana")});
        TranscriptArtifacts::save(mine, folder);
        TranscriptArtifacts::save(theirs, folder);

        // A summary made as the summary job makes it: its inputs queued in
        // the library's catalog, then generated from an answer citing them.
        // Evidence in time order: m1 e0, a1 e1, a2 e2, a3 e3, m2 e4.
        {
            // The inner block closes the catalog before the application is launched.
            Catalog catalog(home.path() / "catalog.sqlite");
            SummaryPlanner::enqueue({mine, theirs}, folder, "local-model", "model-fp", catalog);
        }
        // Each quote is an exact piece of the passage it cites: e2 points at a2, which contains
        // "the rollout goes region by region". Overview, topic, action and question cite one
        // passage each and decisions is empty, which gives the four citation buttons the test
        // counts.
        const std::string answer = R"({"title": "Rollout plan",
            "overview": {"text": "The team went through the rollout plan.",
                         "evidence": [{"id": "e2", "quote": "the rollout goes region by region"}]},
            "topics": [{"text": "Regions wait for the error rate to settle.",
                        "evidence": [{"id": "e3", "quote": "waits a day for the error rate to settle"}]}],
            "decisions": [],
            "actions": [{"text": "Ship it on Monday.", "deadline": "Monday",
                         "evidence": [{"id": "e4", "quote": "Let's ship it on Monday"}]}],
            "questions": [{"text": "Can the rollout plan come first?",
                           "evidence": [{"id": "e0", "quote": "can we look at the rollout plan first"}]}]})";
        // The transcripts, their order, the model name and the model fingerprint repeat what was
        // queued above, so the revision describes the same inputs as the job.
        const SummaryDocument summary = SummaryDocument::generate(
            "S1", answer, SummaryEvidence::transcripts({mine, theirs}), meeting.id(), "local-model", "model-fp",
            SummaryPlanner::fingerprint({mine, theirs}, "summary/4"));
        SummaryArtifacts::save(summary, folder);

        // One utterance here and one in the other reading carry the extra true, and the test waits
        // for exactly two moment buttons.
        SentimentDocument myReading = sentimentDocument("MIC1", meeting.id(), microphone,
                                                        {{"m1", 5, "you"}, {"m2", 80, "you", true}});
        myReading.speakers[0].name = "You";
        // The sum of this speaker's passages: 7 s for m1 and 10 s for m2.
        myReading.speakers[0].speakingSeconds = 17;
        myReading.speakers[0].valence = 0.4;
        myReading.speakers[0].flaggedCounts.excitement = 1;
        // Index 1 is m2, whose text contains the evidence phrase "sounds right". The speaker's
        // excitement count of 1 stands for this one utterance.
        myReading.utterances[1].scores.excitement = 0.7;
        myReading.utterances[1].evidence = {"sounds right"};
        SentimentArtifacts::save(myReading, folder);
        SentimentDocument theirReading = sentimentDocument(
            "APP1", meeting.id(), audio,
            {{"a1", 13, "ana"}, {"a2", concernStart, "ana", true, 0.8}, {"a3", 61, "ana"}});
        theirReading.speakers[0].name = "Ana";
        // Again the sum of the passages: 7 s, 20 s and 17 s for a1, a2 and a3.
        theirReading.speakers[0].speakingSeconds = 44;
        theirReading.speakers[0].valence = -0.35;
        theirReading.speakers[0].flaggedCounts.concern = 1;
        // "worried" is a word of a2, while "tone" does not occur in its text, so the card is given
        // both kinds of evidence.
        theirReading.utterances[1].evidence = {"worried", "tone"};
        SentimentArtifacts::save(theirReading, folder);

        launch();
    }
};

TEST_F(SentimentAndNotesWindowTest, BothCardsShowAndAFlaggedMomentPlaysThreeSecondsEarly) {
    store->openReview(store->entries().front());
    // The review view does not exist until the opening has been served, so the condition tests the
    // pointer before asking it about playback.
    ASSERT_TRUE(serveUntil([&] { return review() && review()->playbackReady(); }));
    ReviewView* shown = review();

    auto* notes = qobject_cast<SummaryReviewView*>(shown->row(ReviewColumnRow::summaries));
    ASSERT_TRUE(notes) << "the review places the meeting notes";
    // The row can exist before its revision is shown, so the title label is awaited as well. On a
    // timeout the message carries the loading error, if there is one.
    ASSERT_TRUE(serveUntil([&] { return notes->isVisible() && notes->titleLabel(); }))
        << shown->documents().summaryError.value_or("");
    EXPECT_EQ(notes->titleLabel()->text(), "Rollout plan");
    EXPECT_EQ(notes->picker()->count(), 1);
    ASSERT_EQ(notes->citationButtons().size(), 4u);
    // The overview's citation comes first. Its label joins a2's start, 40 s written as 0:40, with
    // the quoted words.
    EXPECT_EQ(notes->citationButtons()[0]->accessibleName(), QString::fromUtf8("0:40 \u00B7 the rollout goes region by region"));
    shown->column()->ensureWidgetVisible(notes, 0, 0);
    screenshot("sentiment-notes-window-meeting-notes.png");

    auto* tone = qobject_cast<SentimentReviewView*>(shown->row(ReviewColumnRow::sentiment));
    ASSERT_TRUE(tone) << "the review places the sentiment section";
    ASSERT_TRUE(serveUntil([&] { return tone->isVisible() && tone->momentButtons().size() == 2; }));
    ASSERT_TRUE(tone->sentiment().summary);
    EXPECT_TRUE(tone->sentiment().problems.empty());
    // The notes come before the tone section in the column.
    EXPECT_LT(notes->geometry().top(), tone->geometry().top());
    // This has to be a2 at 40 s and not m2 at 80 s, because the playback check below is worked out
    // from concernStart.
    QPushButton* first = tone->momentButtons().front();
    shown->column()->ensureWidgetVisible(tone, 0, 0);
    ASSERT_TRUE(serveUntil([&] { return first->isVisible(); }));
    screenshot("sentiment-notes-window-sentiment.png");

    ASSERT_TRUE(clickOn(first));
    ASSERT_TRUE(serveUntil([&] {
        const std::optional<double> time = shown->playback().currentTime();
        // The target is 40 - 3 = 37 s, and 36 to 38 s is accepted because playback moves on
        // between polls. Playback that began at the passage itself would start at 40 s and run
        // forward, never entering that range.
        return time && std::abs(*time - (concernStart - 3)) <= 1.0;
    })) << shown->playback().currentTime().value_or(-1);
    // The moment belongs to the other side's reading, so playing it must also leave that side's
    // transcript selected.
    EXPECT_EQ(shown->documents().selectedTranscriptID, "APP1");
    screenshot("sentiment-notes-window-playing.png");
}

} // namespace
} // namespace mirvak::test
