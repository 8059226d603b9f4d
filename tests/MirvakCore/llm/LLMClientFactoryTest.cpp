/*
 * Checks which client the factory builds for a configuration, how it treats API keys, and which
 * URLs the clients use. Clients are built through LLMClientFactory::make on the fixture's curl
 * transport; llmErrorOf turns a refused call into a value, and dynamic_cast reveals the class of a
 * successful result. To see what reaches a provider, one test passes a local server's URL as the
 * endpoint base and reads the requests it recorded. The check of the public hosts builds requests
 * but sends none.
 */
#include "MirvakCore/llm/AnthropicMessagesClient.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMClientFactory.h"
#include "MirvakCore/llm/OpenAICompatibleClient.h"
#include "MirvakCore/llm/OpenAIResponsesClient.h"

#include "ClientTestSupport.h"
#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

class LLMClientFactoryTest : public ::testing::Test {
protected:
    std::shared_ptr<CurlLLMTransport> transport = std::make_shared<CurlLLMTransport>();
};

// A line break inside a key is refused, and U+2028 counts as one too. Trimming can't remove it,
// since that works only at the ends.
TEST_F(LLMClientFactoryTest, RefusesMissingBlankAndMultiLineKeys) {
    // Columns: provider, key.
    const std::vector<std::pair<LLMProvider, std::optional<std::string>>> cases = {
        {LLMProvider::openAI, std::nullopt},
        {LLMProvider::openAI, std::string("   ")},
        {LLMProvider::openAI, std::string("sk-one\nsk-two")},
        {LLMProvider::anthropic, std::string("ak\u2028two")},
        {LLMProvider::anthropic, std::string("")},
    };
    for (const auto& [provider, key] : cases) {
        SCOPED_TRACE(toString(provider) + " " + key.value_or("(none)"));
        EXPECT_EQ(
            test::llmErrorOf([&] { LLMClientFactory::make(LLMProviderConfiguration::make(provider), key, transport); }),
            LLMError::missingAPIKey(provider));
    }
}

TEST_F(LLMClientFactoryTest, MakesTheClientOfEachProvider) {
    // This provider gets its client without a key, which the other two refuse to do.
    const auto local =
        LLMClientFactory::make(LLMProviderConfiguration::make(LLMProvider::openAICompatible, std::string("qwen3:8b")),
                               std::nullopt, transport);
    // A pointer dynamic_cast gives null for any other class, so this checks the concrete type
    // behind the returned interface.
    EXPECT_NE(dynamic_cast<OpenAICompatibleClient*>(local.get()), nullptr);
    EXPECT_EQ(local->configuration().model, "qwen3:8b");

    const auto openAI = LLMClientFactory::make(LLMProviderConfiguration::openAIDefault(), "sk", transport);
    EXPECT_NE(dynamic_cast<OpenAIResponsesClient*>(openAI.get()), nullptr);
    const auto anthropic = LLMClientFactory::make(LLMProviderConfiguration::anthropicDefault(), "ak", transport);
    EXPECT_NE(dynamic_cast<AnthropicMessagesClient*>(anthropic.get()), nullptr);
}

// Both the model and the key are unusable here, so the error that comes back shows which check
// runs first.
TEST_F(LLMClientFactoryTest, ValidationComesBeforeTheKey) {
    EXPECT_EQ(test::llmErrorOf([&] {
                  LLMClientFactory::make(LLMProviderConfiguration::make(LLMProvider::openAI, std::string("a|b")),
                                         std::nullopt, transport);
              }),
              LLMError::invalidConfiguration("Choose a model for OpenAI."));
}

TEST_F(LLMClientFactoryTest, KeysReachTheProvidersTrimmed) {
    // The 500 answer makes both complete() calls throw, which is expected; what matters is the
    // requests recorded on the way.
    test::FakeServer server(test::jsonAnswer("{}", 500));
    const auto request = LLMRequest{"", {LLMMessage::user("Hi")}, LLMResponseFormat::text(), 10, std::nullopt, 10'000};

    // A line break at the end of a key is trimmed away and accepted, unlike one in the middle.
    const auto openAI =
        LLMClientFactory::make(LLMProviderConfiguration::openAIDefault(), "  sk-key \n", transport, server.url());
    EXPECT_THROW(openAI->complete(request, {}), LLMError);
    const auto anthropic =
        LLMClientFactory::make(LLMProviderConfiguration::anthropicDefault(), "\tak-key ", transport, server.url());
    EXPECT_THROW(anthropic->complete(request, {}), LLMError);

    const auto requests = server.requests();
    // The two calls run one after the other, so the order of the recorded requests is fixed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/v1/responses");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-key");
    EXPECT_EQ(requests[1].path, "/v1/messages");
    EXPECT_EQ(requests[1].header("x-api-key"), "ak-key");
}

TEST_F(LLMClientFactoryTest, WithoutAnEndpointBaseTheClientsUseThePublicHosts) {
    EXPECT_EQ(OpenAIResponsesClient::publicEndpointBase().absoluteString(), "https://api.openai.com");
    EXPECT_EQ(AnthropicMessagesClient::publicEndpointBase().absoluteString(), "https://api.anthropic.com");
    const auto request = LLMRequest{"", {}, LLMResponseFormat::text(), 10, std::nullopt, 10'000};
    const auto openAI = LLMClientFactory::make(LLMProviderConfiguration::openAIDefault(), "sk", transport);
    // A reference dynamic_cast throws std::bad_cast for a wrong class, so the test would fail
    // there without touching a null pointer.
    EXPECT_EQ(dynamic_cast<OpenAIResponsesClient&>(*openAI).urlRequest(request, false).url.absoluteString(),
              "https://api.openai.com/v1/responses");
    const auto anthropic = LLMClientFactory::make(LLMProviderConfiguration::anthropicDefault(), "ak", transport);
    EXPECT_EQ(dynamic_cast<AnthropicMessagesClient&>(*anthropic).urlRequest(request).url.absoluteString(),
              "https://api.anthropic.com/v1/messages");
}

} // namespace
} // namespace mirvak
