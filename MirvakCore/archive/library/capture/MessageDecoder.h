#pragma once

#include "MirvakCore/archive/library/capture/WorkerMessage.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The recorder's reader of the capture worker's standard output. Chunks
// arrive as the pipe delivers them; complete lines come back as messages in
// stream order, lines that are not messages are skipped, and the rest of an
// unfinished line waits for the next chunk. A stream that piles up more
// than `limit` bytes without finishing its lines is cut off: the buffer is
// dropped and one "error" message stands in for it, so a runaway worker
// cannot grow the application's memory without bound. Safe to call from
// several threads.
class MessageDecoder {
public:
    static constexpr std::size_t limit = 1'048'576;

    std::vector<WorkerMessage> append(std::string_view chunk);

private:
    std::mutex mutex_;
    std::string buffer_;
};

} // namespace mirvak
