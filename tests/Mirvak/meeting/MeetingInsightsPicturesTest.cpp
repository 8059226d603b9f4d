// Pictures of the "Insights" section for a person to look at, light and
// dark and under two themes: a call of two speakers, a meeting heard only
// through the microphone, and a talkative meeting with many speakers and
// filler words.
#include "Mirvak/meeting/MeetingInsightsContent.h"
#include "Mirvak/meeting/MeetingInsightsView.h"
#include "tests/Mirvak/meeting/InsightsFixture.h"
#include "tests/Mirvak/meeting/MeetingFixture.h"

#include <QApplication>
#include <QLayout>

#include <unicode/locid.h>

namespace mirvak::test {
namespace {

using Role = MeetingInsights::Role;

// The figures agree with each other, so the picture looks plausible. 742 and 1068 seconds of
// speech give shares of 0.41 and 0.59, and with 290 of silence they fill the 2100 recorded. 1838
// words in 742 seconds are 148.6 a minute. Keep this when changing a number.
MeetingInsights twoSpeakers() {
    MeetingInsights insights;
    insights.participants = {person("you", "You", Role::you, 742, 0.41, 2, 148.6),
                             person("speaker:name:Ana Ribeiro", "Ana Ribeiro", Role::others, 1068, 0.59, 1, 162)};
    insights.hasMicrophoneTranscript = true;
    insights.hasOthersTranscript = true;
    insights.yourTalkShare = 0.41;
    insights.longestMonologue =
        MeetingInsights::Monologue{"speaker:name:Ana Ribeiro", "Ana Ribeiro", "application_audio", 754, 212};
    insights.yourQuestions = 6;
    insights.othersQuestions = 9;
    insights.yourFillers = {{"um", 7}, {"like", 4}, {"you know", 2}};
    insights.yourWords = 1838;
    insights.recordedDuration = 2100;
    insights.gapDuration = 95;
    insights.silenceDuration = 290;
    return insights;
}

// Only the microphone was heard: one participant holds the whole talk share, and the fields about
// other speakers and filler words keep their defaults. Speech of 300 and silence of 120 make up
// the 420 recorded.
MeetingInsights microphoneOnly() {
    MeetingInsights insights;
    insights.participants = {person("you", "You", Role::you, 300, 1, 0, 9.0 / 0.1)};
    insights.hasMicrophoneTranscript = true;
    insights.yourTalkShare = 1;
    insights.longestMonologue = MeetingInsights::Monologue{"you", "You", "mic", 12, 96};
    insights.yourQuestions = 1;
    insights.yourWords = 640;
    insights.recordedDuration = 420;
    insights.silenceDuration = 120;
    return insights;
}

// A crowded case for the layout: ten participants and nine filler words. The shares add up to 1,
// with 0.2 for "you" and 0.8 for the list below.
MeetingInsights talkative() {
    MeetingInsights insights;
    insights.participants = {person("you", "You", Role::you, 400, 0.2, 5, 171)};
    const char* names[] = {"Speaker 1", "Bea", "Carlos Mendes", "Dana", "Speaker 2", "Eli", "Farah", "Others"};
    const double shares[] = {0.18, 0.15, 0.12, 0.1, 0.09, 0.08, 0.05, 0.03};
    // names and shares are paired by index and the loop runs to the size of names, so a new name
    // needs a share too. Carlos Mendes, index 2, gets 0.12 * 2000 = 240 seconds and a rate of 120
    // + 14 = 134. The last one, "Others", has no rate.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        insights.participants.push_back(person("speaker:" + std::to_string(i), names[i], Role::others,
                                               shares[i] * 2000, shares[i], static_cast<std::int64_t>(i % 3),
                                               i == 7 ? std::nullopt : std::optional<double>(120 + 7.0 * i)));
    }
    // Someone who never spoke: zero seconds, zero share and no rate, since words per minute has no
    // meaning without speaking time.
    insights.participants.push_back(person("speaker:silent", "Gil", Role::others, 0, 0, 0, std::nullopt));
    insights.hasMicrophoneTranscript = true;
    insights.hasOthersTranscript = true;
    insights.yourTalkShare = 0.2;
    insights.longestMonologue = MeetingInsights::Monologue{"speaker:0", "Speaker 1", "application_audio", 3725, 305};
    insights.yourQuestions = 14;
    insights.othersQuestions = 31;
    insights.yourFillers = {{"um", 21}, {"like", 17}, {"you know", 12}, {"actually", 9}, {"uh", 8}, {"basically", 6}, {"kind of", 5}, {"so", 3}, {"literally", 1}};
    insights.yourWords = 1180;
    insights.recordedDuration = 4200;
    // A gap of less than a second, against 95 in the two-speaker sample.
    insights.gapDuration = 0.4;
    insights.silenceDuration = 610;
    return insights;
}

struct Look {
    Theme::Selection selection;
    Theme::Scheme scheme;
};

class MeetingInsightsPicturesTest : public testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        // ICU's default locale is shared by the whole process, so it is kept here and put back in
        // TearDown. A fixed en_US makes the wording and numbers in the pictures the same on every
        // machine.
        previous_ = icu::Locale::getDefault();
        // ICU functions do nothing when the status they receive is already a failure, so it has to
        // start at U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        useScheme(GetParam().scheme);
    }
    void TearDown() override {
        useScheme(Theme::Scheme::light);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

    // Shows the given insights in a real view and saves it as an image. The view gets a function
    // that answers with a future already fulfilled, so nothing is analysed and the empty
    // transcript list doesn't matter.
    void picture(const MeetingInsights& insights, const std::string& what) {
        const Theme theme{GetParam().selection, GetParam().scheme, false};
        const Meeting meeting("Planning", 0, {{"mic", "Headset", "microphone"}}, std::string("mic"));
        MeetingInsightsView view(
            theme, meeting, {}, [insights](const Meeting&, const std::vector<TranscriptDocument>&, std::stop_token) {
                std::promise<std::optional<MeetingInsights>> answer;
                answer.set_value(insights);
                return answer.get_future();
            },
            {});
        // The view stands alone here, with no parent behind it to supply a background, so it is
        // told to paint its own.
        view.setAttribute(Qt::WA_StyledBackground);
        view.setAutoFillBackground(true);
        view.resize(640, 400);
        view.show();
        // The answer reaches the view through the event loop, even though it is ready at once.
        // Until then section() is null and the picture would be of an empty view.
        ASSERT_TRUE(processEventsUntil([&] { return view.section() != nullptr; }));
        QApplication::processEvents();
        // The height is fitted to the content at a width of 640. heightForWidth returns -1 when a
        // layout doesn't tie height to width, and the size hint is used then.
        view.resize(640, view.heightForWidth(640) > 0 ? view.heightForWidth(640) : view.sizeHint().height());
        QApplication::processEvents();
        const std::string theme_name(Theme::rawValue(GetParam().selection));
        saveArtifact(view, "insights-" + what + "-" + theme_name +
                               (GetParam().scheme == Theme::Scheme::light ? "-light" : "-dark") + ".png");
    }

private:
    icu::Locale previous_;
};

TEST_P(MeetingInsightsPicturesTest, TwoSpeakers) {
    picture(twoSpeakers(), "two-speakers");
}

TEST_P(MeetingInsightsPicturesTest, MicrophoneOnly) {
    picture(microphoneOnly(), "microphone-only");
}

TEST_P(MeetingInsightsPicturesTest, ManyFillers) {
    picture(talkative(), "many-fillers");
}

// Each name joins theme and scheme, so the four looks stay distinct. There is no hyphen as in the
// file names, because GoogleTest doesn't allow one in a test name.
INSTANTIATE_TEST_SUITE_P(Looks, MeetingInsightsPicturesTest,
                         testing::Values(Look{Theme::Selection::defaultTheme, Theme::Scheme::light},
                                         Look{Theme::Selection::defaultTheme, Theme::Scheme::dark},
                                         Look{Theme::Selection::ocean, Theme::Scheme::light},
                                         Look{Theme::Selection::ocean, Theme::Scheme::dark}),
                         [](const testing::TestParamInfo<Look>& info) {
                             return std::string(Theme::rawValue(info.param.selection)) +
                                    (info.param.scheme == Theme::Scheme::light ? "Light" : "Dark");
                         });

} // namespace
} // namespace mirvak::test
