// The speaking-habits card's texts and its choice of what to show, without
// a display.
#include "Mirvak/insights/SpeakingHabitsContentRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvak::test {
namespace {

using Rules = SpeakingHabitsContentRules;
using Shown = SpeakingHabitsContentRules::Shown;

// Sets the fields the card's texts are made from and leaves the filler list at its default. The
// filler count comes before the word count, and both are plain integers, so swapped arguments
// would still compile.
SpeakingHabits habits(std::int64_t meetings, std::optional<double> share, std::optional<double> pace,
                      std::int64_t fillers, std::int64_t words) {
    SpeakingHabits made;
    made.meetingCount = meetings;
    made.averageTalkShare = share;
    made.averageWordsPerMinute = pace;
    made.fillerCount = fillers;
    made.words = words;
    return made;
}

TEST(SpeakingHabitsContentRules, TheFiguresAndTheirTexts) {
    // habits; the three values as shown; the footnote
    struct Case {
        const char* name;
        SpeakingHabits habits;
        std::string talkShare;
        std::string pace;
        std::string fillers;
        std::string footnote;
    };
    // The filler rate is fillers / words * 100 with one decimal: 3 of 200 gives 1.5, 1 of 3 gives
    // 33.3. A share of 0.426 rounds to 43% and a pace of 149.5 to 150, while 149.49 stays at 149.
    // Without a value, or with zero words to divide by, the text is a dash, not a zero.
    const Case cases[] = {
        {"a whole figure of each", habits(1, 0.42, 150, 3, 200), "42%", "150 wpm", "1.5 / 100 words",
         "From 1 transcribed meeting. Calculated on this computer."},
        {"halves of a pace round away from zero", habits(2, 0.426, 149.5, 1, 3), "43%", "150 wpm",
         "33.3 / 100 words", "From 2 transcribed meetings. Calculated on this computer."},
        {"a pace just under a half", habits(3, 0.004, 149.49, 0, 10), "0%", "149 wpm", "0.0 / 100 words",
         "From 3 transcribed meetings. Calculated on this computer."},
        {"no talk share while pace and fillers show", habits(2, std::nullopt, 132, 4, 400), "\u2014", "132 wpm",
         "1.0 / 100 words", "From 2 transcribed meetings. Calculated on this computer."},
        {"no words: no filler rate", habits(1, 0.5, std::nullopt, 0, 0), "50%", "\u2014", "\u2014",
         "From 1 transcribed meeting. Calculated on this computer."},
        {"all of it", habits(1, 1.0, 210.2, 7, 70), "100%", "210 wpm", "10.0 / 100 words",
         "From 1 transcribed meeting. Calculated on this computer."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The locale goes in twice because the percent is written from a locale name and the
        // filler rate from a QLocale; the two must agree or one card would mix number styles.
        const auto metrics = Rules::metrics(each.habits, "en_US", QLocale(QLocale::English, QLocale::UnitedStates));
        // Stops the case here on a wrong size, since the lines below index the three metrics
        // directly.
        ASSERT_EQ(metrics.size(), 3u);
        EXPECT_EQ(metrics[0].label, "Your talk share");
        EXPECT_EQ(metrics[0].value, each.talkShare);
        EXPECT_EQ(metrics[1].label, "Your pace");
        EXPECT_EQ(metrics[1].value, each.pace);
        EXPECT_EQ(metrics[2].label, "Fillers");
        EXPECT_EQ(metrics[2].value, each.fillers);
        // One meeting takes the singular "meeting", two or three the plural.
        EXPECT_EQ(Rules::footnote(each.habits.meetingCount), each.footnote);
    }
}

TEST(SpeakingHabitsContentRules, HelpTextsAndTheOneElementOfEachColumn) {
    const auto metrics = Rules::metrics(habits(1, 0.42, 150, 3, 200), "en_US", QLocale(QLocale::English));
    EXPECT_EQ(metrics[0].help,
              "Average share of talk time in meetings where both your microphone and meeting audio were transcribed");
    EXPECT_EQ(metrics[1].help, "Words per minute while you were speaking");
    EXPECT_EQ(metrics[2].help, "Filler words per hundred of your words");
    // The accessible name joins label and value with one space, so a screen reader gets the figure
    // together with what it measures.
    EXPECT_EQ(metrics[0].accessibleName(), "Your talk share 42%");
    EXPECT_EQ(metrics[2].accessibleName(), "Fillers 1.5 / 100 words");
}

// The locale writes the numbers: a German percent and decimal comma.
TEST(SpeakingHabitsContentRules, NumbersInTheUsersLocale) {
    EXPECT_EQ(Rules::talkShare(0.42, "de_DE"), "42\u00A0%");
    // 1.25 is exact in binary, so this is a true tie: it goes up to 1.3, where rounding half to
    // even would give 1.2. Only the number follows the locale; the words after it stay English.
    EXPECT_EQ(Rules::fillers(1.25, QLocale(QLocale::German, QLocale::Germany)), "1,3 / 100 words");
    EXPECT_EQ(Rules::fillers(1.25, QLocale(QLocale::English, QLocale::UnitedStates)), "1.3 / 100 words");
}

TEST(SpeakingHabitsContentRules, WhatTheCardShows) {
    // habits (none: no result yet), loading, what shows
    struct Case {
        const char* name;
        std::optional<SpeakingHabits> habits;
        bool loading;
        Shown shown;
    };
    // Counted meetings win over everything, so figures stay during a reload. Without them, loading
    // decides between placeholder and invitation, and a missing result is treated just like a
    // result with zero meetings.
    const Case cases[] = {
        {"the first load", std::nullopt, true, Shown::placeholder},
        {"a failed load", std::nullopt, false, Shown::invitation},
        {"no meeting counted", habits(0, std::nullopt, std::nullopt, 0, 0), false, Shown::invitation},
        {"one meeting counted", habits(1, 0.4, 150, 1, 100), false, Shown::figures},
        {"figures while a later load runs", habits(2, 0.4, 150, 1, 100), true, Shown::figures},
        {"none counted while a later load runs", habits(0, std::nullopt, std::nullopt, 0, 0), true,
         Shown::placeholder},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Rules::shown(each.habits, each.loading), each.shown);
    }
}

} // namespace
} // namespace mirvak::test
