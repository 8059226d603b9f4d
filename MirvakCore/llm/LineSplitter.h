#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mirvak {

// Splits a byte stream into text lines as the bytes arrive. Terminators
// are LF, CR, CR LF, vertical tab, form feed, U+0085, U+2028 and U+2029;
// they are removed, and empty lines are never delivered (so CR LF, and the
// blank line between server-sent events, give nothing extra). Each line is
// decoded as UTF-8 with invalid sequences replaced by U+FFFD. A terminator
// split across two pieces of input is recognised.
//
// The unterminated rest is bounded: when it grows beyond `maxPendingBytes`
// `feed` throws `TransportError` (body too long), so a peer that never
// ends a line cannot make the reader buffer without limit.
class LineSplitter {
public:
    using Emit = std::function<void(std::string line)>;

    explicit LineSplitter(std::size_t maxPendingBytes);

    void feed(std::string_view bytes, const Emit& emit);
    // The end of the input: delivers a last line without terminator.
    void finish(const Emit& emit);

private:
    void deliver(std::size_t end, std::size_t next, const Emit& emit);

    std::size_t maxPendingBytes_;
    std::string pending_;
    // Bytes of `pending_` before this offset hold no terminator.
    std::size_t scanned_ = 0;
};

} // namespace mirvak
