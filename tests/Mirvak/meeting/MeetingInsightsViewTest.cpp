/*
 * Checks how finished meeting insights become text, colours, widgets and panel states. Most tests
 * take the sample from call(), alter one aspect and hand it to the static rules or to a content
 * widget, then compare exact strings. The chip row is laid out on its own, at a width that makes
 * it wrap. The panel tests replace the calculation with promises that the test keeps, so the test
 * decides when and how each load ends, and then runs the event loop until the view has taken the
 * answer in.
 */
#include "Mirvak/meeting/FillerChips.h"
#include "Mirvak/meeting/MeetingInsightsContent.h"
#include "Mirvak/meeting/MeetingInsightsContentRules.h"
#include "Mirvak/meeting/MeetingInsightsView.h"
#include "tests/Mirvak/meeting/InsightsFixture.h"
#include "Mirvak/ui/ProblemLabel.h"
#include "Mirvak/ui/ReviewSection.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <deque>
#include <stdexcept>

namespace mirvak::test {
namespace {

using Rules = MeetingInsightsContentRules;

// Serves the event loop a little, for answers that must change nothing:
// there is no event to wait for.
void settle() {
    // The clock is steady, so a change of the system time can neither stretch nor cut the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) {
        // This returns as soon as no event is pending, and after about 10 ms if events keep
        // coming, so it takes the outer loop to fill the whole 100 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
using Role = MeetingInsights::Role;

// A two-sided call: You 40 %, Ana 60 %, a monologue of Ana.
MeetingInsights call() {
    // The figures agree with each other and the expected strings rest on them: 120 of 120 + 180 is
    // 40%, 300 silent out of 600 recorded is 50%, and 2 + 1 fillers in 200 words are 1.5 per 100.
    // Changing one here shifts the texts in several tests.
    MeetingInsights insights;
    insights.transcriptIDs = {"m1", "a1"};
    insights.participants = {person("you", "You", Role::you, 120, 0.4, 0, 150.4),
                             person("speaker:name:Ana", "Ana", Role::others, 180, 0.6, 0, 132.5)};
    insights.hasMicrophoneTranscript = true;
    insights.hasOthersTranscript = true;
    // Held a second time beside the share in the You entry, so a test that changes one has to
    // change the other as well.
    insights.yourTalkShare = 0.4;
    insights.longestMonologue = MeetingInsights::Monologue{"speaker:name:Ana", "Ana", "application_audio", 65, 125};
    insights.yourQuestions = 2;
    insights.othersQuestions = 3;
    insights.yourFillers = {{"um", 2}, {"like", 1}};
    insights.yourWords = 200;
    insights.recordedDuration = 600;
    insights.gapDuration = 0;
    insights.silenceDuration = 300;
    return insights;
}

// Runs each test with en_US as ICU's default locale, because the expected strings have English
// number formats. The default belongs to the whole process, so it has to be put back for tests
// that run later in the same binary.
class MeetingInsightsViewTest : public testing::Test {
protected:
    void SetUp() override {
        // Read before the default is replaced; afterwards the earlier locale could no longer be
        // found out.
        previous_ = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

private:
    icu::Locale previous_;
};

// One table drives the test: each row is call() with one thing changed, plus the texts and widgets
// expected from it. A new rule for the content is best covered by one more row.
TEST_F(MeetingInsightsViewTest, ContentFollowsWhatTheTranscriptsCouldMeasure) {
    const std::string base = "Calculated on this computer from the transcript. Your microphone is \u201CYou\u201D; "
                             "meeting audio is everyone else.";
    const std::string noAudio = " Meeting audio has no transcript, so everyone else is missing.";
    const std::string noMicrophone = " Your microphone has no transcript, so your share can\u2019t be measured.";
    const std::string needsBoth = "Needs transcripts of both your microphone and meeting audio";

    MeetingInsights microphoneOnly = call();
    // Flag and participant list go together: a side without a transcript has no participant
    // either. The question counts stay, so the row still expects "others asked 3".
    microphoneOnly.hasOthersTranscript = false;
    microphoneOnly.participants.pop_back();
    MeetingInsights noMic = call();
    noMic.hasMicrophoneTranscript = false;
    noMic.participants.erase(noMic.participants.begin());
    // Without a microphone there is no share of your own, so it is absent rather than 0. The
    // fillers stay filled in, which shows that the filler block is left out because of the missing
    // microphone and not because the list is empty.
    noMic.yourTalkShare.reset();
    MeetingInsights oneEachWay = call();
    oneEachWay.participants[0].interruptions = 1;
    oneEachWay.participants[1].interruptions = 1;
    MeetingInsights unrecorded = call();
    // No share can be taken of zero recorded time, so the silence tile has to vanish even though
    // silenceDuration is still 300.
    unrecorded.recordedDuration = 0;
    MeetingInsights shortGap = call();
    // The pair 0.9 and 1 marks the limit from both sides: only from a whole second on does the
    // silence text mention excluded pauses.
    shortGap.gapDuration = 0.9;
    MeetingInsights gap = call();
    gap.gapDuration = 1;
    MeetingInsights nineFillers = call();
    // The counts add up to 45, so the rate is 45 / 200 * 100 = 22.5. Only eight chips are
    // expected, yet the rate includes the ninth word: without "erm" it would be 22.0.
    nineFillers.yourFillers = {{"um", 9}, {"like", 8}, {"uh", 7}, {"so", 6}, {"actually", 5}, {"basically", 4}, {"you know", 3}, {"kind of", 2}, {"erm", 1}};
    MeetingInsights noFillers = call();
    noFillers.yourFillers.clear();
    MeetingInsights threeIn200 = call();
    // One word said three times gives the same 1.5 as two words said three times in all, so the
    // rate counts occurrences and the chips count different words.
    threeIn200.yourFillers = {{"um", 3}};

    // insights, note's ending, questions, interruptions, silence tile (none:
    // no tile), filler block shown, chips shown, rate (none: no rate)
    struct Case {
        const char* name;
        MeetingInsights insights;
        std::string noteEnding;
        std::string questions;
        std::string interruptions;
        std::optional<std::string> silence;
        bool fillerBlock;
        // Zero together with a shown filler block means that the "No filler words" label stands in
        // place of the chips.
        std::size_t chips;
        std::optional<std::string> rate;
    };
    const Case cases[] = {
        {"both transcripts", call(), "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times",
         "50% of recorded time had no speech", true, 2, "1.5 per 100 words"},
        {"microphone only", microphoneOnly, noAudio, "You asked 2 \u00B7 others asked 3", needsBoth,
         "50% of recorded time had no speech", true, 2, "1.5 per 100 words"},
        {"no microphone", noMic, noMicrophone, "Others asked 3", needsBoth, "50% of recorded time had no speech",
         false, 0, std::nullopt},
        {"one interruption each way", oneEachWay, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 1 time \u00B7 others started over you 1 time",
         "50% of recorded time had no speech", true, 2, "1.5 per 100 words"},
        {"nothing recorded", unrecorded, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times", std::nullopt, true, 2,
         "1.5 per 100 words"},
        {"a gap under a second", shortGap, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times",
         "50% of recorded time had no speech", true, 2, "1.5 per 100 words"},
        {"a gap of a second", gap, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times",
         "50% of recorded time had no speech (1s of pauses excluded)", true, 2, "1.5 per 100 words"},
        {"nine fillers", nineFillers, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times",
         "50% of recorded time had no speech", true, 8, "22.5 per 100 words"},
        {"no fillers", noFillers, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times",
         "50% of recorded time had no speech", true, 0, std::nullopt},
        {"three fillers in 200 words", threeIn200, "", "You asked 2 \u00B7 others asked 3",
         "You started over others 0 times \u00B7 others started over you 0 times",
         "50% of recorded time had no speech", true, 1, "1.5 per 100 words"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, as all rows fail on the same source lines.
        SCOPED_TRACE(c.name);
        MeetingInsightsContent content(Theme{}, c.insights, {});
        EXPECT_EQ(content.note()->text().toStdString(), base + c.noteEnding);
        // An assertion and not an expectation, because the next line dereferences the label.
        ASSERT_TRUE(content.tileDetail("Questions"));
        EXPECT_EQ(content.tileDetail("Questions")->text().toStdString(), c.questions);
        EXPECT_EQ(content.tileDetail("Interruptions")->text().toStdString(), c.interruptions);
        QLabel* silence = content.tileDetail("Silence");
        // A missing tile becomes nullopt, so a tile that should not be there and one with the
        // wrong text both fail in the same comparison.
        EXPECT_EQ(silence ? std::optional<std::string>(silence->text().toStdString()) : std::nullopt, c.silence);
        EXPECT_EQ(content.fillerBlock() != nullptr, c.fillerBlock);
        EXPECT_EQ(content.chips() ? content.chips()->chips().size() : 0u, c.chips);
        // Having no chips is not enough: the "no microphone" row has none either, but without the
        // block there is no place for the label.
        EXPECT_EQ(content.noFillersLabel() != nullptr, c.fillerBlock && c.chips == 0);
        if (content.noFillersLabel()) {
            EXPECT_EQ(content.noFillersLabel()->text(), "No filler words detected.");
        }
        EXPECT_EQ(content.fillerRateLabel() ? std::optional<std::string>(content.fillerRateLabel()->text().toStdString())
                                            : std::nullopt,
                  c.rate);
    }
}

TEST_F(MeetingInsightsViewTest, TalkShareListsOnlyThoseWhoSpoke) {
    MeetingInsights insights = call();
    insights.participants[0].talkShare = 0.5;
    insights.participants[1].talkShare = 0.5;
    insights.participants.push_back(person("speaker:name:Bo", "Bo", Role::others, 0, 0));
    insights.yourTalkShare = 0.5;
    // Bo has no share and so gets no segment, not even one of width 0. The two widths add up to
    // 198 of the 200 passed in; the 2 left over are not part of a segment.
    EXPECT_EQ(Rules::segmentWidths(insights, 200), (std::vector<double>{99, 99}));
    EXPECT_EQ(Rules::talkShareValue(insights), "You 50%, Ana 50%");
    EXPECT_EQ(Rules::youSpoke(insights), "You spoke 50% of the time");

    MeetingInsightsContent content(Theme{}, insights, {});
    EXPECT_EQ(content.talkShareBar()->accessibleDescription().toStdString(), "You 50%, Ana 50%");
    // Everyone is in the table, also the one who never spoke.
    const auto rows = content.participantTable()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    bool listsBo = false;
    for (QWidget* row : rows) {
        // The comma belongs to the prefix, so that a longer name beginning with "Bo" would not
        // count as a match.
        listsBo |= row->accessibleName().startsWith("Bo, ");
    }
    EXPECT_TRUE(listsBo);
}

TEST_F(MeetingInsightsViewTest, NumbersFollowTheLocale) {
    EXPECT_EQ(Rules::percent(0.4, "en_US"), "40%");
    // The locale passed in wins over the en_US default of the fixture. It changes the decimal sign
    // only; the words stay English.
    EXPECT_EQ(Rules::fillerRate(call(), "de_DE"), "1,5 per 100 words");
    // pace, text
    const std::pair<std::optional<double>, std::string> paces[] = {
        {150.4, "150 wpm"}, {150.5, "151 wpm"}, {std::nullopt, "\u2014"}};
    // 150.5 is the telling value: a tie goes up to 151, where rounding half to even would give
    // 150. A pace that could not be measured is shown as a dash and not as 0.
    for (const auto& [pace, text] : paces) {
        EXPECT_EQ(Rules::pace(pace), text);
    }
    EXPECT_EQ(Rules::paceHelp(std::nullopt), "Not enough speech to measure pace");
    // The length comes first, then the start: 125 seconds are 2m 5s, and 65 seconds into the
    // meeting is 1:05.
    EXPECT_EQ(Rules::monologueDetail(*call().longestMonologue, "en_US"), "Ana \u00B7 2m 5s at 1:05");
    EXPECT_EQ(Rules::monologuePlayHelp(*call().longestMonologue), "Play the longest monologue from 1:05");
    EXPECT_EQ(Rules::chipName({"um", 3}), "um, 3 times");
}

TEST_F(MeetingInsightsViewTest, ParticipantColoursAreTheAccentForYouAndThePaletteForOthers) {
    const Theme theme{Theme::Selection::ocean, Theme::Scheme::dark, false};
    MeetingInsights insights = call();
    insights.participants.push_back(person("speaker:name:Bo", "Bo", Role::others, 10, 0.1));
    EXPECT_EQ(Rules::participantColor(theme, insights, insights.participants[0]), theme.accent());
    // The palette is counted from 0 among the others, with You left out: Ana is at index 1 of the
    // list but has colour 0, and Bo at index 2 has colour 1.
    EXPECT_EQ(Rules::participantColor(theme, insights, insights.participants[1]), theme.paletteColor(0));
    EXPECT_EQ(Rules::participantColor(theme, insights, insights.participants[2]), theme.paletteColor(1));
    // Somebody who is not in the insights has no place to count from and falls back to the accent.
    EXPECT_EQ(Rules::participantColor(theme, insights, person("gone", "Gone", Role::others, 1, 0)), theme.accent());
}

TEST(FillerChipsTest, PlacesChipsAtTheirIdealSizeRowByRow) {
    FillerChips chips({{"um", 3}, {"like", 2}, {"you know", 1}, {"basically", 1}});
    const auto shown = chips.chips();
    ASSERT_EQ(shown.size(), 4u);
    // Exactly wide enough for the first two chips and the 6 pixels between them, so the third has
    // to start a new row. Measuring the chips keeps the test independent of the font.
    const int width = shown[0]->sizeHint().width() + shown[1]->sizeHint().width() + 6;
    chips.resize(width, chips.heightForWidth(width));
    chips.show();
    // Lets the pending layout work run; positions read before that could still be the initial
    // ones.
    QApplication::processEvents();
    EXPECT_EQ(shown[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(shown[1]->pos(), QPoint(shown[0]->width() + 6, 0));
    EXPECT_EQ(shown[2]->pos().x(), 0);
    EXPECT_GT(shown[2]->pos().y(), 0);
    for (QWidget* chip : shown) {
        // A chip keeps its own size even where its row has room left.
        EXPECT_EQ(chip->size(), chip->sizeHint());
    }
    EXPECT_EQ(shown[0]->accessibleName(), "um, 3 times");
}

// Loads held until the test answers them.
struct HeldLoads {
    // Stands in for the calculation. Each call of the loader adds an entry in call order, so
    // held[0] is the first load and held[1] the second, and a test can answer them in a different
    // order.
    struct Held {
        std::promise<std::optional<MeetingInsights>> answer;
        std::vector<std::string> transcriptIDs;
        std::stop_token stop;
    };
    // A deque leaves its elements where they are when another is added at the end, so an entry a
    // test refers to stays valid.
    std::deque<Held> held;

    MeetingInsightsView::Load load() {
        // The loader keeps a pointer to this object, which must therefore outlive the view that
        // calls it.
        return [this](const Meeting&, const std::vector<TranscriptDocument>& transcripts, std::stop_token stop) {
            Held request;
            for (const auto& transcript : transcripts) {
                request.transcriptIDs.push_back(transcript.id);
            }
            request.stop = stop;
            // Moved, as a promise can't be copied. The future is then taken from the stored
            // promise, which is allowed only once per promise.
            held.push_back(std::move(request));
            return held.back().answer.get_future();
        };
    }
};

// Adds a panel whose loads and play requests end up in the fixture. Tests keep the panel in a
// local variable, so it is gone before the members its callbacks refer to.
class MeetingInsightsPanelTest : public MeetingInsightsViewTest {
protected:
    Meeting meeting{"Planning", 0, {{"mic", "Headset", "microphone"}}, std::string("mic")};
    HeldLoads loads;
    std::vector<double> played;

    TranscriptDocument revision(const std::string& id) const {
        // Only the id differs between revisions. The transcript has no content, as the held loader
        // notes just the ids.
        return TranscriptDocument(id, meeting.id(), "mic", "model", "en", {});
    }
    std::unique_ptr<MeetingInsightsView> panel() {
        auto view = std::make_unique<MeetingInsightsView>(Theme{}, meeting, std::vector{revision("m1")},
                                                          loads.load(), [this](double at) { played.push_back(at); });
        view->resize(700, 600);
        // Shown for real, because isVisible() on a child is false as long as its window is hidden.
        view->show();
        return view;
    }
};

TEST_F(MeetingInsightsPanelTest, AFailureShowsTheLineAndCancellationShowsNothing) {
    auto view = panel();
    // Making the panel is enough to start the first load; setInputs() has not been called.
    ASSERT_EQ(loads.held.size(), 1u);
    loads.held[0].answer.set_exception(std::make_exception_ptr(std::runtime_error("the disk went away")));
    ASSERT_TRUE(processEventsUntil([&] { return view->problem().has_value(); }));
    EXPECT_EQ(view->problemLabel()->text(), "Insights could not be calculated: the disk went away");
    EXPECT_TRUE(view->problemLabel()->isVisible());
    EXPECT_EQ(view->section(), nullptr);

    view->setInputs(meeting, {revision("m2")});
    ASSERT_EQ(loads.held.size(), 2u);
    loads.held[1].answer.set_exception(std::make_exception_ptr(CancellationError()));
    settle();
    // A cancelled load leaves the panel as it was: it adds no message of its own, and the earlier
    // one is not cleared either.
    EXPECT_EQ(view->problem(), "Insights could not be calculated: the disk went away");
}

TEST_F(MeetingInsightsPanelTest, ANewRevisionKeepsTheOldSectionUntilItsAnswerLands) {
    auto view = panel();
    loads.held[0].answer.set_value(call());
    ASSERT_TRUE(processEventsUntil([&] { return view->section() != nullptr; }));
    EXPECT_EQ(view->section()->heading()->text(), "Insights");

    view->setInputs(meeting, {revision("m1")});
    EXPECT_EQ(loads.held.size(), 1u) << "the same revisions load nothing";
    view->setInputs(meeting, {revision("m2")});
    ASSERT_EQ(loads.held.size(), 2u);
    // The stop is requested even though this load was answered long ago.
    EXPECT_TRUE(loads.held[0].stop.stop_requested());
    EXPECT_EQ(loads.held[1].transcriptIDs, std::vector<std::string>{"m2"});
    EXPECT_NE(view->section(), nullptr);
    // Until the second answer comes, the values of the first stay readable along with the section.
    EXPECT_EQ(view->insights(), call());

    // A third revision overtakes the second: only the newest answer shows.
    view->setInputs(meeting, {revision("m3")});
    ASSERT_EQ(loads.held.size(), 3u);
    EXPECT_TRUE(loads.held[1].stop.stop_requested());
    MeetingInsights newest = call();
    newest.yourQuestions = 7;
    loads.held[2].answer.set_value(newest);
    MeetingInsights stale = call();
    stale.yourQuestions = 5;
    // The overtaken load answers last and with a different count, 5 instead of 7, so that taking
    // it in by mistake would be seen.
    loads.held[1].answer.set_value(stale);
    ASSERT_TRUE(processEventsUntil([&] { return view->insights() == newest; }));
    // The stale answer needs time to do harm; comparing at once would pass even if it were applied
    // a moment later.
    settle();
    EXPECT_EQ(view->insights(), newest);
    EXPECT_EQ(view->content()->tileDetail("Questions")->text().toStdString(), "You asked 7 \u00B7 others asked 3");

    // Insights in which nobody has a passage show nothing, like none.
    view->setInputs(meeting, {revision("m4")});
    MeetingInsights silent = call();
    for (auto& participant : silent.participants) {
        // All other figures stay as in call(), so it is the missing passages alone that make the
        // section disappear.
        participant.passages = 0;
    }
    loads.held[3].answer.set_value(silent);
    ASSERT_TRUE(processEventsUntil([&] { return view->section() == nullptr; }));
    EXPECT_FALSE(view->problemLabel()->isVisible());
}

TEST_F(MeetingInsightsPanelTest, PlayCallsPlayOnceWithTheMonologuesStart) {
    auto view = panel();
    loads.held[0].answer.set_value(call());
    ASSERT_TRUE(processEventsUntil([&] { return view->content() != nullptr; }));
    QPushButton* play = view->content()->playButton();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text(), "Play");
    EXPECT_EQ(play->toolTip(), "Play the longest monologue from 1:05");
    play->click();
    // Comparing the whole list checks the number of calls too: a second call would make it {65,
    // 65}.
    EXPECT_EQ(played, std::vector<double>{65});
}

} // namespace
} // namespace mirvak::test
