#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// Splits what a descriptor delivers (the capture worker's standard input)
// into lines, for a reader that must stay cheap whatever the other end
// sends.
//
// A line ends at a line feed; a carriage return right before it is removed
// too. At the end of input, bytes after the last line feed are one more
// line, returned like any other. Each byte is looked at once: a search for
// the line end covers only what arrived since the last search, so a long
// line costs linear time. A line longer than `limit` bytes is never kept:
// its bytes are dropped as they arrive, up to and including its line feed,
// `overlong` is called once for it, and reading goes on with the next line.
// Memory stays within `limit` plus one read.
//
// Blocking and single-threaded: `next` reads until it has a line or the
// input ends. EINTR is retried; a read error counts as the end of input.
class InputLineReader {
public:
    static constexpr std::size_t defaultLimit = 64 * 1024;

    explicit InputLineReader(int descriptor, std::size_t limit = defaultLimit, std::function<void()> overlong = {});

    // The next line without its line end; absent once the input has ended
    // and every line was returned.
    std::optional<std::string> next();

private:
    // Bytes of the line being gathered (the unconsumed part of `buffer_`).
    std::size_t pending() const { return buffer_.size() - begin_; }
    void dropOverlongLine();
    bool read();

    int descriptor_;
    std::size_t limit_;
    std::function<void()> overlong_;
    std::string buffer_;
    std::size_t begin_ = 0;   // start of the line being gathered
    std::size_t scanned_ = 0; // bytes before this hold no line feed
    bool discarding_ = false; // inside a line already found too long
    bool ended_ = false;
};

} // namespace mirvak
