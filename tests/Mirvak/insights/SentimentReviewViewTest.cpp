// The review's "Sentiment signals" section offscreen: what each kind of
// reading shows, kept as pictures for a person to look at, and a click on
// a flagged moment.
#include "Mirvak/insights/SentimentReviewView.h"
#include "Mirvak/insights/SentimentReviewRules.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "tests/Mirvak/insights/InsightsPictures.h"
#include "tests/support/SentimentReadings.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak::test {
namespace {

// Two sources of a planning call: the user on the microphone, two
// colleagues on the meeting audio, with a moment of each signal.
std::vector<SentimentDocument> planningCall() {
    // The five flagged passages lie in both documents, and by start time they interleave: m1 at
    // 14, a1 at 40, a2 at 65, a3 at 130 and m3 at 3725.9. The tests index the moments in that
    // order. The passages m2 and a4 are not flagged and give no moment.
    SentimentDocument microphone = sentimentDocument("MIC1", "M1", "mic-1",
                                                     {{"m1", 14, "you", true, 0.8},
                                                      {"m2", 95, "you"},
                                                      {"m3", 3725.9, "you", true, 0}});
    // The speaker's figures are set by hand and not derived from the passages, so a change to a
    // passage above needs a matching change here.
    microphone.speakers[0].name = "You";
    microphone.speakers[0].utterances = 3;
    microphone.speakers[0].speakingSeconds = 3725.4;
    microphone.speakers[0].valence = -0.4;
    // One, although two of this speaker's passages are flagged: m3 has no signal that could be
    // counted.
    microphone.speakers[0].flaggedCounts.concern = 1;
    microphone.utterances[0].evidence = {"worried", "tone"};
    // Flagged, but no score above 0: no signal of its own.
    microphone.utterances[2].evidence = {"voice"};
    // The note about words only depends on this flag; a test that wants the note gone sets it on
    // one of the documents.
    microphone.acousticAvailable = false;

    SentimentDocument audio = sentimentDocument("APP1", "M1", "app-audio",
                                                {{"a1", 40, "s1", true},
                                                 {"a2", 65, "s2", true},
                                                 {"a3", 130, "s2", true},
                                                 {"a4", 200, "s1"}});
    // Each of these three passages gets a high score in a different signal, so together with m1
    // all four signals occur once.
    audio.utterances[0].scores.frustration = 0.9;
    audio.utterances[0].evidence = {"doesn't work", "voice"};
    audio.utterances[1].scores.excitement = 0.7;
    audio.utterances[1].evidence = {"love this"};
    audio.utterances[2].scores.confusion = 0.6;
    audio.utterances[2].evidence = {"not sure what you mean", "tone"};
    audio.speakers[0].name = "Ana Lima";
    audio.speakers[0].speakingSeconds = 45.5;
    audio.speakers[0].valence = -0.75;
    // Together with the counts below and the microphone's concern, this gives one moment per
    // signal.
    audio.speakers[0].flaggedCounts.frustration = 1;
    audio.speakers[1].name = "Bruno";
    audio.speakers[1].speakingSeconds = 612;
    audio.speakers[1].valence = 0.3;
    audio.speakers[1].flaggedCounts.excitement = 1;
    audio.speakers[1].flaggedCounts.confusion = 1;
    return {microphone, audio};
}

// Leaves the problems empty; tests that need them add them to the result.
MeetingSentiment withSummary(std::vector<SentimentDocument> documents) {
    MeetingSentiment sentiment;
    sentiment.summary = SentimentMeetingSummary(documents, 20);
    return sentiment;
}

// Finds children at any depth by object name. The check is made relative to the view, so it leaves
// out children that are hidden themselves but does not require the view to be on screen.
template <class T>
std::vector<T*> named(const QWidget& view, const char* name) {
    std::vector<T*> found;
    for (T* child : view.findChildren<T*>(name)) {
        if (child->isVisibleTo(&view)) {
            found.push_back(child);
        }
    }
    return found;
}

// Keeps the order of the widgets, so a comparison also checks the order in which they were found.
std::vector<std::string> tooltips(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> texts;
    for (const QWidget* widget : widgets) {
        texts.push_back(widget->toolTip().toStdString());
    }
    return texts;
}

// Expects exactly one visible label. With none or several it returns a text such as "(0 labels)",
// so the comparison fails and says why, with no access to a missing label.
std::string textOf(const QWidget& view, const char* name) {
    const auto labels = named<QLabel>(view, name);
    return labels.size() == 1 ? labels.front()->text().toStdString() : "(" + std::to_string(labels.size()) + " labels)";
}

// GoogleTest makes a new fixture for each test, so the list of played moments starts empty every
// time.
class SentimentReviewViewTest : public testing::Test {
protected:
    // The palette belongs to the whole application and outlives a test. It is set before each test
    // and restored afterwards, because one test ends in the dark scheme.
    void SetUp() override { useScheme(Theme::Scheme::light); }
    void TearDown() override { useScheme(Theme::Scheme::light); }

    std::vector<SentimentMeetingSummary::Moment> played;
    // Captures the fixture, which outlives the views since they are local to the test bodies.
    SentimentReviewView::Play play = [this](const SentimentMeetingSummary::Moment& moment) { played.push_back(moment); };
};

TEST_F(SentimentReviewViewTest, AFullReadingInBothSchemes) {
    const MeetingSentiment sentiment = withSummary(planningCall());
    // Fatal, because the checks below read moments by index up to 4.
    ASSERT_EQ(sentiment.summary->moments.size(), 5u);
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // The palette and the view's theme are set separately and have to name the same scheme, or
        // the picture would mix light and dark colours.
        useScheme(scheme);
        SentimentReviewView view(Theme{Theme::Selection::defaultTheme, scheme, false}, sentiment, play);
        // A failed ASSERT inside the helper only returns from the helper; this wrapper ends the
        // test as well. The call also shows the view and gives it its size, which the later
        // position checks rely on.
        ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, std::string("sentiment-section-full-") + (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png"));
        ASSERT_TRUE(view.section());
        EXPECT_EQ(view.section()->heading()->text(), "Sentiment signals");
        EXPECT_EQ(textOf(view, "sentimentCaveat"),
                  "Estimated from word choice and voice pitch on this computer. Signals can be wrong; listen to the "
                  "moment before drawing conclusions.");
        // The four counts add up to 4 while there are five moments, as the one without a score
        // belongs to no signal.
        EXPECT_EQ(tooltips(named<QWidget>(view, "sentimentCountChip")),
                  (std::vector<std::string>{"1 concern moments", "1 frustration moments", "1 excitement moments",
                                            "1 confusion moments"}));
        // You, Ana Lima and Bruno: speakers of both documents are listed together.
        EXPECT_EQ(named<QWidget>(view, "sentimentSpeakerRow").size(), 3u);
        // The 3725.4 seconds round to 3725, which is 1h 2m 5s. The valence of -0.4 is shown with
        // two decimals.
        EXPECT_EQ(named<QWidget>(view, "sentimentSpeakerRow")[0]->accessibleName(),
                  "You, 1 concern, 1h 2m 5s, Average valence -0.40");
        const auto gauges = named<QWidget>(view, "valenceGauge");
        ASSERT_EQ(gauges.size(), 1u) << "the meeting's gauge; the speakers' are drawn in their rows";
        EXPECT_EQ(gauges[0]->accessibleName(), "Average valence");
        // Worked out by the same rule the view is expected to use, so the check does not depend on
        // the number format of the machine's locale or on how the average is formed.
        const std::string value = SentimentReviewRules::valenceText(sentiment.summary->overview.valence);
        EXPECT_EQ(gauges[0]->accessibleDescription().toStdString(), value);
        EXPECT_EQ(gauges[0]->toolTip().toStdString(), SentimentReviewRules::gaugeHelp(value));
        EXPECT_EQ(textOf(view, "sentimentMomentsHeading"), "Flagged moments");
        const std::vector<QPushButton*>& moments = view.momentButtons();
        ASSERT_EQ(moments.size(), 5u);
        // The moment at 14 seconds comes first, although it and the last one are from the same
        // document.
        EXPECT_EQ(moments[0]->toolTip(), "Play from 0:14 with three seconds of context");
        EXPECT_EQ(moments[0]->findChild<QLabel*>("sentimentMomentTitle")->text(), "You \u00B7 possible concern");
        EXPECT_EQ(moments[0]->findChild<QLabel*>("sentimentMomentEvidence")->text(),
                  "Evidence: \u201Cworried\u201D, overall tone");
        EXPECT_EQ(moments[0]->findChild<QLabel*>("sentimentMomentSymbol")->accessibleName(), "Concern");
        // The flagged moment without a score: no symbol, the speaker alone.
        EXPECT_EQ(moments[4]->toolTip(), "Play from 1:02:05 with three seconds of context");
        // A row without a signal has no symbol label at all, not an empty one.
        EXPECT_EQ(moments[4]->findChild<QLabel*>("sentimentMomentSymbol"), nullptr);
        EXPECT_EQ(moments[4]->findChild<QLabel*>("sentimentMomentTitle")->text(), "You");
        // Words only: the note closes the section.
        const auto note = named<QLabel>(view, "sentimentWordsOnly");
        ASSERT_EQ(note.size(), 1u);
        EXPECT_EQ(note[0]->text(), "Voice analysis was unavailable; these signals use words only.");
        // The note must start below the last moment's row, which can be compared only once the
        // layout has run.
        EXPECT_GT(note[0]->geometry().top(), moments.back()->geometry().bottom());
        EXPECT_TRUE(named<ProblemLabel>(view, "sentimentProblem").empty());
    }
}

TEST_F(SentimentReviewViewTest, WhatEachKindOfReadingShows) {
    // Nothing flagged: every chip shows 0 in the secondary colour.
    {
        // Neither passage asks for a flag, so the summary exists but has no moments.
        std::vector<SentimentDocument> calm{sentimentDocument("T1", "M1", "mic-1", {{"u1", 3}, {"u2", 9}})};
        calm[0].acousticAvailable = true;
        SentimentReviewView view(Theme{}, withSummary(calm), play);
        ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "sentiment-section-all-counts-zero.png"));
        const auto chips = named<QWidget>(view, "sentimentCountChip");
        // Chips with a count of 0 stay in place, so the row has four chips for every reading.
        EXPECT_EQ(tooltips(chips), (std::vector<std::string>{"0 concern moments", "0 frustration moments",
                                                             "0 excitement moments", "0 confusion moments"}));
        // The heading stays and this sentence takes the place of the rows.
        EXPECT_EQ(textOf(view, "sentimentNoMoments"), "No moments reached the signal threshold.");
        EXPECT_EQ(textOf(view, "sentimentMomentsHeading"), "Flagged moments");
        EXPECT_TRUE(named<QLabel>(view, "sentimentWordsOnly").empty()) << "voice analysis ran";
    }
    // No speakers: the whole block, heading included, is absent.
    {
        std::vector<SentimentDocument> anonymous = planningCall();
        // Only the speaker lists are emptied. The moments come from the passages, so all five
        // remain, as checked below.
        anonymous[0].speakers.clear();
        anonymous[1].speakers.clear();
        SentimentReviewView view(Theme{}, withSummary(anonymous), play);
        ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "sentiment-section-no-speakers.png"));
        EXPECT_TRUE(named<QLabel>(view, "sentimentSpeakersHeading").empty());
        EXPECT_TRUE(named<QWidget>(view, "sentimentSpeakerRow").empty());
        EXPECT_EQ(view.momentButtons().size(), 5u);
    }
    // Problems only: the caveat and the problems, selectable, nothing else.
    {
        // The summary is left unset, which is different from a summary without moments: gauge and
        // moments heading are missing too.
        MeetingSentiment broken;
        broken.problems = {"Sentiment for transcript T1 could not be read: The file is damaged.",
                           "Sentiment for transcript T2 could not be read: Permission denied."};
        SentimentReviewView view(Theme{}, broken, play);
        ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "sentiment-section-problems-only.png"));
        const auto problems = named<ProblemLabel>(view, "sentimentProblem");
        ASSERT_EQ(problems.size(), 2u);
        EXPECT_EQ(problems[1]->text().toStdString(), broken.problems[1]);
        EXPECT_TRUE(named<QWidget>(view, "valenceGauge").empty());
        EXPECT_TRUE(named<QLabel>(view, "sentimentMomentsHeading").empty());
        // Nine characters are the length of "Estimated". A missing caveat would give "(0 labels"
        // here and fail.
        EXPECT_EQ(textOf(view, "sentimentCaveat").substr(0, 9), "Estimated");
    }
    // Problems above a summary that is still shown; with voice analysis.
    {
        std::vector<SentimentDocument> voiced = planningCall();
        // Only the meeting audio has voice analysis now, the microphone still has none. The note
        // about words only disappears all the same, so one document with voice analysis is enough.
        voiced[1].acousticAvailable = true;
        MeetingSentiment sentiment = withSummary(voiced);
        sentiment.problems = {"Sentiment for transcript T0 could not be read: The file is damaged."};
        SentimentReviewView view(Theme{}, sentiment, play);
        ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "sentiment-section-voice-and-problem.png"));
        const auto problems = named<ProblemLabel>(view, "sentimentProblem");
        ASSERT_EQ(problems.size(), 1u);
        const auto gauges = named<QWidget>(view, "valenceGauge");
        ASSERT_EQ(gauges.size(), 1u);
        // Smaller y values are higher up, so this places the problem completely above the gauge.
        EXPECT_LT(problems[0]->geometry().bottom(), gauges[0]->geometry().top());
        EXPECT_TRUE(named<QLabel>(view, "sentimentWordsOnly").empty());
    }
}

TEST_F(SentimentReviewViewTest, AClickAnywhereOnAMomentPlaysItOnce) {
    const MeetingSentiment sentiment = withSummary(planningCall());
    SentimentReviewView view(Theme{}, sentiment, play);
    ASSERT_NO_FATAL_FAILURE(savePicture(view, 640, "sentiment-section-click.png"));
    // Counting from 0 this is a2, the passage at 65 seconds.
    QPushButton* row = view.momentButtons()[2];
    // On the evidence line, not the row's middle.
    const QLabel* evidence = row->findChild<QLabel*>("sentimentMomentEvidence");
    ASSERT_TRUE(evidence);
    // The click position is in the row's coordinates, while a label's geometry is in those of its
    // parent. The two agree as long as the label is a direct child of the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, evidence->geometry().center());
    // Fatal, so that an ignored click does not lead to reading an empty list.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], sentiment.summary->moments[2]);
    // The ID joins transcript and passage with a colon, which keeps passages of different
    // transcripts apart.
    EXPECT_EQ(played[0].id(), "APP1:a2");
    EXPECT_EQ(view.momentButtons().size(), 5u) << "the view moves nothing itself";
}

TEST_F(SentimentReviewViewTest, EqualValuesBuildNothingNewOnesRebuild) {
    const MeetingSentiment sentiment = withSummary(planningCall());
    SentimentReviewView view(Theme{}, sentiment, play);
    // Taken after construction, so the checks count only the builds that the setters cause.
    const int built = view.builds();
    // Passes an equal value, and the next line an equal theme; neither may replace the rows.
    view.setSentiment(sentiment);
    view.setTheme(Theme{});
    EXPECT_EQ(view.builds(), built);

    MeetingSentiment fewer = sentiment;
    // Works on a copy. Cutting the moments to two leaves the rest of the summary unchanged, so
    // this difference alone has to cause the rebuild.
    fewer.summary->moments.resize(2);
    view.setSentiment(fewer);
    EXPECT_EQ(view.builds(), built + 1);
    EXPECT_EQ(view.momentButtons().size(), 2u);
    view.setTheme(Theme{Theme::Selection::ocean, Theme::Scheme::light, false});
    // One build for the shorter list and one for the Ocean theme; the scheme is light in both
    // themes, so the selection alone counts as a change.
    EXPECT_EQ(view.builds(), built + 2);
}

} // namespace
} // namespace mirvak::test
