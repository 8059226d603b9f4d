// The Rediscover page's rules without a display: the session's counts
// against the daily limit with their counter and done card, the review
// line, the spotlight's subtitle and overview, today's placeholder of "On
// this day", due dates in words, and the answer keys.

#include "Mirvak/explore-views/ExploreRediscoverRules.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace mirvak::test {
namespace {

// Checks the texts and decisions of the Rediscover page as plain function calls, with no widgets,
// store or event loop. Numbers, cards, memories and dates go straight into the rules, and the
// returned strings, flags and outcomes are compared with literal values. Those literals hold
// English words, grouped digits and month names, so the fixture makes en_US the default ICU locale
// around each test and puts the former one back afterwards. The date rules are instead handed a
// calendar, or a locale and zone, fixed to en_US and UTC.
class ExploreRediscoverRulesTest : public testing::Test {
protected:
    ExploreRediscoverRulesTest() {
        // ICU functions return without doing anything when the status they receive already holds a
        // failure, so it has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    ~ExploreRediscoverRulesTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }

    // Member initializers run before the constructor's body, so this still catches the locale that
    // was the default before en_US is set. The destructor needs that value to leave the process as
    // it found it for the tests that follow.
    icu::Locale previous = icu::Locale::getDefault();
    // Also built before the constructor's body runs, hence the zone and locale are named here and
    // not left to the default.
    ZonedCalendar calendar = ZonedCalendar::make("UTC", "en_US");
};

// Two counts and one flag decide the whole session. The expected rows fit a total of waiting plus
// reviewed, capped at 10 unless the user keeps going, and a position one past the reviewed count
// but not beyond the total. With 3 waiting and 9 reviewed the total of 12 is cut to 10 and the
// position is 10; with 2 waiting, 10 reviewed and keep going, it is 11 of 12.
TEST_F(ExploreRediscoverRulesTest, SessionCountsAgainstTheDailyLimit) {
    // waiting, reviewed, keep going → at limit, counter, card shown, done
    // title, done description.
    struct Case {
        const char* name;
        std::int64_t waiting;
        std::int64_t reviewed;
        bool keepGoing;
        bool atLimit;
        std::optional<std::string> counter;
        bool showsCard;
        const char* doneTitle;
        const char* doneDescription;
    };
    const char* weekAfter = "Unanswered questions, decisions and open action items come back here a week after the "
                            "meeting; marked moments the next day.";
    // The rows sit on both sides of each border: 9 and 10 answers, the limit with and without keep
    // going, and cards left or none. Ten answers count as the limit even with 0 waiting, while 4
    // answers with 0 waiting mean all caught up.
    const Case cases[] = {
        {"nothing due, nothing answered", 0, 0, false, false, std::nullopt, false, "All caught up", weekAfter},
        {"twelve due, none answered", 12, 0, false, false, "1 of 10", true, "All caught up", weekAfter},
        {"three due, none answered", 3, 0, false, false, "1 of 3", true, "All caught up", weekAfter},
        {"last of the ten", 3, 9, false, false, "10 of 10", true, "All caught up", weekAfter},
        {"ten answered, two waiting", 2, 10, false, true, "10 of 10", false, "Done for today",
         "You reviewed 10 items. 2 more are waiting."},
        {"ten answered, none left", 0, 10, false, true, "10 of 10", false, "Done for today",
         "You reviewed 10 items. 0 more are waiting."},
        {"keep going after ten", 2, 10, true, false, "11 of 12", true, "All caught up", weekAfter},
        {"kept going to the end", 0, 12, true, false, "12 of 12", false, "All caught up", weekAfter},
        {"all answered before the limit", 0, 4, false, false, "4 of 4", false, "All caught up", weekAfter},
    };
    for (const Case& row : cases) {
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(row.name);
        const auto session = ExploreRediscoverRules::session(row.waiting, row.reviewed, row.keepGoing);
        EXPECT_EQ(session.atLimit, row.atLimit);
        EXPECT_EQ(ExploreRediscoverRules::counter(session), row.counter);
        EXPECT_EQ(session.showsCard, row.showsCard);
        EXPECT_EQ(ExploreRediscoverRules::doneTitle(session), row.doneTitle);
        // The counts go in as reviewed, then waiting, the reverse of the order session takes them.
        // Both are plain integers, so a swap compiles and shows only in the text.
        EXPECT_EQ(ExploreRediscoverRules::doneDescription(session, row.reviewed, row.waiting), row.doneDescription);
        EXPECT_EQ(ExploreRediscoverRules::doneAction(session),
                  row.atLimit ? std::optional<std::string>("Keep Going") : std::nullopt);
    }
}

// The limit is lifted so that the numbers can pass a thousand: 1,500 waiting and 1,200 reviewed
// give a total of 2,700 and a position of 1,201, both grouped as en_US writes them.
TEST_F(ExploreRediscoverRulesTest, CountsInTheLocalesDigits) {
    const auto session = ExploreRediscoverRules::session(1500, 1200, true);
    EXPECT_EQ(ExploreRediscoverRules::counter(session), "1,201 of 2,700");
    EXPECT_EQ(ExploreRediscoverRules::reviewsLine(1234), "Reviewed 1,234 times");
    EXPECT_EQ(ExploreRediscoverRules::upcomingHeader(3), "Coming back later (3)");
}

TEST_F(ExploreRediscoverRulesTest, TheReviewLineAppearsFromTheFirstReview) {
    // No reviews means no line at all, not a line with a zero; one review takes the singular.
    EXPECT_EQ(ExploreRediscoverRules::reviewsLine(0), std::nullopt);
    EXPECT_EQ(ExploreRediscoverRules::reviewsLine(1), "Reviewed 1 time");
    EXPECT_EQ(ExploreRediscoverRules::reviewsLine(3), "Reviewed 3 times");
}

TEST_F(ExploreRediscoverRulesTest, MemoriesShowTheirOverviewAndHighlightsOnlyWhenThereIsText) {
    ExploreRediscovery::Memory memory;
    memory.label = "3 months ago";
    EXPECT_EQ(ExploreRediscoverRules::spotlightSubtitle(memory), "From 3 months ago");
    EXPECT_EQ(ExploreRediscoverRules::overviewLine(memory), std::nullopt);
    memory.overview = "";
    EXPECT_EQ(ExploreRediscoverRules::overviewLine(memory), std::nullopt);
    memory.overview = "We agreed on the budget.";
    // Highlights follow the label in the subtitle after a middle dot. Without them the subtitle is
    // the label alone, with no dot left hanging.
    memory.highlights = "2 marked moments \u00B7 1 decision";
    EXPECT_EQ(ExploreRediscoverRules::spotlightSubtitle(memory),
              "From 3 months ago \u00B7 2 marked moments \u00B7 1 decision");
    EXPECT_EQ(ExploreRediscoverRules::overviewLine(memory), "We agreed on the budget.");
}

TEST_F(ExploreRediscoverRulesTest, DatesInTheCalendarsLocale) {
    const Date march14{1741953600}; // 2025-03-14 12:00 UTC
    EXPECT_EQ(ExploreRediscoverRules::nothingOnThisDay(march14, calendar),
              "Nothing recorded on March 14 in earlier months.");
    // The due date is worded relative to the second argument: exactly one day later reads
    // "tomorrow", three days later is counted in days.
    EXPECT_EQ(ExploreRediscoverRules::dueText(Date{march14.secondsSince1970 + 86'400}, march14, calendar), "tomorrow");
    EXPECT_EQ(ExploreRediscoverRules::dueText(Date{march14.secondsSince1970 + 3 * 86'400}, march14, calendar),
              "in 3 days");

    ExploreMoment moment;
    moment.meetingTitle = "Weekly sync";
    moment.meetingStartedAt = Date{1741080600};
    // This rule takes a locale and a zone, not the calendar. The start falls on the morning of
    // March 4 in UTC, and the line shows the day without the time.
    EXPECT_EQ(ExploreRediscoverRules::meetingLine(moment, "en_US", "UTC"), "Weekly sync \u00B7 Mar 4, 2025");
}

TEST_F(ExploreRediscoverRulesTest, KindsAndKeys) {
    using Kind = ExploreRediscovery::Card::Kind;
    EXPECT_EQ(ExploreRediscoverRules::question(Kind::moment),
              "You marked this moment. Is it still worth keeping in mind?");
    EXPECT_EQ(ExploreRediscoverRules::question(Kind::question), "Was this ever answered?");
    EXPECT_EQ(ExploreRediscoverRules::question(Kind::decision), "Does this decision still hold?");
    EXPECT_EQ(ExploreRediscoverRules::question(Kind::action), "Is this done?");
    const Theme theme;
    EXPECT_EQ(ExploreRediscoverRules::tint(Kind::moment, theme), Theme::toQColor(theme.accent()));
    // Only the difference between the two tints matters here; their actual colours are left free
    // to change.
    EXPECT_NE(ExploreRediscoverRules::tint(Kind::question, theme), ExploreRediscoverRules::tint(Kind::action, theme));

    ExploreRediscovery::Card card;
    card.moment.text = "Can we ship on Friday?";
    // A card without a title of its own falls back to the words of its moment; once a title is set
    // it takes their place.
    EXPECT_EQ(ExploreRediscoverRules::upcomingTitle(card), "Can we ship on Friday?");
    card.title = "Launch date";
    EXPECT_EQ(ExploreRediscoverRules::upcomingTitle(card), "Launch date");

    EXPECT_EQ(ExploreRediscoverRules::outcomeOfKey('1'), Rediscover::Outcome::stillRelevant);
    EXPECT_EQ(ExploreRediscoverRules::outcomeOfKey('2'), Rediscover::Outcome::resolved);
    EXPECT_EQ(ExploreRediscoverRules::outcomeOfKey('3'), Rediscover::Outcome::notNow);
    EXPECT_EQ(ExploreRediscoverRules::outcomeOfKey('4'), std::nullopt);
    // Space gives no outcome because on the page it plays the card's clip; it must not count as an
    // answer.
    EXPECT_EQ(ExploreRediscoverRules::outcomeOfKey(' '), std::nullopt);
}

} // namespace
} // namespace mirvak::test
