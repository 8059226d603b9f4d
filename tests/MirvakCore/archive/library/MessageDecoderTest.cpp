/*
 * Feeds chunks of worker output to a MessageDecoder and checks which messages each append returns.
 * The decoder keeps an unfinished line between calls, so the chunks of one case must reach the
 * same decoder in order.
 */
#include "MirvakCore/archive/library/capture/MessageDecoder.h"
#include "MirvakCore/archive/library/capture/WorkerMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

// How the recorder's reader frames what a capture worker writes, chunk by
// chunk as the pipe delivers it.
struct FramingCase {
    std::string name;
    std::vector<std::string> chunks;
    // Kinds of the messages each chunk completes.
    std::vector<std::vector<std::string>> kinds;
};

// Keeps the order of the messages and drops their other fields, so a comparison shows framing
// alone.
std::vector<std::string> kindsOf(const std::vector<WorkerMessage>& messages) {
    std::vector<std::string> kinds;
    for (const auto& message : messages) {
        kinds.push_back(message.kind);
    }
    return kinds;
}

TEST(MessageDecoderFraming, ChunksAsThePipeDeliversThem) {
    const std::string started = WorkerMessage("started").line();
    const std::string health = WorkerMessage("health", "tick").line();
    std::string crlf = WorkerMessage("stopped").line();
    // Puts the carriage return just before the final character, which relies on line() ending in
    // its line feed.
    crlf.insert(crlf.size() - 1, "\r");
    const std::vector<FramingCase> cases{
        {"a message split over three chunks comes with the one bringing its line feed",
         {started.substr(0, 5), started.substr(5, 5), started.substr(10)},
         {{}, {}, {"started"}}},
        {"a chunk ending at a line feed leaves nothing pending",
         {started, health},
         {{"started"}, {"health"}}},
        {"a carriage return before the line feed is white space", {crlf + health}, {{"stopped", "health"}}},
        {"the rest of a chunk waits for its line feed", {started + health.substr(0, 3), health.substr(3)},
         {{"started"}, {"health"}}},
    };
    for (const auto& entry : cases) {
        // A new decoder for each case, so bytes left pending by one cannot complete a line in the
        // next.
        MessageDecoder decoder;
        for (std::size_t i = 0; i < entry.chunks.size(); ++i) {
            // Needs one entry in kinds for each chunk; an empty entry means that the chunk
            // completed no message.
            EXPECT_EQ(kindsOf(decoder.append(entry.chunks[i])), entry.kinds[i]) << entry.name << ", chunk " << i;
        }
    }
}

} // namespace
} // namespace mirvak
