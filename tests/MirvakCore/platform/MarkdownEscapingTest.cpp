/*
 * Checks that markdownEscaped puts a backslash where Markdown would read plain text as markup, and
 * leaves text alone where it would not. One table drives the single test: a row gives a text, the
 * place it will stand in and the exact result, and the loop compares them. The place matters as
 * much as the text, since a list marker counts at a line start but not in the middle of a line.
 * Rows that must come back unchanged weigh as much as the escaped ones, because they catch
 * needless backslashes.
 */
#include "MirvakCore/platform/MarkdownEscaping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// Short names for the third column of the table. The same characters can need different treatment
// in each place: "# Retro" gains a backslash at a line start, while "# 1. Retro" in a table cell
// stays as it is, and a bar is escaped in a cell but not in line.
constexpr MarkdownPlace L = MarkdownPlace::lineStart;
constexpr MarkdownPlace H = MarkdownPlace::heading;
constexpr MarkdownPlace I = MarkdownPlace::inLine;
constexpr MarkdownPlace T = MarkdownPlace::tableCell;

struct Case {
    const char* name;
    // Both strings are C++ literals, so a doubled backslash in the table is one character: the
    // expected "1\\. Intro" is nine characters long, one more than its input.
    std::string text;
    MarkdownPlace place;
    std::string escaped;
};

// Near misses sit beside the real markers to pin the limits: nine digits may begin an ordered list
// but ten may not, six number signs make a heading but seven do not, and a marker needs its
// following space, so "-5 degrees" stays.
TEST(MarkdownEscaping, OnlyWhatMarkdownWouldReadAsMarkup) {
    // A block marker needs one backslash to stop being one: "### Notes" becomes "\### Notes". For
    // an ordered list it goes before the stop, "1\. Intro", because Markdown does not treat a
    // backslash before a digit as an escape. Emphasis is escaped star by star, so "**bold**" gains
    // four. The last row changes more than backslashes: a byte that is not UTF-8 comes back as
    // U+FFFD.
    const std::vector<Case> cases = {
        // name                                         text   place  escaped
        // Sentences as speech and notes write them read as they are.
        {"sentences keep their stops", "We met the team. Then lunch (at noon)!", L,
         "We met the team. Then lunch (at noon)!"},
        {"sentences in line", "We met the team. Then lunch (at noon)!", I, "We met the team. Then lunch (at noon)!"},
        {"hyphens, pluses, equals and numbers", "Is it ready? Yes - 3.5 days; e-mail+chat = done.", L,
         "Is it ready? Yes - 3.5 days; e-mail+chat = done."},
        {"a sentence ending in a year", "It was 2027.", L, "It was 2027."},
        {"a decimal number first", "1.5 million people", L, "1.5 million people"},
        {"a word inside underscores", "snake_case and 2 * 3 and a ~ b", I, "snake_case and 2 * 3 and a ~ b"},
        {"lone brackets", "a ] b [ c", I, "a ] b [ c"},
        {"an opening bracket alone", "see [1", I, "see [1"},
        {"comparisons", "a < b and c > d, <3", I, "a < b and c > d, <3"},
        {"an ampersand that names nothing", "AT&T & co &", I, "AT&T & co &"},
        {"a backslash before a letter", "C:\\Users", I, "C:\\Users"},
        {"a number sign inside", "Plan #2 and #3", L, "Plan #2 and #3"},
        {"empty", "", L, ""},

        // Blocks that a line start would begin.
        {"an ordered list", "1. Intro", L, "1\\. Intro"},
        {"an ordered list with a parenthesis", "12) Budget", L, "12\\) Budget"},
        {"a number alone", "2027.", L, "2027\\."},
        {"ten digits are no list", "1234567890. big", L, "1234567890. big"},
        {"a heading", "# Retro", L, "\\# Retro"},
        {"a third-level heading", "### Notes", L, "\\### Notes"},
        {"seven number signs are no heading", "####### seven", L, "####### seven"},
        {"a number sign before a word", "#2 plan", L, "#2 plan"},
        {"a quote", "> quoted", L, "\\> quoted"},
        {"a hyphen bullet", "- item", L, "\\- item"},
        {"a plus bullet", "+ item", L, "\\+ item"},
        {"a star bullet", "* item", L, "\\* item"},
        {"a minus sign is no bullet", "-5 degrees", L, "-5 degrees"},
        {"a rule of hyphens", "---", L, "\\---"},
        {"a rule of spaced hyphens", "- - -", L, "\\- - -"},
        {"a rule of stars", "***", L, "\\***"},
        {"a rule of underscores", "___", L, "\\___"},
        {"an underline of equals signs", "===", L, "\\==="},
        {"an underline of two hyphens", "--", L, "\\--"},
        {"a fence", "~~~ code", L, "\\~~~ code"},
        {"a table's delimiter row", "| --- | :-: |", L, "| \\--- | :-: |"},
        {"after three spaces", "   1. indented", L, "   1\\. indented"},
        {"four spaces make code, not a list", "    1. code", L, "    1. code"},
        {"a link definition", "[ref]: https://example.com", L, "\\[ref\\]: https://example.com"},
        {"markers after other text", "1. # > - + * --- 2027.", I, "1. # > - + * --- 2027."},
        {"markers inside a heading", "# 1. > Retro", H, "# 1. > Retro"},
        {"markers inside a cell", "# 1. Retro", T, "# 1. Retro"},

        // A heading's closing run of number signs.
        {"a closing number sign", "Plan #", H, "Plan \\#"},
        {"a closing run with spaces after", "Plan ##  ", H, "Plan \\##  "},
        {"number signs alone", "#", H, "\\#"},
        {"a number sign ending a word", "Plan#", H, "Plan#"},

        // Emphasis, code, links, tags and references inside a line.
        {"stars, brackets", "*Q3* [plan] v1.2 - a_b", I, "\\*Q3\\* \\[plan\\] v1.2 - a_b"},
        {"strong emphasis", "**bold**", I, "\\*\\*bold\\*\\*"},
        {"underscores around a word", "_init_", I, "\\_init\\_"},
        {"stars inside a word", "a*b*c", I, "a\\*b\\*c"},
        {"emphasis inside parentheses", "(*Q3*) (_x_)", I, "(\\*Q3\\*) (\\_x\\_)"},
        {"a star before a combining mark", "*\u0301x*", I, "\\*\u0301x\\*"},
        {"a strike-through", "~~gone~~", I, "\\~\\~gone\\~\\~"},
        {"code", "code `x`", I, "code \\`x\\`"},
        {"tags", "<b>hi</b>", I, "\\<b>hi\\</b>"},
        {"an autolink", "<http://x.example>", I, "\\<http://x.example>"},
        {"an e-mail autolink", "<1@x.example>", I, "\\<1@x.example>"},
        {"a comment", "<!-- x -->", I, "\\<!-- x -->"},
        {"character references", "&amp; &#169; &#x1F600;", I, "\\&amp; \\&#169; \\&#x1F600;"},
        {"a backslash before punctuation", "\\* not", I, "\\\\\\* not"},
        {"a backslash before a full stop", "a\\.b", I, "a\\\\.b"},
        {"a backslash at the end", "ends with \\", I, "ends with \\\\"},
        {"a bar in line", "a|b", I, "a|b"},
        {"a bar in a cell", "a|b", T, "a\\|b"},
        {"not UTF-8", "a\xFF", I, "a\uFFFD"},
    };
    for (const Case& c : cases) {
        // The trace lasts for one pass of the loop and puts the row's name into a failure message;
        // the expectation does not stop the test, so later rows still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdownEscaped(c.text, c.place), c.escaped);
    }
}

} // namespace
} // namespace mirvak
