// The folded search keys give the same items as the collator's case- and
// diacritic-insensitive search, on texts where the two could part: accents,
// ß, ligatures, full-width letters and a soft hyphen, in the item's text,
// owner, notes or meeting title, and in the searched words.
#include "MirvakCore/artifacts/ActionItemOverview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

struct Case {
    const char* name;
    std::string title; // of the meeting
    std::string text;  // of the item
    std::string owner;
    std::string notes;
    std::string search;
    bool matches;
};

// Columns: name, meeting title, item text, owner, notes, search, whether
// the item is found.
const Case cases[] = {
    {"AccentInText", "Weekly", "Send the résumé", "You", "", "RESUME", true},
    {"AccentInSearch", "Weekly", "Send the resume", "You", "", "résumé", true},
    {"EszettAsDoubleS", "Straßenbau", "Plan", "You", "", "strasse", true},
    {"DoubleSAsEszett", "Weekly", "Measure the STRASSE", "You", "", "straße", true},
    {"Ligature", "Weekly", "Send the \uFB01nal numbers", "You", "", "final", true},
    {"LigatureInSearch", "Weekly", "Send the final numbers", "You", "", "\uFB01nal", true},
    {"FullWidth", "Weekly", "Ship \uFF21\uFF22\uFF23\uFF11", "You", "", "abc1", true},
    {"SoftHyphen", "Weekly", "Check the bud\u00ADget", "You", "", "budget", true},
    {"SoftHyphenInSearch", "Weekly", "Check the budget", "You", "", "bud\u00ADget", true},
    {"OnlyIgnorableWord", "Weekly", "Check the budget", "You", "", "\u00AD", false},
    {"Owner", "Weekly", "Call", "Zoë", "", "zoe", true},
    {"Notes", "Weekly", "Call", "You", "Ask about the Café", "cafe", true},
    {"EveryWordSomewhere", "Budget review", "Send it", "Dana", "", "dana budget", true},
    {"OneWordMissing", "Budget review", "Send it", "Dana", "", "dana roadmap", false},
    {"NotAPrefixOfAccent", "Weekly", "Send the résumé", "You", "", "resumes", false},
    {"AcrossFields", "Weekly", "Send", "You", "", "weekly send", true},
};

class SearchKeysTest : public testing::TestWithParam<Case> {};

TEST_P(SearchKeysTest, MatchesAsTheCollatorDoes) {
    const Case& c = GetParam();
    ActionItem item;
    item.id = "A";
    item.text = c.text;
    item.owner = c.owner;
    if (!c.notes.empty()) {
        item.notes = c.notes;
    }
    ActionItemOverview overview;
    overview.groups = {ActionItemMeetingGroup{"M", c.title, Date{1'700'000'000}, "/library/M", {item}}};
    const ZonedCalendar calendar = ZonedCalendar::gregorian("UTC");
    const auto collated = overview.groupsMatching(ActionItemFilter::all, ActionItemFocus::everything, c.search,
                                                  ActionItemSort::timeline, Date{1'700'000'000}, calendar);
    const auto keyed = overview.groupsMatching(ActionItemFilter::all, ActionItemFocus::everything, c.search,
                                               ActionItemSort::timeline, Date{1'700'000'000}, calendar,
                                               overview.searchKeys());
    EXPECT_EQ(!collated.empty(), c.matches) << "the collator's search";
    EXPECT_EQ(keyed, collated);
}

INSTANTIATE_TEST_SUITE_P(Texts, SearchKeysTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
