/*
 * Pins the values that make up an LLM request and its result: the text forms of roles and efforts,
 * the JSON forms of messages and usage, the equality of requests and the length bounds of a
 * completion. The JSON checks encode a value and decode it again, expecting an equal one. The
 * completion checks catch the error itself, so that they can compare the provider it was made for.
 */
#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMRequest.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(LLMRole, SystemIsNoRole) {
    EXPECT_EQ(parseLLMRole("user"), LLMRole::user);
    EXPECT_EQ(parseLLMRole("assistant"), LLMRole::assistant);
    EXPECT_EQ(parseLLMRole("system"), std::nullopt);
    // Matching is case-sensitive: "User" is not folded to "user".
    EXPECT_EQ(parseLLMRole("User"), std::nullopt);
}

TEST(LLMMessage, JsonRoundTripAndRefusesSystemRole) {
    // The padding has to survive both encoding and decoding, so message text is not trimmed.
    const auto message = LLMMessage::assistant("  spaced  ");
    const nlohmann::json encoded = message;
    EXPECT_EQ(json::compact(encoded), R"({"role":"assistant","text":"  spaced  "})");
    EXPECT_EQ(LLMMessage::fromJSON(encoded), message);
    EXPECT_THROW(LLMMessage::fromJSON(json::parse(R"({"role":"system","text":"x"})")), json::DecodingError);
    EXPECT_THROW(LLMMessage::fromJSON(json::parse(R"({"role":"user"})")), json::DecodingError);
}

TEST(LLMEffort, RawValuesAreTheCaseNames) {
    for (const char* raw : {"low", "medium", "high", "xhigh", "max"}) {
        SCOPED_TRACE(raw);
        const auto effort = parseLLMEffort(raw);
        ASSERT_TRUE(effort);
        EXPECT_EQ(toString(*effort), raw);
    }
    EXPECT_EQ(parseLLMEffort("none"), std::nullopt);
}

TEST(LLMUsage, ReasoningTokensAreLeftOutWhenAbsent) {
    const LLMUsage usage{12, 34, std::nullopt};
    const nlohmann::json encoded = usage;
    // An absent count is left out of the JSON rather than written as null, and decoding has to
    // accept the missing key.
    EXPECT_EQ(json::compact(encoded), R"({"inputTokens":12,"outputTokens":34})");
    const auto decoded = LLMUsage::fromJSON(encoded);
    EXPECT_EQ(decoded.reasoningTokens, std::nullopt);
    EXPECT_EQ(decoded, usage);

    const LLMUsage withReasoning{1, 2, 3};
    EXPECT_EQ(LLMUsage::fromJSON(nlohmann::json(withReasoning)), withReasoning);
}

TEST(LLMRequest, SchemasDifferingInWhiteSpaceAreDifferentRequests) {
    LLMRequest a{
        "",  {LLMMessage::user("hi")}, LLMResponseFormat::jsonSchema("s", R"({"type":"object"})"), 100, std::nullopt,
        1000};
    LLMRequest b = a;
    EXPECT_EQ(a, b);
    // The schema is compared as text, not as parsed JSON, so a few added spaces are enough to make
    // the requests unequal.
    b.format = LLMResponseFormat::jsonSchema("s", R"({ "type": "object" })");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.effort, std::nullopt);
}

TEST(CompletionText, AcceptsOneToTwoMillionBytes) {
    // Both bounds are inclusive: 2,000,000 bytes pass, while 2,000,001 bytes and the empty text
    // throw.
    EXPECT_EQ(checkedCompletionText(std::string(2'000'000, 'a'), LLMProvider::openAI).size(), 2'000'000u);
    EXPECT_EQ(checkedCompletionText(" x ", LLMProvider::openAI), " x ");
    try {
        checkedCompletionText(std::string(2'000'001, 'a'), LLMProvider::anthropic);
        // FAIL returns from the test, so the empty-text check below does not run if this text is
        // let through.
        FAIL() << "an over-long text passed";
    } catch (const LLMError& error) {
        EXPECT_EQ(error, LLMError::invalidResponse(LLMProvider::anthropic));
    }
    try {
        checkedCompletionText("", LLMProvider::openAICompatible);
        FAIL() << "an empty text passed";
    } catch (const LLMError& error) {
        EXPECT_EQ(error, LLMError::invalidResponse(LLMProvider::openAICompatible));
    }
}

} // namespace
} // namespace mirvak
