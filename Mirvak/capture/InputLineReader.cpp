/*
 * Cuts a descriptor's bytes into lines by alternating a search of the buffer with a blocking read.
 * Lines already buffered are handed out first, and more is read only when no line feed is left
 * among them. While a too-long line is still arriving the buffer is emptied after each read, and
 * discarding_ carries that state over to the read that finally brings the line feed.
 */
#include "Mirvak/capture/InputLineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mirvak {

namespace {
constexpr std::size_t readSize = 64 * 1024;
} // namespace

InputLineReader::InputLineReader(int descriptor, std::size_t limit, std::function<void()> overlong)
    : descriptor_(descriptor), limit_(limit), overlong_(std::move(overlong)) {}

void InputLineReader::dropOverlongLine() {
    if (!discarding_) {
        discarding_ = true;
        if (overlong_) {
            overlong_();
        }
    }
    buffer_.clear();
    begin_ = 0;
    scanned_ = 0;
}

std::optional<std::string> InputLineReader::next() {
    for (;;) {
        const void* found = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
        if (found != nullptr) {
            const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
            const std::size_t length = end - begin_;
            // With a limit of 4, "abcdef" and its line feed in one read are caught here; split
            // over two reads, the line was already reported by dropOverlongLine(), so overlong_ is
            // not called again.
            const bool dropped = discarding_ || length > limit_;
            if (!discarding_ && length > limit_ && overlong_) {
                overlong_();
            }
            discarding_ = false;
            std::string line = dropped ? std::string() : buffer_.substr(begin_, length);
            begin_ = end + 1;
            scanned_ = begin_;
            if (dropped) {
                continue;
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        scanned_ = buffer_.size();
        if (discarding_ || pending() > limit_) {
            dropOverlongLine();
        }
        if (ended_) {
            if (pending() == 0) {
                return std::nullopt;
            }
            // The last line, without a line feed of its own.
            std::string line = buffer_.substr(begin_);
            buffer_.clear();
            begin_ = 0;
            scanned_ = 0;
            return line;
        }
        if (!read()) {
            ended_ = true;
        }
    }
}

// Consumed bytes go first, so scanned_ must shift with begin_: 10 and 14 become 0 and 4. Returns
// false at the end of input or on a read error.
bool InputLineReader::read() {
    if (begin_ > 0) {
        buffer_.erase(0, begin_);
        scanned_ -= begin_;
        begin_ = 0;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + readSize);
    for (;;) {
        const ssize_t count = ::read(descriptor_, buffer_.data() + old, readSize);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        buffer_.resize(old + (count > 0 ? static_cast<std::size_t>(count) : 0));
        return count > 0;
    }
}

} // namespace mirvak
