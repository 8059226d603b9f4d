/*
 * Sends a meeting brief to an AI provider and returns the text of the answer in one blocking call.
 * `enhance` makes a client from the stored configuration, shapes the request and waits.
 */
#include "Mirvak/assistant/LLMMeetingBriefEnhancer.h"

#include "Mirvak/assistant/LLMAPIKeyStore.h"
#include "MirvakCore/llm/CurlLLMTransport.h"

#include <utility>

namespace mirvak {

LLMMeetingBriefEnhancer::LLMMeetingBriefEnhancer(LLMProviderConfiguration configuration, ClientMaker makeClient)
    : configuration_(std::move(configuration)), makeClient_(std::move(makeClient)) {
    // An empty `std::function` throws `std::bad_function_call` when called, so the default goes in
    // here and `enhance` needs no check.
    if (!makeClient_) {
        makeClient_ = [](const LLMProviderConfiguration& chosen) {
            return LLMAPIKeyStore::makeClient(chosen, CurlLLMTransport::shared());
        };
    }
}

std::string LLMMeetingBriefEnhancer::providerDescription() const {
    return configuration_.displayName();
}

LLMRequest LLMMeetingBriefEnhancer::request(const MeetingBriefEnhancementRequest& brief) {
    LLMRequest request;
    request.instructions = brief.instructions;
    request.messages = {LLMMessage::user(brief.input)};
    request.format = LLMResponseFormat::text();
    request.maxOutputTokens = 2000;
    request.effort = LLMEffort::low;
    request.maxRequestBytes = 1000000;
    return request;
}

std::string LLMMeetingBriefEnhancer::enhance(const MeetingBriefEnhancementRequest& brief) const {
    const std::shared_ptr<LLMClient> client = makeClient_(configuration_);
    // The empty second argument is a stop token without a source, so the request cannot be
    // cancelled from here.
    return client->complete(request(brief), {}).text;
}

} // namespace mirvak
