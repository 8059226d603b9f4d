// Test helper: appends chat messages to one meeting's sidecar from a
// process of its own, as a browser's native-messaging host and the
// application's chat reader do at the same time.
//
//   chat-appender <meeting folder> <meeting id> <first> <count> <batch>
//       Prints "ready" and waits for a line on standard input, then appends
//       the messages numbered first … first + count − 1 (text "message <n>",
//       observer key "key <n>", offset n / 10 s) in batches of <batch>,
//       printing "accepted <k>" after each batch.
//
// Failures print "error: <message>" on standard error and exit 1; usage
// errors exit 64.
#include "MirvakCore/detection/ChatArtifacts.h"
#include "MirvakCore/platform/Error.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace mirvak;
    if (argc != 6) {
        std::cerr << "usage: chat-appender <meeting folder> <meeting id> <first> <count> <batch>\n";
        return 64;
    }
    try {
        const std::filesystem::path folder = argv[1];
        const std::string meetingID = argv[2];
        const int first = std::stoi(argv[3]);
        const int count = std::stoi(argv[4]);
        const int batch = std::stoi(argv[5]);
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        for (int start = first; start < first + count; start += batch) {
            std::vector<ChatMessage> messages;
            for (int n = start; n < std::min(start + batch, first + count); ++n) {
                messages.push_back(*ChatMessage::make(meetingID, n / 10.0, "Ann", "message " + std::to_string(n),
                                                      "key " + std::to_string(n), MeetingProvider::meet,
                                                      ChatMessageSource::extension, false));
            }
            std::cout << "accepted " << ChatArtifacts::append(messages, folder).size() << std::endl;
        }
    } catch (const Error& error) {
        std::cerr << "error: " << error.description() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
