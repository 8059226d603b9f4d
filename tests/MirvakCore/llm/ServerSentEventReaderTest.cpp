/*
 * Feeds prepared lines through a channel into the event reader and checks which payloads come out,
 * where reading stops and how a failure of the lines is reported. Lines fills and closes the
 * channel before the reader starts, so a test needs no second thread; payloads() then reads to the
 * end, and readError() does the same but expects an LLMError.
 */
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/llm/ServerSentEventReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

constexpr auto provider = LLMProvider::anthropic;

// The lines of a finished body, and whether the consumer closed them.
struct Lines {
    // Declared ahead of the receiver, which is initialised from it; swapping the two would hand
    // over an unconstructed pointer.
    std::shared_ptr<Channel<std::string>> channel = std::make_shared<Channel<std::string>>();
    Receiver<std::string> receiver{channel};

    // Nobody receives while these lines are sent, so the channel has to take them without
    // blocking, up to 1601 in the budget test.
    explicit Lines(const std::vector<std::string>& lines, std::exception_ptr error = nullptr) {
        for (const auto& line : lines) {
            channel->send(line);
        }
        if (error) {
            channel->fail(error);
        } else {
            channel->finish();
        }
    }
};

std::vector<std::string> payloads(Receiver<std::string>& lines) {
    ServerSentEventReader reader(lines, provider);
    std::vector<std::string> result;
    // An empty optional ends the loop, both after "[DONE]" and when the lines run out.
    while (auto payload = reader.next({})) {
        result.push_back(*payload);
    }
    return result;
}

// Catches LLMError only, so another exception type escapes and fails the test.
LLMError readError(Receiver<std::string>& lines) {
    try {
        payloads(lines);
    } catch (const LLMError& error) {
        return error;
    }
    ADD_FAILURE() << "the reader did not fail";
    return LLMError::invalidConfiguration("none");
}

TEST(ServerSentEventReader, DataLinesUntilDone) {
    Lines lines({"event: message", "data: {\"a\":1}", "data:[DONE]", "data: {\"after\":true}"});
    EXPECT_EQ(payloads(lines.receiver), std::vector<std::string>{"{\"a\":1}"});
    // Nothing after "[DONE]" was read.
    EXPECT_EQ(lines.receiver.next({}), "data: {\"after\":true}");
}

TEST(ServerSentEventReader, TrimsSpacesAndSkipsOtherFields) {
    // Trimming covers tabs and the non-breaking space U+00A0 as well as plain spaces. The field
    // name must match exactly: "Data:" and a "data:" with a space in front are both skipped.
    Lines lines({"data: \t{\"x\":2}\t ", "Data: skipped", ": comment", "id: 7", "data:\u00A0two\u00A0", " data: no"});
    EXPECT_EQ(payloads(lines.receiver), (std::vector<std::string>{"{\"x\":2}", "two"}));
}

TEST(ServerSentEventReader, EachDataLineIsOnePayload) {
    // The two halves would form one JSON object if joined, but they stay separate payloads.
    Lines lines({"data: {\"part\":", "data: 1}"});
    EXPECT_EQ(payloads(lines.receiver), (std::vector<std::string>{"{\"part\":", "1}"}));
}

TEST(ServerSentEventReader, EndOfLinesEndsPayloads) {
    Lines lines({"data: x"});
    EXPECT_EQ(payloads(lines.receiver), std::vector<std::string>{"x"});
}

TEST(ServerSentEventReader, SkippedLinesCountTowardsTheBudget) {
    // Lines starting with a colon yield no payload, so only the byte count can stop the reader:
    // 1601 times 9999 is 16,008,399, while 1600 times 9999 is 15,998,400.
    std::vector<std::string> many(1601, std::string(9999, ':'));
    Lines lines(many);
    EXPECT_EQ(readError(lines.receiver), LLMError::invalidResponse(provider));
    // 1600 lines of 9999 bytes stay below 16,000,000.
    Lines fewer(std::vector<std::string>(1600, std::string(9999, ':')));
    EXPECT_TRUE(payloads(fewer.receiver).empty());
}

TEST(ServerSentEventReader, MapsFailuresOfTheLines) {
    Lines broken({"data: a"}, std::make_exception_ptr(TransportError(TransportError::Kind::failed, "reset")));
    EXPECT_EQ(readError(broken.receiver), LLMError::connection(provider));

    Lines tooLong({}, std::make_exception_ptr(TransportError(TransportError::Kind::bodyTooLong, "long")));
    EXPECT_EQ(readError(tooLong.receiver), LLMError::invalidResponse(provider));

    // Cancellation must pass through as itself and not be mapped to an LLMError.
    Lines cancelled({}, std::make_exception_ptr(CancellationError()));
    EXPECT_THROW(payloads(cancelled.receiver), CancellationError);
}

} // namespace
} // namespace mirvak
