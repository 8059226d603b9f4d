/*
 * Tests how the first complete JSON object is cut out of a model's free-form reply, and how large
 * that reply may be. Results and refusals are compared as plain strings through one helper.
 */
#include "MirvakCore/llm/SummaryOutput.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// The prefix keeps a refusal distinct from returned text, so both outcomes fit one expected
// column.
std::string outcome(std::string_view reply) {
    try {
        return SummaryOutput::jsonObject(reply);
    } catch (const CatalogError& error) {
        return "refused: " + error.message();
    }
}

TEST(SummaryOutput, JsonObjectTable) {
    // name, reply, the object cut out of it (or the refusal)
    const std::string incomplete = "refused: Summary model did not return a complete JSON object";
    // In the row with a brace quoted in prose, the scan starts at that brace. The quote after it
    // opens a string, the later quotes then pair up wrongly, and the final brace falls inside an
    // open string, hence the refusal.
    const struct {
        const char* name;
        std::string reply;
        std::string expected;
    } cases[] = {
        {"object alone", R"({"title":"T"})", R"({"title":"T"})"},
        {"prose before and after", "Here are the notes:\n{\"a\":1}\nHope this helps {\"b\":2}", R"({"a":1})"},
        {"code fences", "```json\n{\"a\":{\"b\":[1,2]}}\n```", R"({"a":{"b":[1,2]}})"},
        {"braces inside strings", R"(x {"t":"a } b { c","u":"\"}\\"} y)", R"({"t":"a } b { c","u":"\"}\\"})"},
        {"a quote before the object is skipped", R"(say "hi" then {"a":"b"})", R"({"a":"b"})"},
        {"a brace quoted in prose already starts the object", R"(say "{" then {"a":"b"})", incomplete},
        {"two objects give the first", R"({"a":1}{"b":2})", R"({"a":1})"},
        {"non-ASCII text inside", "→ {\"t\":\"café ☕ \\u00e9\"} ←", "{\"t\":\"café ☕ \\u00e9\"}"},
        {"a quote joined to a combining mark is no delimiter", "{\"a\":\"x\"\u0301}\"}", "{\"a\":\"x\"\u0301}\"}"},
        {"object never closes", R"({"a":{"b":1})", incomplete},
        {"string never closes", R"({"a":"})", incomplete},
        {"no opening brace", "I cannot summarise this meeting.", incomplete},
        {"empty reply", "", incomplete},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(outcome(item.reply), item.expected);
    }
}

TEST(SummaryOutput, SizeLimit) {
    const std::string object = R"({"a":1})";
    // Pads the 7-byte object with leading spaces to exactly the limit, so the object ends on the
    // last permitted byte. One more space is refused, though the object is unchanged: the limit
    // counts the whole reply.
    const std::string exactly = std::string(SummaryOutput::maximumReplyBytes - object.size(), ' ') + object;
    EXPECT_EQ(outcome(exactly), object);
    EXPECT_EQ(outcome(exactly + " "), "refused: Summary response is too large");
}

} // namespace
} // namespace mirvak
