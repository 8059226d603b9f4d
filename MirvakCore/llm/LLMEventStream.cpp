/*
 * Runs a streaming body on its own thread and passes its events through a shared channel to one
 * consumer. `start` wires the two ends together, `next` reads, and closing the channel tells the
 * body to stop. Destruction and move assignment close first and join after.
 */
#include "MirvakCore/llm/LLMEventStream.h"

#include "MirvakCore/llm/LLMError.h"

namespace mirvak {

LLMEventStream& LLMEventStream::operator=(LLMEventStream&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable `std::thread` terminates the program, so the old body has to
        // end first.
        stopAndJoin();
        channel_ = std::move(other.channel_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

LLMEventStream::~LLMEventStream() {
    stopAndJoin();
}

void LLMEventStream::stopAndJoin() {
    // Closing before joining lets a body that waits on its stop token end; a moved-from stream has
    // no channel, hence the check.
    if (channel_) {
        channel_->close();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<LLMStreamEvent> LLMEventStream::next(std::stop_token stop) {
    if (!channel_) {
        return std::nullopt;
    }
    return channel_->receive(std::move(stop));
}

void LLMEventStream::cancel() {
    if (channel_) {
        channel_->close();
    }
}

LLMEventStream LLMEventStream::start(Body body) {
    LLMEventStream stream;
    stream.channel_ = std::make_shared<Channel<LLMStreamEvent>>();
    // Captures the channel, not the stream, which may be moved while the body runs.
    stream.thread_ = std::thread([channel = stream.channel_, body = std::move(body)] {
        LLMEventSink sink(*channel);
        std::exception_ptr error;
        try {
            body(sink, channel->receiverGone());
        } catch (...) {
            error = std::current_exception();
        }
        // Handed over outside the handler, so that the consumer holds the
        // only reference to the error once it has it.
        if (error) {
            channel->fail(std::move(error));
        } else {
            channel->finish();
        }
    });
    return stream;
}

LLMCompletion collectCompletion(LLMEventStream& stream, LLMProvider provider, std::stop_token stop) {
    while (auto event = stream.next(stop)) {
        if (auto* completion = std::get_if<LLMCompletion>(&*event)) {
            return std::move(*completion);
        }
    }
    throw LLMError::incomplete(provider);
}

} // namespace mirvak
