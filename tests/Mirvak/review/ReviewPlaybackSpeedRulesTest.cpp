// The speed row's texts and decisions.

#include "Mirvak/review/ReviewPlaybackSpeedRules.h"

#include <unicode/locid.h>

#include <gtest/gtest.h>

namespace mirvak::test {
namespace {

namespace Rules = ReviewPlaybackSpeedRules;

class ReviewPlaybackSpeedRulesTest : public testing::Test {
protected:
    ReviewPlaybackSpeedRulesTest() {
        UErrorCode status = U_ZERO_ERROR;
        previous_ = icu::Locale::getDefault();
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
    }
    ~ReviewPlaybackSpeedRulesTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

private:
    icu::Locale previous_;
};

struct DurationCase {
    double seconds;
    const char* text;
};

TEST_F(ReviewPlaybackSpeedRulesTest, DurationTexts) {
    // seconds, text
    const DurationCase cases[] = {
        {0, "0s"},
        {0.5, "1s"},
        {-3, "0s"},
        {59.4, "59s"},
        {600, "10m"},
        {3725, "1h 2m 5s"},
        {7200, "2h"},
    };
    for (const DurationCase& row : cases) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(Rules::durationText(row.seconds), row.text);
    }
}

SilenceSkipPlan plan(double duration, bool transcribed, std::vector<std::string> untranscribed = {}) {
    SilenceSkipPlan result;
    result.duration = duration;
    result.hasTranscript = transcribed;
    result.untranscribedSourceIDs = std::move(untranscribed);
    return result;
}

TEST_F(ReviewPlaybackSpeedRulesTest, TimeLineAndHelp) {
    // 1.5× on a 30-minute plan, skipping off: ten minutes saved.
    EXPECT_EQ(Rules::timeLine(plan(1800, true), 1.5, false, false),
              (Rules::TimeLine{"Time saved: 10m", "Plays in 20m instead of 30m.", false}));
    // Normal speed without skipping: nothing to say for a transcribed meeting.
    EXPECT_EQ(Rules::timeLine(plan(1800, true), 1, false, false), std::nullopt);
    // No transcript: the note, except while planning.
    EXPECT_EQ(Rules::timeLine(plan(1800, false), 1, false, false),
              (Rules::TimeLine{"Skip silence needs a transcript", "", true}));
    EXPECT_EQ(Rules::timeLine(plan(1800, false), 1, false, true), std::nullopt);
    EXPECT_EQ(Rules::skipSilenceHelp(plan(10, false)), "Transcribe this meeting to find silences worth skipping.");
    EXPECT_EQ(Rules::skipSilenceHelp(plan(10, true)),
              "Jump over pauses longer than 2 seconds without speech on any track.");
    EXPECT_EQ(Rules::skipSilenceHelp(plan(10, true, {"mic"})),
              "Jump over pauses longer than 2 seconds without speech on any track. Tracks without a transcript are "
              "never skipped.");
    EXPECT_TRUE(Rules::canSkipSilence(plan(10, true), false));
    EXPECT_FALSE(Rules::canSkipSilence(plan(10, true), true));
    EXPECT_FALSE(Rules::canSkipSilence(plan(10, false), false));
}

} // namespace
} // namespace mirvak::test
