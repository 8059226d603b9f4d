// The People page's rules as plain functions: a person's initials and
// avatar colour, the role symbols, which people the list keeps and in
// which order, and the texts of the rows and the detail.

#include "Mirvak/explore-views/ExploreAvatar.h"
#include "Mirvak/explore-views/ExplorePeopleChart.h"
#include "Mirvak/explore-views/ExplorePeopleRules.h"
#include "Mirvak/explore-views/RoleIcons.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "tests/Mirvak/explore-views/PeopleSamples.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>

namespace mirvak::test {
namespace {

using Filter = ExplorePeopleRules::Filter;
using Sort = ExplorePeopleRules::Sort;
using Role = ExplorePerson::Role;

// Texts in US English, whatever the machine's locale.
class ExplorePeopleRulesTest : public testing::Test {
protected:
    // The member initialisers run before this body, so `previous` already holds the machine's
    // locale when the default is replaced. Setting the default first would lose the value the
    // destructor has to put back.
    ExplorePeopleRulesTest() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // ICU's default locale belongs to the whole process, so without this step en_US would leak
    // into the tests that run after this one in the same binary.
    ~ExplorePeopleRulesTest() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }

    // Copies the names out of the pointers, so that results can be compared by value and stay
    // valid after the people they were taken from are gone.
    std::vector<std::string> names(const std::vector<const ExplorePerson*>& people) {
        std::vector<std::string> result;
        for (const ExplorePerson* person : people) {
            result.push_back(person->name);
        }
        return result;
    }

    // Takes the path from a snapshot to the list: the search fields are built from the same vector
    // that is filtered, then the rules pick and order the people as of the fixed `now`. With the
    // default arguments there is no search text and nobody is hidden, so a test sees the effect of
    // the filter and the sort alone.
    std::vector<std::string> visible(const std::vector<ExplorePerson>& people, Filter filter, Sort sort,
                                     const std::string& search = {}, const std::set<std::string>& hidden = {},
                                     bool showsHidden = false) {
        return names(ExplorePeopleRules::visiblePeople(people, ExplorePeopleRules::searchFields(people), hidden,
                                                       filter, sort, search, showsHidden, now));
    }

    // Must be read while the old default is still in force. As a member initialiser it is, because
    // it runs ahead of the constructor's body.
    icu::Locale previous = icu::Locale::getDefault();
    // Zone and locale are named outright, so day and month boundaries do not move with the machine
    // the test runs on.
    ZonedCalendar calendar = ZonedCalendar::make("UTC", "en_US");
    // A fixed instant in the middle of a morning: texts such as "yesterday" and the fading limits
    // give the same answer on every run.
    Date now{1741080600}; // 2025-03-04 09:30 UTC
};

TEST_F(ExplorePeopleRulesTest, InitialsTakeTheFirstCharacterOfTheFirstTwoWordsUpperCased) {
    // name, initials
    struct Case {
        const char* name;
        const char* initials;
    };
    const Case cases[] = {
        {"north wind", "NW"},
        {"ada", "A"},
        {"   north    wind  sea ", "NW"},
        {"blue-green sea", "BS"},
        {"\u00E9lan", "\u00C9"},
        {"e\u0301mile zola", "E\u0301Z"}, // a decomposed accent stays with its letter
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB dev", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"
                                                             "D"},
        {"", "?"},
        {"   ", "?"},
        {"north\twind", "N"}, // only U+0020 splits
        {"north\u00A0wind", "N"},
        {"\u00DFen", "SS"},
        {"ana souza", "AS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreAvatar::initialsOf(c.name), c.initials);
    }
}

// The seed goes through two steps: its characters become a number, and the theme turns that number
// into a place in the palette. The table checks the second step for several themes, the lines
// below it the colours themselves.
TEST_F(ExplorePeopleRulesTest, TheColourFollowsTheSeedsCodePointsAndTheThemesRotation) {
    using Selection = Theme::Selection;
    // seed, theme, palette index
    struct Case {
        const char* seed;
        Selection selection;
        std::int64_t index;
    };
    // "a" is code point 97, and 97 % 8 = 1, its place in the default theme. The empty seed shows a
    // theme's rotation by itself: 6 in graphite, so "a" lands there on 1 + 6 = 7. The accented
    // letter is 233 as a code point, giving 1, while its two UTF-8 bytes would add up to 195 + 169
    // = 364 and give 4.
    const Case cases[] = {
        {"a", Selection::defaultTheme, 1}, {"a", Selection::highContrast, 1}, {"a", Selection::graphite, 7}, {"a", Selection::ocean, 5}, {"a", Selection::forest, 6}, {"a", Selection::sunset, 3}, {"", Selection::defaultTheme, 0}, {"", Selection::graphite, 6}, {"\u00E9", Selection::defaultTheme, 233 % 8}, // code points, not bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.seed) + " " + std::string(Theme::rawValue(c.selection)));
        const Theme theme{c.selection, Theme::Scheme::light, false};
        EXPECT_EQ(ExploreAvatar::paletteIndex(theme, c.seed), c.index);
        // The theme is handed the unreduced seed and does the rotation and wrapping itself. An
        // index passed here instead would be rotated twice.
        EXPECT_EQ(ExploreAvatar::color(theme, c.seed), theme.paletteColor(ExploreAvatar::colorSeed(c.seed)));
    }

    // "a" is the second entry: 0x623A93 in light, 0xCFB3FF in dark.
    const Theme light;
    const Theme dark{Theme::Selection::defaultTheme, Theme::Scheme::dark, false};
    // The channels are compared exactly, so the expected values use the same division by 255.0.
    // The parentheses round the braces keep their commas from being taken for separators of the
    // macro's arguments.
    EXPECT_EQ(ExploreAvatar::color(light, "a"), (Theme::Rgb{0x62 / 255.0, 0x3A / 255.0, 0x93 / 255.0}));
    EXPECT_EQ(ExploreAvatar::color(dark, "a"), (Theme::Rgb{0xCF / 255.0, 0xB3 / 255.0, 0xFF / 255.0}));
    const Theme graphite{Theme::Selection::graphite, Theme::Scheme::light, false};
    // Same seed and same light scheme as the first check, but the rotation puts "a" at index 7
    // here, so another colour is due.
    EXPECT_EQ(ExploreAvatar::color(graphite, "a"), (Theme::Rgb{0x78 / 255.0, 0x41 / 255.0, 0x28 / 255.0}));

    // The same characters in another order, and the same seed again.
    EXPECT_EQ(ExploreAvatar::colorSeed("bruno"), ExploreAvatar::colorSeed("ournb"));
    // Somebody's colour must not change from one call to the next, so nothing random may enter the
    // seed.
    EXPECT_EQ(ExploreAvatar::colorSeed("ana souza"), ExploreAvatar::colorSeed("ana souza"));

    // The text goes against the scheme: the palette entry checked above is deep in light and pale
    // in dark, so white suits the one and black the other.
    EXPECT_EQ(ExploreAvatar::textColor(light), QColor(Qt::white));
    EXPECT_EQ(ExploreAvatar::textColor(dark), QColor(Qt::black));
    // The font grows with the avatar, at 0.38 of its size: 30 × 0.38 = 11.4 and 52 × 0.38 = 19.76.
    // The comparison allows for the last bits of floating-point rounding.
    EXPECT_DOUBLE_EQ(ExploreAvatar::fontSize(30), 11.4);
    EXPECT_DOUBLE_EQ(ExploreAvatar::fontSize(52), 19.76);
}

TEST_F(ExplorePeopleRulesTest, RoleSymbolsComeInTableOrderWithTheirTitles) {
    using Entry = RoleIcons::Entry;
    // Roles are bits: spoke is 1, attended 2 and mentioned 4, so 5 is spoke and mentioned. The
    // entries come back in that order, and a value without bits yields an empty list.
    EXPECT_EQ(RoleIcons::entries(Role{5}), (std::vector<Entry>{{Role::spoke, "Spoke", "waveform"},
                                                               {Role::mentioned, "Mentioned", "text.bubble"}}));
    EXPECT_EQ(RoleIcons::entries(Role{2}), (std::vector<Entry>{{Role::attended, "Attended", "calendar"}}));
    EXPECT_TRUE(RoleIcons::entries(Role{0}).empty());

    // Without titles the title is the tooltip and the accessible name.
    RoleIcons bare(Role{7}, false);
    // An assertion that stops the test, because the lines below index into the list and would read
    // past its end if a symbol were missing.
    ASSERT_EQ(bare.symbols().size(), 3u);
    EXPECT_TRUE(bare.titles().empty());
    EXPECT_EQ(bare.symbols()[1]->toolTip(), "Attended");
    EXPECT_EQ(bare.symbols()[1]->accessibleName(), "Attended");
    RoleIcons titled(Role{3}, true);
    ASSERT_EQ(titled.titles().size(), 2u);
    EXPECT_EQ(titled.titles()[0]->text(), "Spoke");
    EXPECT_EQ(titled.titles()[1]->text(), "Attended");
    // The title is written beside the symbol here, so a tooltip would only say it a second time.
    EXPECT_TRUE(titled.symbols()[0]->toolTip().isEmpty());
}

TEST_F(ExplorePeopleRulesTest, EachFilterKeepsItsPeopleAndFadingNeedsThreeMeetingsAndALongPause) {
    const double day = secondsPerDay;
    // The numbers given to startsBefore are the days since the latest meeting, how many meetings
    // there are, and the days between them. The last argument of personNamed is the usual gap in
    // seconds. Fading starts once the pause passes the larger of 14 days and 1.5 times that gap: a
    // gap of 4 gives 6, so 14 applies, and a gap of 20 gives 30. The people stand one day to
    // either side of those limits.
    const std::vector<ExplorePerson> people = {
        personNamed("Speaker", Role::spoke, startsBefore(now, 1, 1, 0)),
        personNamed("Guest", Role::attended, startsBefore(now, 1, 1, 0)),
        personNamed("Talked About", Role::mentioned, startsBefore(now, 1, 1, 0)),
        personNamed("Said And Spoke", Role::mentioned | Role::spoke, startsBefore(now, 1, 1, 0)),
        personNamed("Invited Talker", Role::attended | Role::spoke, startsBefore(now, 1, 1, 0)),
        // Two meetings are never fading, however long ago.
        personNamed("Two Long Ago", Role::spoke, startsBefore(now, 300, 2, 4), 4 * day),
        // Without a usual gap, never fading.
        personNamed("No Gap", Role::spoke, startsBefore(now, 300, 3, 0)),
        // A 4-day rhythm fades after 14 days, not after 1.5 × 4.
        personNamed("Four Days Fifteen Ago", Role::spoke, startsBefore(now, 15, 3, 4), 4 * day),
        personNamed("Four Days Thirteen Ago", Role::spoke, startsBefore(now, 13, 3, 4), 4 * day),
        // A 20-day rhythm fades after 30 days.
        personNamed("Twenty Days Thirty One Ago", Role::spoke, startsBefore(now, 31, 3, 20), 20 * day),
        personNamed("Twenty Days Twenty Nine Ago", Role::spoke, startsBefore(now, 29, 3, 20), 20 * day),
    };
    // filter, the names it keeps in snapshot order
    struct Case {
        Filter filter;
        std::vector<std::string> kept;
    };
    const std::vector<std::string> speakers = {"Speaker", "Said And Spoke",
                                               "Invited Talker", "Two Long Ago",
                                               "No Gap", "Four Days Fifteen Ago",
                                               "Four Days Thirteen Ago", "Twenty Days Thirty One Ago",
                                               "Twenty Days Twenty Nine Ago"};
    // The filters overlap in part: "Invited Talker" is kept by both spoke and attended. Mentioned
    // is stricter and keeps those with no other role, which is why "Said And Spoke" is found under
    // spoke and not there.
    const Case cases[] = {
        {Filter::all, visible(people, Filter::all, Sort::meetings)},
        {Filter::spoke, speakers},
        {Filter::attended, {"Guest", "Invited Talker"}},
        {Filter::mentioned, {"Talked About"}},
        {Filter::fading, {"Four Days Fifteen Ago", "Twenty Days Thirty One Ago"}},
    };
    // The expected names of the first row come from the rules themselves, so this count is what
    // shows that the filter for all leaves nobody out.
    EXPECT_EQ(cases[0].kept.size(), people.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ExplorePeopleRules::rawValue(c.filter)));
        EXPECT_EQ(visible(people, c.filter, Sort::meetings), c.kept);
    }
}

TEST_F(ExplorePeopleRulesTest, SortsSearchesAndHidesInOnePass) {
    // In the snapshot's own order (most meetings, then last seen, then
    // names by code point): "Most Meetings" keeps it as it is.
    const std::vector<ExplorePerson> people = {
        personNamed("bruno", Role::attended, startsBefore(now, 40, 5, 7)),
        personNamed("Ana 10", Role::spoke, startsBefore(now, 2, 4, 7)),
        personNamed("Ana 2", Role::spoke, startsBefore(now, 9, 4, 7)),
        personNamed("ana", Role::spoke, startsBefore(now, 9, 4, 7)),
        personNamed("Never Seen", Role::mentioned),
        personNamed("Ana", Role::spoke, startsBefore(now, 1, 1, 0)),
        personNamed("Also Never", Role::mentioned),
    };
    // A copy, so that the texts added for the searches cannot disturb the sort cases, which read
    // the untouched people.
    std::vector<ExplorePerson> searched = people;
    searched[1].email = "ana.ten@example.com";
    searched[2].topTerms = {"Roadmap", "pricing"};
    searched[3].name = "Jos\u00E9 Souza";
    // "budget" is put into an open item and a mention and nowhere else. A search for it that finds
    // nobody proves that these two texts stay out of the search fields.
    searched[0].openItems.push_back({});
    searched[0].openItems.back().text = "Send the quarterly budget";
    ExploreMoment mention;
    mention.text = "the budget was late";
    searched[0].mentions.push_back(std::make_shared<const ExploreMoment>(mention));

    // sort or search, names in list order
    struct Case {
        const char* name;
        std::vector<std::string> shown;
        std::vector<std::string> expected;
    };
    // Equal people keep their snapshot order: "Ana 2" and "ana" were both last seen nine days ago.
    // "roadmap pri" runs from one distinctive word into the next, so the words are searched as one
    // text with a space between them. Hiding goes by key, not by displayed name: the one key "ana"
    // takes away both "ana" and "Ana", which leaves "Ana 10". The lists are worked out while this
    // array is built, so the loop only compares.
    const Case cases[] = {
        {"most meetings keeps the snapshot order", visible(people, Filter::all, Sort::meetings), {"bruno", "Ana 10", "Ana 2", "ana", "Never Seen", "Ana", "Also Never"}},
        {"most recent, the never seen last in snapshot order", visible(people, Filter::all, Sort::recent), {"Ana", "Ana 10", "Ana 2", "ana", "bruno", "Never Seen", "Also Never"}},
        {"names ignore case and compare numbers by value", visible(people, Filter::all, Sort::name), {"Also Never", "ana", "Ana", "Ana 2", "Ana 10", "bruno", "Never Seen"}},
        {"a trimmed search ignores case and accents", visible(searched, Filter::all, Sort::meetings, "  jose SOU \n"), {"Jos\u00E9 Souza"}},
        {"the e-mail address is searched", visible(searched, Filter::all, Sort::meetings, "ten@"), {"Ana 10"}},
        {"a distinctive word is searched", visible(searched, Filter::all, Sort::meetings, "roadmap pri"), {"Ana 2"}},
        {"open items and mentions are not", visible(searched, Filter::all, Sort::meetings, "budget"), {}},
        {"hidden people leave the list", visible(people, Filter::spoke, Sort::name, "", {"ana 2", "ana"}), {"Ana 10"}},
        {"unless hidden people are shown", visible(people, Filter::spoke, Sort::name, "", {"ana 2", "ana"}, true), {"ana", "Ana", "Ana 2", "Ana 10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.expected);
    }
}

// Raw values are matched exactly, case included: "Name" is refused while "name" is read. A setting
// that was never stored arrives as nullopt and is treated like an unknown word.
TEST_F(ExplorePeopleRulesTest, StoredSettingsReadAsTheirDefaultsUnlessTheyAreRawValues) {
    EXPECT_EQ(ExplorePeopleRules::sortOrDefault("alpha"), Sort::meetings);
    EXPECT_EQ(ExplorePeopleRules::sortOrDefault("Name"), Sort::meetings);
    EXPECT_EQ(ExplorePeopleRules::sortOrDefault(std::nullopt), Sort::meetings);
    EXPECT_EQ(ExplorePeopleRules::sortOrDefault("name"), Sort::name);
    EXPECT_EQ(ExplorePeopleRules::sortOrDefault("recent"), Sort::recent);
    EXPECT_EQ(ExplorePeopleRules::filterOrDefault("everyone"), Filter::all);
    EXPECT_EQ(ExplorePeopleRules::filterOrDefault("fading"), Filter::fading);
    // These words are what the settings keep, so a filter that did not parse back from its own raw
    // value could not be restored.
    for (Filter filter : ExplorePeopleRules::filters) {
        EXPECT_EQ(ExplorePeopleRules::parseFilter(ExplorePeopleRules::rawValue(filter)), filter);
    }
}

TEST_F(ExplorePeopleRulesTest, RowsCountMeetingsAndSayWhenThePersonWasLastSeen) {
    const double day = secondsPerDay;
    // person, caption
    struct Case {
        ExplorePerson person;
        const char* caption;
    };
    // The wording follows the calendar: 400 days before 4 March 2025 is 29 January 2024, hence
    // "last year". Counts are grouped by thousands and take the singular for 1. Somebody without a
    // date keeps the separator with nothing after it.
    const Case cases[] = {
        {personNamed("Ana", Role::spoke, {Date{now.secondsSince1970 - day}}), "1 meeting \u00B7 yesterday"},
        {personNamed("Ana", Role::spoke, startsBefore(now, 21, 4, 3)), "4 meetings \u00B7 3 weeks ago"},
        {personNamed("Ana", Role::spoke, startsBefore(now, 7, 1, 0)), "1 meeting \u00B7 last week"},
        {personNamed("Ana", Role::spoke, startsBefore(now, 400, 1201, 0)), "1,201 meetings \u00B7 last year"},
        {personNamed("Ana", Role::mentioned), "0 meetings \u00B7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(ExplorePeopleRules::rowCaption(c.person, now, calendar), c.caption);
    }
}

TEST_F(ExplorePeopleRulesTest, DetailTextsForRhythmTalkShareAndAppearances) {
    // The rhythm is rounded to whole days, halves upwards, and never falls below one: 1.4 gives 1,
    // 1.5 gives 2, and 0.2 would round to 0 but reads as 1.
    const double day = secondsPerDay;
    // median gap in days, rhythm text
    const std::pair<std::optional<double>, const char*> rhythms[] = {
        {1.4, "every 1 day"},
        {1.5, "every 2 days"},
        {6.6, "every 7 days"},
        {0.2, "every 1 day"},
        {1500, "every 1,500 days"},
        {std::nullopt, "\u2014"},
    };
    for (const auto& [days, text] : rhythms) {
        SCOPED_TRACE(text);
        // The table is in days but the rule takes seconds. A missing gap has to be passed on as
        // missing, since zero would read as "every 1 day" instead of the dash.
        EXPECT_EQ(ExplorePeopleRules::rhythmText(days ? std::optional<double>(*days * day) : std::nullopt), text);
    }

    ExplorePerson person = personNamed("Ana", Role::spoke, startsBefore(now, 1, 5, 7));
    EXPECT_EQ(ExplorePeopleRules::talkShare(person),
              (ExplorePeopleRules::TalkShare{"\u2014", "Not attributed in transcripts"}));
    person.appearances[1].talkShare = 0.2;
    EXPECT_EQ(ExplorePeopleRules::talkShare(person), (ExplorePeopleRules::TalkShare{"20%", "in 1 meeting they spoke"}));
    // The share is the mean over the meetings that have one: (0.2 + 0.4) / 2 = 0.3. The other
    // three of the five meetings are left out and do not pull the figure down as zeros.
    person.appearances[3].talkShare = 0.4;
    EXPECT_EQ(ExplorePeopleRules::talkShare(person),
              (ExplorePeopleRules::TalkShare{"30%", "in 2 meetings they spoke"}));

    // talk share, roles, mentions, text
    struct Case {
        std::optional<double> talkShare;
        std::int64_t roles;
        std::int64_t mentions;
        const char* text;
    };
    // The first fact that applies wins. A talk share comes before the roles, so 0.346 reads "spoke
    // 35%" even for somebody marked as attended with three mentions. Next comes having attended,
    // and what is left is the number of mentions, also when it is 0.
    const Case appearances[] = {
        {0.34, Role::spoke, 0, "spoke 34%"},
        {0.346, Role::attended, 3, "spoke 35%"},
        {std::nullopt, Role::attended | Role::spoke, 0, "attended"},
        {std::nullopt, Role::mentioned, 2, "2 mentions"},
        {std::nullopt, Role::mentioned, 1, "1 mention"},
        {std::nullopt, Role::spoke, 0, "0 mentions"},
        {std::nullopt, Role::mentioned, 1200, "1,200 mentions"},
    };
    for (const Case& c : appearances) {
        SCOPED_TRACE(c.text);
        ExplorePerson::Appearance appearance;
        appearance.talkShare = c.talkShare;
        appearance.roles = Role{c.roles};
        appearance.mentionCount = c.mentions;
        EXPECT_EQ(ExplorePeopleRules::appearanceText(appearance), c.text);
    }
}

TEST_F(ExplorePeopleRulesTest, TheChartSpansFourToTwelveMonthsAndTheSequenceEveryMeeting) {
    // first seen, months back (none: never seen), bars
    const std::pair<std::optional<int>, std::int64_t> spans[] = {
        {std::nullopt, 4},
        {0, 4},
        {2, 4},
        {3, 4},
        {4, 5},
        {9, 10},
        {11, 12},
        {24, 12},
    };
    // Both the first month and the current one get a bar, so the count is the months back plus
    // one, held between 4 and 12: 4 back gives 5, 2 back gives 3 and is raised to 4, 24 back gives
    // 25 and is cut to 12.
    for (const auto& [back, bars] : spans) {
        SCOPED_TRACE(back ? *back : -1);
        const std::optional<Date> firstSeen = back ? calendar.addingMonths(now, -*back) : std::nullopt;
        EXPECT_EQ(ExplorePeopleRules::chartMonths(firstSeen, now, calendar), bars);
    }
    EXPECT_EQ(ExplorePeopleRules::monthLabel(Date{1741080600}, calendar), "Mar");
    // A chart without meetings still needs some height, so its axis ends at 2. An odd 3 is raised
    // to 4, and 8 is kept as it is.
    EXPECT_EQ(ExplorePeopleChart::axisTop(0), 2);
    EXPECT_EQ(ExplorePeopleChart::axisTop(3), 4);
    EXPECT_EQ(ExplorePeopleChart::axisTop(8), 8);

    // 45 is more than the detail lists, to show that the order handed to the review is not cut
    // short. The sample's meeting ids are the person's key and a running number.
    const ExplorePerson many = personNamed("Ana", Role::spoke, startsBefore(now, 1, 45, 2));
    const std::vector<std::string> sequence = ExplorePeopleRules::meetingSequence(many);
    ASSERT_EQ(sequence.size(), 45u);
    EXPECT_EQ(sequence.front(), "ana-0");
    EXPECT_EQ(sequence.back(), "ana-44");
    // The argument says whether the person is hidden now, and the item names the opposite, the
    // change that choosing it makes.
    EXPECT_EQ(ExplorePeopleRules::menuItem(false).title, "Hide Person");
    EXPECT_EQ(ExplorePeopleRules::menuItem(false).symbol, "eye.slash");
    EXPECT_EQ(ExplorePeopleRules::menuItem(true).title, "Show Person");
    EXPECT_EQ(ExplorePeopleRules::menuItem(true).symbol, "eye");
}

} // namespace
} // namespace mirvak::test
