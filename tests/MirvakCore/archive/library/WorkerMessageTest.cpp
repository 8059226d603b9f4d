/*
 * Checks how worker messages travel as text: a message is written as one line of JSON, may be cut
 * into arbitrary chunks and is put back together by a decoder. The track health tests come first,
 * because health records are also carried inside messages. The next group encodes and decodes
 * single lines, and the decoder tests build their input from such lines. A decoder keeps
 * unfinished bytes between calls, so the order of append calls within a test matters.
 */
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/archive/library/capture/TrackHealth.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"
#include "MirvakCore/platform/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

struct StatusCase {
    std::string name;
    // An empty value stands for a track that has not delivered a sample yet.
    std::optional<double> lastCallback;
    double committedThrough;
    std::optional<std::string> error;
    double now;
    std::string status;
};

// The rows fix the order of the rules as well as their results: an error wins even though the last
// sample is half a second old, and staleness wins over committed media. The boundary is inclusive,
// as an age of 105 - 100 = 5 still counts as capturing while 5.1 does not.
TEST(TrackHealth, StatusRulesInOrder) {
    const std::vector<StatusCase> cases = {
        {"error wins over fresh samples", 100, 30, "Writer failed", 100.5, "Degraded"},
        {"no sample yet", std::nullopt, 0, std::nullopt, 100, "Waiting for samples"},
        {"fresh, nothing committed", 100, 0, std::nullopt, 105, "Capturing \u00B7 uncommitted"},
        {"stale just over five seconds", 100, 0, std::nullopt, 105.1, "Missing samples"},
        {"stale with committed media", 100, 30, std::nullopt, 200, "Missing samples"},
        {"fresh with committed media", 100, 30, std::nullopt, 101, "Capturing \u00B7 segment verified"},
    };
    for (const auto& entry : cases) {
        TrackHealth health("microphone");
        health.lastCallback = entry.lastCallback;
        health.committedThrough = entry.committedThrough;
        health.error = entry.error;
        EXPECT_EQ(health.status(entry.now), entry.status) << entry.name;
    }
}

TEST(TrackHealth, FreshHealthAndJson) {
    const TrackHealth fresh("meeting_view");
    // Unset optional fields must be left out of the JSON, not written as null, since the
    // comparison is with the exact object.
    EXPECT_EQ(nlohmann::json(fresh),
              nlohmann::json::parse(
                  R"({"id":"meeting_view","writtenThrough":0,"committedThrough":0,"committedBytes":0,"dropped":0})"));

    TrackHealth busy("microphone");
    busy.lastCallback = 5021.5;
    busy.startedAt = 5000;
    busy.audioLevel = -23.5;
    busy.writtenThrough = 61.25;
    busy.committedThrough = 60;
    // A count above 4,294,967,295 shows that the byte total survives the round trip without being
    // cut to 32 bits.
    busy.committedBytes = 123456789012;
    busy.dropped = 3;
    busy.error = "Writer failed";
    EXPECT_EQ(TrackHealth::fromJSON(nlohmann::json(busy)), busy);

    // Each pass removes one key from a complete object, so a failure can be traced to that key.
    // The fields that busy sets in addition are optional and may be absent.
    for (const char* key : {"id", "writtenThrough", "committedThrough", "committedBytes", "dropped"}) {
        auto missing = nlohmann::json(fresh);
        missing.erase(key);
        EXPECT_THROW(TrackHealth::fromJSON(missing), json::DecodingError) << key;
    }
}

TEST(WorkerMessage, LineIsCompactJsonEndedByOneLineFeed) {
    // A raw line feed inside the detail would split the message in two for a reader that works by
    // lines, so it has to leave as a backslash followed by n.
    WorkerMessage message("error", "first line\nsecond line");
    const std::string line = message.line();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "a message never holds a raw line feed";
    // Keys come out in alphabetical order, so detail stands before kind although kind is the first
    // constructor argument.
    EXPECT_EQ(line, "{\"detail\":\"first line\\nsecond line\",\"kind\":\"error\"}\n");
    // decodeLine expects the text without its ending line feed, so the last byte is cut off first.
    EXPECT_EQ(WorkerMessage::decodeLine(std::string_view(line).substr(0, line.size() - 1)), message);

    EXPECT_EQ(WorkerMessage("started").line(), "{\"kind\":\"started\"}\n");
}

TEST(WorkerMessage, HealthAndLiveTranscriptRoundTrip) {
    WorkerMessage health("health", std::nullopt, std::vector<TrackHealth>{TrackHealth("meeting_view")});
    health.committedBytes = 4096;
    EXPECT_EQ(WorkerMessage::fromJSON(json::parse(health.line())), health);

    WorkerMessage live("liveTranscript", "Listening \u00B7 provisional transcript");
    live.liveTranscript = LiveTranscriptUpdate{"row-1", "microphone", 1.5, 3.25, "Hello there"};
    // The variable hides the name json from here on. Its own initializer still compiles, because a
    // name in front of :: is looked up among types and namespaces, not variables.
    const auto json = json::parse(live.line());
    EXPECT_EQ(json["liveTranscript"]["sourceID"], "microphone");
    EXPECT_EQ(WorkerMessage::fromJSON(json), live);
}

TEST(WorkerMessage, LinesThatAreNotMessagesDoNotDecode) {
    // The rows fail for different reasons: text that is not JSON, a kind that is missing or no
    // string, an array at the top, a number given as a string, health that is no list or lacks its
    // counters, and text after a complete object. The answer is an empty optional, not an
    // exception.
    for (const char* line : {"", "not json", "{}", R"({"detail":"x"})", R"({"kind":5})", R"([{"kind":"x"}])",
                             R"({"kind":"health","committedBytes":"12"})", R"({"kind":"health","health":{}})",
                             R"({"kind":"health","health":[{"id":"m"}]})", R"({"kind":"x"} trailing)"}) {
        EXPECT_FALSE(WorkerMessage::decodeLine(line).has_value()) << line;
    }
    EXPECT_EQ(WorkerMessage::decodeLine(R"({"kind":"started","unknown":[1,2]})"), WorkerMessage("started"));
}

// Pads the detail until the whole line, line feed included, has exactly the given length. The
// letter x needs no JSON escaping, so each one adds a single byte. The length must not be below
// that of a line with an empty detail, as the unsigned subtraction would wrap.
std::string lineOfLength(std::size_t length) {
    const std::string empty = WorkerMessage("error", "").line();
    EXPECT_GE(length, empty.size());
    return WorkerMessage("error", std::string(length - empty.size(), 'x')).line();
}

std::vector<std::string> kinds(const std::vector<WorkerMessage>& messages) {
    std::vector<std::string> result;
    for (const auto& message : messages) {
        result.push_back(message.kind);
    }
    return result;
}

const WorkerMessage overflow("error", "Worker message exceeded IPC limit");

TEST(MessageDecoder, CompleteLinesComeBackInOrderAndTheRestWaits) {
    MessageDecoder decoder;
    const std::string third = WorkerMessage("stopped").line();
    // The third line is cut after 7 bytes, right behind its first key, so the decoder has to keep
    // that piece until the next call brings the rest.
    const auto first = decoder.append(WorkerMessage("started").line() + WorkerMessage("health").line() +
                                      third.substr(0, 7));
    EXPECT_EQ(kinds(first), (std::vector<std::string>{"started", "health"}));
    EXPECT_EQ(kinds(decoder.append(third.substr(7))), std::vector<std::string>{"stopped"});
    EXPECT_TRUE(decoder.append("").empty());
}

TEST(MessageDecoder, SkipsLinesThatDoNotDecode) {
    MessageDecoder decoder;
    // Between the two good lines stand broken JSON, an empty line and an object without a kind.
    // Each one costs only itself.
    const auto messages = decoder.append(WorkerMessage("started").line() + "{oops\n\n" + R"({"detail":"no kind"})" +
                                         "\n" + WorkerMessage("health").line());
    EXPECT_EQ(kinds(messages), (std::vector<std::string>{"started", "health"}));
}

TEST(MessageDecoder, ByteByByteChunksGiveTheSameMessages) {
    MessageDecoder decoder;
    WorkerMessage live("liveTranscript", "Listening \u00B7 provisional transcript");
    live.liveTranscript = LiveTranscriptUpdate{"r", "microphone", 0, 1, "Ol\u00E1 \u4E16\u754C"};
    const std::string stream = WorkerMessage("started").line() + live.line();
    std::vector<WorkerMessage> messages;
    // Single bytes also cut the multi-byte UTF-8 characters of the transcript apart, so text can
    // be decoded only once its line is complete.
    for (char byte : stream) {
        for (auto& message : decoder.append(std::string_view(&byte, 1))) {
            messages.push_back(std::move(message));
        }
    }
    EXPECT_EQ(messages, (std::vector<WorkerMessage>{WorkerMessage("started"), live}));
}

struct LimitCase {
    std::string name;
    std::vector<std::string> chunks; // appended in turn; results of the last are checked
    std::vector<WorkerMessage> expected;
};

// Exactly 1,048,576 pending bytes are still processed; one more byte and the
// whole buffer gives way to a single synthesized error.
TEST(MessageDecoder, PendingLimitOfOneMebibyte) {
    const std::string exact = lineOfLength(MessageDecoder::limit);
    const std::string tooLong = lineOfLength(MessageDecoder::limit + 1);
    ASSERT_EQ(exact.size(), 1'048'576u);
    ASSERT_EQ(tooLong.size(), 1'048'577u);
    const auto exactMessage = *WorkerMessage::decodeLine(std::string_view(exact).substr(0, exact.size() - 1));
    // Ten bytes short of the limit and without a line feed, so nothing can complete. Another 11
    // spaces give limit - 10 + 11 = limit + 1.
    const std::string half(MessageDecoder::limit - 10, ' ');

    const std::vector<LimitCase> cases = {
        {"one line of exactly the limit", {exact}, {exactMessage}},
        {"one line a byte over the limit", {tooLong}, {overflow}},
        {"the limit reached across chunks", {exact.substr(0, 500'000), exact.substr(500'000)}, {exactMessage}},
        {"a byte over across chunks", {tooLong.substr(0, 500'000), tooLong.substr(500'000)}, {overflow}},
        {"complete lines in an oversized chunk are dropped too",
         {WorkerMessage("started").line() + tooLong}, {overflow}},
        {"an unfinished line at the limit waits", {std::string(MessageDecoder::limit, 'x')}, {}},
        {"the next byte after an unfinished line at the limit overflows",
         {std::string(MessageDecoder::limit, 'x'), "\n"}, {overflow}},
        {"pending bytes count toward the limit", {half, std::string(11, ' ')}, {overflow}},
    };
    for (const auto& entry : cases) {
        // Bytes left over from one row would count toward the limit of the next, so each row gets
        // its own decoder.
        MessageDecoder decoder;
        std::vector<WorkerMessage> last;
        for (const auto& chunk : entry.chunks) {
            last = decoder.append(chunk);
        }
        EXPECT_EQ(last, entry.expected) << entry.name;
    }
}

TEST(MessageDecoder, StreamRecoversAfterOverflow) {
    MessageDecoder decoder;
    EXPECT_EQ(decoder.append(lineOfLength(MessageDecoder::limit + 1)), std::vector<WorkerMessage>{overflow});
    // The oversized chunk ended with its own line feed and was dropped whole, so the next line
    // decodes at once.
    EXPECT_EQ(decoder.append(WorkerMessage("health").line()), std::vector<WorkerMessage>{WorkerMessage("health")});

    // An overflow in the middle of a line: the rest of that line is only a
    // fragment once the buffer is gone, and is skipped as undecodable.
    EXPECT_EQ(decoder.append(std::string(MessageDecoder::limit + 1, 'y')), std::vector<WorkerMessage>{overflow});
    EXPECT_EQ(kinds(decoder.append("tail of the lost line\n" + WorkerMessage("stopped").line())),
              std::vector<std::string>{"stopped"});
}

TEST(MessageDecoder, ChunksFromSeveralThreadsAreNotTorn) {
    MessageDecoder decoder;
    // Sized before the threads start and not resized afterwards, so each thread can fill its own
    // entry without a lock.
    std::vector<std::vector<WorkerMessage>> received(4);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < received.size(); ++index) {
        // The index is copied into the thread, because the loop variable moves on while the thread
        // runs.
        threads.emplace_back([&, index] {
            for (int round = 0; round < 200; ++round) {
                for (auto& message : decoder.append(WorkerMessage("health").line())) {
                    received[index].push_back(std::move(message));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::size_t total = 0;
    for (const auto& messages : received) {
        total += messages.size();
        for (const auto& message : messages) {
            EXPECT_EQ(message, WorkerMessage("health"));
        }
    }
    // 4 threads times 200 rounds make 800 messages; a lost or merged line would lower the count.
    EXPECT_EQ(total, 800u);
}

} // namespace
} // namespace mirvak
