#pragma once

#include "MirvakCore/llm/Channel.h"
#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMProvider.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

namespace mirvak {

// Where a streaming body puts its events. `yield` returns false once the
// consumer is gone; the body should then stop (its stop token has fired).
class LLMEventSink {
public:
    explicit LLMEventSink(Channel<LLMStreamEvent>& channel) : channel_(channel) {}
    bool yield(LLMStreamEvent event) { return channel_.send(std::move(event)); }

private:
    Channel<LLMStreamEvent>& channel_;
};

// The consumer's side of a streamed answer: a single-consumer sequence of
// events, fed by a body running on a thread of its own.
//
// `next` blocks until the next event, returns nothing after the last one,
// and throws the error the stream ended with. Cancelling (through the stop
// token given to `next`, `cancel`, or destruction) stops the body and with
// it the HTTP transfer it waits on; the consumer then sees
// `CancellationError` (from `next`) or nothing at all, never an
// `LLMError`. The destructor waits for the body's thread to end, which it
// does promptly because every wait in it observes the stop token.
class LLMEventStream {
public:
    using Body = std::function<void(LLMEventSink& sink, std::stop_token stop)>;

    LLMEventStream(LLMEventStream&&) noexcept = default;
    LLMEventStream& operator=(LLMEventStream&&) noexcept;
    LLMEventStream(const LLMEventStream&) = delete;
    LLMEventStream& operator=(const LLMEventStream&) = delete;
    ~LLMEventStream();

    std::optional<LLMStreamEvent> next(std::stop_token stop = {});
    void cancel();

    // Starts `body` on its own thread at once and returns its sequence: the
    // body's return ends the sequence normally, its exception ends it with
    // that error, unchanged.
    static LLMEventStream start(Body body);

private:
    LLMEventStream() = default;
    void stopAndJoin();

    std::shared_ptr<Channel<LLMStreamEvent>> channel_;
    std::thread thread_;
};

// Drains a stream to its completion: text deltas are skipped, the first
// completion is returned (the stream is then dropped, which ends it), an
// error is thrown unchanged, and a stream that ends without a completion
// fails with `LLMError::incomplete(provider)`.
LLMCompletion collectCompletion(LLMEventStream& stream, LLMProvider provider, std::stop_token stop);

} // namespace mirvak
