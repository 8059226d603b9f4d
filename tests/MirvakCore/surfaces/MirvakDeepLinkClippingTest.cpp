/*
 * Builds clippings from an identifier, a title and an optional offset, and compares their label,
 * plain, Markdown and HTML texts with the expected ones. One table covers the accepted input; two
 * shorter tests cover the offset held by the link and the identifiers that give no clipping at
 * all. The identifier stays abc_1 through the table, so the rows differ only in title and offset.
 */
#include "MirvakCore/surfaces/MirvakDeepLinkClipping.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The three clipboard forms of a meeting link. Columns: case name, title,
// offset, then the label, plain, Markdown and HTML texts expected.
struct ClippingCase {
    const char* name;
    std::string title;
    std::optional<double> offset;
    std::string label;
    std::string plain;
    std::string markdown;
    std::string html;
};

TEST(MirvakDeepLinkClippingTest, RendersPlainMarkdownAndHtml) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::string link = "mirvak://meeting/abc_1";
    // An offset shows in both label and link: 75 is 1 minute and 15 seconds, so the label ends in
    // 1:15 and the link in ?t=75. The label drops fractions instead of rounding, so 3599.9 shows
    // as 59:59 while the link keeps 3599.9. Only the Markdown text turns an inner line feed into a
    // space and puts backslashes before brackets and backslashes. The HTML text escapes ampersands
    // and angle brackets, even in a title that already looks escaped, but leaves double quotes
    // alone.
    const std::vector<ClippingCase> cases = {
        {"moment", "Weekly sync", 75, "Weekly sync @ 1:15", link + "?t=75",
         "[Weekly sync @ 1:15](" + link + "?t=75)", "<a href=\"" + link + "?t=75\">Weekly sync @ 1:15</a>"},
        {"noOffset", "Weekly sync", std::nullopt, "Weekly sync", link, "[Weekly sync](" + link + ")",
         "<a href=\"" + link + "\">Weekly sync</a>"},
        {"titleTrimmed", " \n Weekly sync\t\n", std::nullopt, "Weekly sync", link, "[Weekly sync](" + link + ")",
         "<a href=\"" + link + "\">Weekly sync</a>"},
        {"blankTitle", " \n ", std::nullopt, "Untitled meeting", link, "[Untitled meeting](" + link + ")",
         "<a href=\"" + link + "\">Untitled meeting</a>"},
        {"blankTitleAtMoment", " \n ", 75, "Untitled meeting @ 1:15", link + "?t=75",
         "[Untitled meeting @ 1:15](" + link + "?t=75)", "<a href=\"" + link + "?t=75\">Untitled meeting @ 1:15</a>"},
        {"justBelowAnHour", "M", 3599.9, "M @ 59:59", link + "?t=3599.9", "[M @ 59:59](" + link + "?t=3599.9)",
         "<a href=\"" + link + "?t=3599.9\">M @ 59:59</a>"},
        {"anHour", "M", 3600, "M @ 1:00:00", link + "?t=3600", "[M @ 1:00:00](" + link + "?t=3600)",
         "<a href=\"" + link + "?t=3600\">M @ 1:00:00</a>"},
        {"negativeOffset", "M", -1, "M", link, "[M](" + link + ")", "<a href=\"" + link + "\">M</a>"},
        {"infiniteOffset", "M", infinity, "M", link, "[M](" + link + ")", "<a href=\"" + link + "\">M</a>"},
        {"nanOffset", "M", nan, "M", link, "[M](" + link + ")", "<a href=\"" + link + "\">M</a>"},
        {"markdownEscapes", "[wip] notes\\ final", std::nullopt, "[wip] notes\\ final", link,
         "[\\[wip\\] notes\\\\ final](" + link + ")", "<a href=\"" + link + "\">[wip] notes\\ final</a>"},
        {"innerLineFeed", "Plan\nreview", std::nullopt, "Plan\nreview", link, "[Plan review](" + link + ")",
         "<a href=\"" + link + "\">Plan\nreview</a>"},
        {"htmlEntities", "Q&A <team> \"x\" &lt;", std::nullopt, "Q&A <team> \"x\" &lt;", link,
         "[Q&A <team> \"x\" &lt;](" + link + ")",
         "<a href=\"" + link + "\">Q&amp;A &lt;team&gt; \"x\" &amp;lt;</a>"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto clipping = MirvakDeepLinkClipping::make("abc_1", item.title, item.offset);
        // The checks below dereference the optional, so an empty one must end the test here.
        ASSERT_TRUE(clipping.has_value());
        EXPECT_EQ(clipping->link.kind(), MirvakDeepLink::Kind::meeting);
        EXPECT_EQ(clipping->label, item.label);
        EXPECT_EQ(clipping->plain(), item.plain);
        EXPECT_EQ(clipping->markdown(), item.markdown);
        EXPECT_EQ(clipping->html(), item.html);
    }
}

TEST(MirvakDeepLinkClippingTest, KeepsTheOffsetAsGivenInTheLink) {
    // A negative offset is left out of the texts, as the negativeOffset row shows, yet the link
    // still holds -3.
    const auto clipping = MirvakDeepLinkClipping::make("abc", "M", -3);
    ASSERT_TRUE(clipping.has_value());
    EXPECT_EQ(clipping->link.offset(), std::optional<double>(-3));
}

TEST(MirvakDeepLinkClippingTest, GivesNothingForAnIdentifierNoLinkCanOpen) {
    // The last identifier has 129 letters, one more than the longest that is accepted.
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "a b", "a/b", "caf\u00e9", std::string(129, 'a')}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(MirvakDeepLinkClipping::make(id, "Weekly sync", 75), std::nullopt);
    }
}

} // namespace
} // namespace mirvak
