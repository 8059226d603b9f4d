/*
 * Gathers chunks in one buffer under the mutex and passes each complete line to
 * WorkerMessage::decodeLine.
 */
#include "MirvakCore/archive/library/capture/MessageDecoder.h"

namespace mirvak {

std::vector<WorkerMessage> MessageDecoder::append(std::string_view chunk) {
    std::lock_guard lock(mutex_);
    buffer_.append(chunk);
    std::vector<WorkerMessage> messages;
    if (buffer_.size() > limit) {
        buffer_.clear();
        buffer_.shrink_to_fit();
        messages.emplace_back("error", std::string(WorkerMessage::ipcLimitDetail));
        return messages;
    }
    std::size_t start = 0;
    for (std::size_t end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n', start)) {
        if (auto message = WorkerMessage::decodeLine(std::string_view(buffer_).substr(start, end - start))) {
            messages.push_back(std::move(*message));
        }
        start = end + 1;
    }
    // One erase after the loop drops all the finished lines: with "a\nb\nc" in the buffer, start
    // ends at 4 and "c" stays.
    buffer_.erase(0, start);
    return messages;
}

} // namespace mirvak
