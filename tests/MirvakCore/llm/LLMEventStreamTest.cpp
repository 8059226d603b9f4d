/*
 * Checks LLMEventStream, which runs a producer body and hands its events to a consumer through
 * next(), and collectCompletion, which reduces a stream to its completion. A body yields events
 * into a sink and ends by returning or throwing; after the events, next() gives nothing or
 * rethrows the error. Stopping works from both ends: destroying the stream signals the body's stop
 * token, and a consumer can pass a token of its own to next().
 */
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMEventStream.h"

#include "tests/support/FakeServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace mirvak {
namespace {

constexpr auto provider = LLMProvider::openAI;

TEST(LLMEventStream, DeliversEventsThenTheEnd) {
    auto stream = LLMEventStream::start([](LLMEventSink& sink, std::stop_token) {
        sink.yield(LLMTextDelta{"Hel"});
        sink.yield(LLMTextDelta{"lo"});
        sink.yield(LLMCompletion{"Hello", "m", std::nullopt, std::nullopt});
    });
    EXPECT_EQ(stream.next(), LLMStreamEvent(LLMTextDelta{"Hel"}));
    EXPECT_EQ(stream.next(), LLMStreamEvent(LLMTextDelta{"lo"}));
    EXPECT_EQ(stream.next(), LLMStreamEvent(LLMCompletion{"Hello", "m", std::nullopt, std::nullopt}));
    // An empty result marks the normal end, and it comes only after the yielded events have been
    // read.
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(LLMEventStream, BodyErrorEndsTheStreamUnchanged) {
    auto stream = LLMEventStream::start([](LLMEventSink& sink, std::stop_token) {
        sink.yield(LLMTextDelta{"partial"});
        throw LLMError::refused(LLMProvider::anthropic);
    });
    // The event yielded before the throw is still delivered; the error comes with the following
    // call.
    EXPECT_TRUE(stream.next());
    try {
        stream.next();
        FAIL() << "no error";
    } catch (const LLMError& error) {
        EXPECT_EQ(error, LLMError::refused(LLMProvider::anthropic));
    }
    // The stream has ended: no second error, no further event.
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(LLMEventStream, DroppingTheStreamStopsTheBody) {
    test::Gate started;
    std::atomic<bool> sawStop = false;
    {
        auto stream = LLMEventStream::start([&](LLMEventSink&, std::stop_token stop) {
            started.open();
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate is always false, so this wait returns only once a stop is requested.
            never.wait(lock, stop, [] { return false; });
            sawStop = stop.stop_requested();
        });
        // Makes sure the body is running before the stream is destroyed at the end of this block.
        ASSERT_TRUE(started.wait());
    }
    // The destructor joined the body, which ended because of the stop.
    EXPECT_TRUE(sawStop);
}

TEST(LLMEventStream, ConsumerStopTokenCancelsWithoutAnLLMError) {
    test::Gate started;
    auto stream = LLMEventStream::start([&](LLMEventSink&, std::stop_token stop) {
        started.open();
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait(lock, stop, [] { return false; });
        throw CancellationError();
    });
    ASSERT_TRUE(started.wait());
    std::stop_source consumer;
    // The stop is requested before next() is called, so the call starts with a token that is
    // already stopped, while the body has yielded nothing.
    consumer.request_stop();
    EXPECT_THROW(stream.next(consumer.get_token()), CancellationError);
}

TEST(CollectCompletion, ReturnsTheCompletionAndSkipsDeltas) {
    auto stream = LLMEventStream::start([](LLMEventSink& sink, std::stop_token) {
        sink.yield(LLMTextDelta{"a"});
        sink.yield(LLMCompletion{"final", "m", "id", LLMUsage{1, 2, std::nullopt}});
    });
    EXPECT_EQ(collectCompletion(stream, provider, {}),
              (LLMCompletion{"final", "m", "id", LLMUsage{1, 2, std::nullopt}}));
}

// The stream ends normally but without a completion, so there is nothing to return, and the error
// names the provider passed by the caller.
TEST(CollectCompletion, OnlyDeltasIsIncomplete) {
    auto stream = LLMEventStream::start([](LLMEventSink& sink, std::stop_token) { sink.yield(LLMTextDelta{"a"}); });
    try {
        collectCompletion(stream, provider, {});
        FAIL() << "no error";
    } catch (const LLMError& error) {
        EXPECT_EQ(error, LLMError::incomplete(provider));
    }
}

// The stream's error names anthropic while the call passes openAI, so equality shows that the
// error isn't rebuilt with the caller's provider.
TEST(CollectCompletion, PassesTheStreamErrorOn) {
    auto stream = LLMEventStream::start(
        [](LLMEventSink&, std::stop_token) { throw LLMError::rateLimited(LLMProvider::anthropic); });
    try {
        collectCompletion(stream, provider, {});
        FAIL() << "no error";
    } catch (const LLMError& error) {
        EXPECT_EQ(error, LLMError::rateLimited(LLMProvider::anthropic));
    }
}

} // namespace
} // namespace mirvak
