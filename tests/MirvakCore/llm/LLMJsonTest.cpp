/*
 * Checks that the llmjson readers answer a missing or wrongly typed member with an empty result
 * instead of an exception, and that parseObject refuses arrays, strings, broken text and empty
 * input.
 */
#include "MirvakCore/llm/LLMJson.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(LLMJson, MembersOfTheWrongTypeAreAbsent) {
    const auto object = nlohmann::json::parse(
        R"({"s":"text","n":3.9,"neg":-3.9,"i":42,"sn":"3","o":{"k":1},"a":[{"x":1},{"y":2}],"strings":["a"],"mixed":[{"x":1},2],"huge":1e300})");
    EXPECT_EQ(llmjson::string("s", object), "text");
    EXPECT_EQ(llmjson::string("n", object), std::nullopt);
    // Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3, while 1e300 fits no 64-bit
    // integer and counts as absent.
    EXPECT_EQ(llmjson::integer("n", object), 3);
    EXPECT_EQ(llmjson::integer("neg", object), -3);
    EXPECT_EQ(llmjson::integer("i", object), 42);
    EXPECT_EQ(llmjson::integer("sn", object), std::nullopt);
    EXPECT_EQ(llmjson::integer("huge", object), std::nullopt);
    EXPECT_EQ(llmjson::integer("missing", object), std::nullopt);
    ASSERT_NE(llmjson::object("o", object), nullptr);
    EXPECT_EQ(llmjson::object("a", object), nullptr);
    EXPECT_EQ(llmjson::objects("a", object).size(), 2u);
    EXPECT_TRUE(llmjson::objects("strings", object).empty());
    // One element that is no object empties the whole list; {"x":1} is not returned on its own.
    EXPECT_TRUE(llmjson::objects("mixed", object).empty());
    EXPECT_TRUE(llmjson::objects("o", object).empty());
}

TEST(LLMJson, ParseObjectRefusesOtherDocuments) {
    EXPECT_TRUE(llmjson::parseObject(R"({"a":1})"));
    EXPECT_FALSE(llmjson::parseObject("[1]"));
    EXPECT_FALSE(llmjson::parseObject("\"text\""));
    EXPECT_FALSE(llmjson::parseObject("{"));
    EXPECT_FALSE(llmjson::parseObject(""));
    // The byte 0xFF never occurs in UTF-8, so this text is refused although its braces and quotes
    // match.
    EXPECT_FALSE(llmjson::parseObject("{\"a\":\"\xFF\"}"));
}

} // namespace
} // namespace mirvak
