#include "Mirvak/assistant/LiveAssistantMarkdown.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

MarkdownRun plain(std::string text) {
    MarkdownRun run;
    run.text = std::move(text);
    return run;
}
MarkdownRun strong(std::string text) {
    MarkdownRun run = plain(std::move(text));
    run.strong = true;
    return run;
}

std::string joined(const std::vector<MarkdownRun>& runs) {
    std::string text;
    for (const MarkdownRun& run : runs) {
        text += run.text;
    }
    return text;
}

TEST(LiveAssistantMarkdown, InlineSpansBecomeRunsAndLineBreaksStay) {
    const auto runs = readInlineMarkdown("We agreed on **Friday**.\nNext: *legal* review");
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 5u);
    EXPECT_EQ((*runs)[0], plain("We agreed on "));
    EXPECT_EQ((*runs)[1], strong("Friday"));
    EXPECT_EQ((*runs)[2], plain(".\nNext: "));
    EXPECT_TRUE((*runs)[3].emphasis);
    EXPECT_EQ((*runs)[3].text, "legal");
    EXPECT_EQ((*runs)[4], plain(" review"));

    const auto others = readInlineMarkdown("`npm run` and ~~old~~ and [docs](https://example.com/a)");
    ASSERT_TRUE(others);
    ASSERT_EQ(others->size(), 5u);
    EXPECT_TRUE((*others)[0].code);
    EXPECT_EQ((*others)[0].text, "npm run");
    EXPECT_TRUE((*others)[2].strikethrough);
    EXPECT_EQ((*others)[4].link, "https://example.com/a");
    EXPECT_EQ((*others)[4].text, "docs");
}

// Block syntax stays as typed; each row is the whole answer and the text
// the user sees.
TEST(LiveAssistantMarkdown, BlockMarkupIsNotInterpreted) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"# Heading", "# Heading"},
        {"## Two", "## Two"},
        {"> quoted", "> quoted"},
        {"- item\n- item", "- item\n- item"},
        {"* item", "* item"},
        {"+ item", "+ item"},
        {"1. first\n2) second", "1. first\n2) second"},
        {"---", "---"},
        {"***", "***"},
        {"```\ncode\n```", "```\ncode\n```"},
        {"    indented", "    indented"},
        {"para one\n\n\npara two", "para one\n\n\npara two"},
        {"trailing  \nnext", "trailing  \nnext"},
        {"<b>raw</b>", "<b>raw</b>"},
        {"Title\n===", "Title\n==="},
        {"", ""},
        {"\n", "\n"},
    };
    for (const auto& [answer, shown] : cases) {
        SCOPED_TRACE(answer);
        const auto runs = readInlineMarkdown(answer);
        ASSERT_TRUE(runs);
        EXPECT_EQ(joined(*runs), shown);
        for (const MarkdownRun& run : *runs) {
            EXPECT_FALSE(run.strong || run.emphasis || run.code || run.strikethrough);
        }
    }
    // Emphasis at the start of a line is still emphasis.
    const auto runs = readInlineMarkdown("**Decision:** ship");
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->front(), strong("Decision:"));
}

} // namespace
} // namespace mirvak
