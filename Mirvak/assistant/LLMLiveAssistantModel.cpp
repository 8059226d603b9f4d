/*
 * Turns one assistant prompt into a request and relays the text of the answer through a channel.
 * `stream` opens the upstream on the calling thread, hands it to a detached pump and returns the
 * receiving end at once. The pump and the receiver share the channel, and closing it, normally or
 * with a failure, is the pump's last act.
 */
#include "Mirvak/assistant/LLMLiveAssistantModel.h"

#include "MirvakCore/platform/Error.h"

#include <exception>
#include <thread>
#include <utility>
#include <variant>

namespace mirvak {

LLMLiveAssistantModel::LLMLiveAssistantModel(std::shared_ptr<const LLMClient> client) : client_(std::move(client)) {}

std::string LLMLiveAssistantModel::providerName() const {
    return client_->configuration().displayName();
}

LLMRequest LLMLiveAssistantModel::request(const LiveAssistantPrompt& prompt) {
    LLMRequest request;
    request.instructions = prompt.instructions;
    request.messages = {LLMMessage::user(prompt.input)};
    request.format = LLMResponseFormat::text();
    request.maxOutputTokens = prompt.maxOutputTokens;
    request.effort = LLMEffort::low;
    request.maxRequestBytes = maxRequestBytes;
    return request;
}

Receiver<std::string> LLMLiveAssistantModel::stream(const LiveAssistantPrompt& prompt) const {
    auto channel = std::make_shared<Channel<std::string>>();
    // Opened before the thread starts, so an exception thrown here reaches the caller directly and
    // not through the channel.
    LLMEventStream upstream = client_->stream(request(prompt));
    // The pump keeps the client alive for as long as the request runs.
    std::thread([channel, client = client_, upstream = std::move(upstream)]() mutable {
        std::exception_ptr failure;
        try {
            // The consumer going away fires this token: `next` then throws
            // `CancellationError` and dropping `upstream` ends the request.
            while (auto event = upstream.next(channel->receiverGone())) {
                if (const auto* piece = std::get_if<LLMTextDelta>(&*event)) {
                    channel->send(piece->text);
                }
            }
        } catch (...) {
            // An exception leaving a detached thread's function would terminate the program, so it
            // is kept here and handed to the consumer after the upstream is cancelled.
            failure = std::current_exception();
        }
        upstream.cancel();
        if (failure) {
            channel->fail(std::move(failure));
        } else {
            channel->finish();
        }
    }).detach();
    return Receiver<std::string>(std::move(channel));
}

} // namespace mirvak
