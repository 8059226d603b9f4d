/*
 * Buffers incoming bytes and hands each finished line to the callback before feed returns. feed
 * appends and scans, deliver emits one line and cuts it from the buffer, and finish flushes the
 * rest once the input has ended.
 */
#include "MirvakCore/llm/LineSplitter.h"

#include "MirvakCore/llm/LLMTransportError.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

LineSplitter::LineSplitter(std::size_t maxPendingBytes) : maxPendingBytes_(maxPendingBytes) {}

void LineSplitter::deliver(std::size_t end, std::size_t next, const Emit& emit) {
    // For CR LF the CR ends the line, then the LF is found at offset 0, so nothing is emitted.
    if (end > 0) {
        emit(text::sanitizedUtf8(std::string_view(pending_).substr(0, end)));
    }
    pending_.erase(0, next);
    scanned_ = 0;
}

void LineSplitter::feed(std::string_view bytes, const Emit& emit) {
    pending_.append(bytes);
    std::size_t i = scanned_;
    while (i < pending_.size()) {
        const auto c = static_cast<unsigned char>(pending_[i]);
        if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
            deliver(i, i + 1, emit);
            i = 0;
            continue;
        }
        if (c == 0xC2 || c == 0xE2) {
            // The lead byte of U+0085 (C2 85) or of U+2028/U+2029
            // (E2 80 A8/A9); wait for the rest when it has not arrived.
            const std::size_t length = c == 0xC2 ? 2 : 3;
            // Stopping here keeps the scan position on the lead byte, so the next feed examines it
            // again with more bytes.
            if (i + length > pending_.size()) {
                break;
            }
            const auto b1 = static_cast<unsigned char>(pending_[i + 1]);
            const bool terminator = c == 0xC2 ? b1 == 0x85
                                              : b1 == 0x80 && (static_cast<unsigned char>(pending_[i + 2]) == 0xA8 ||
                                                               static_cast<unsigned char>(pending_[i + 2]) == 0xA9);
            if (terminator) {
                deliver(i, i + length, emit);
                i = 0;
                continue;
            }
        }
        ++i;
    }
    scanned_ = i;
    // Checked after the scan, so only the unterminated rest counts: with a limit of 10, fifty
    // bytes of short finished lines pass.
    if (pending_.size() > maxPendingBytes_) {
        throw TransportError(TransportError::Kind::bodyTooLong, "A line of the response exceeds its limit.");
    }
}

void LineSplitter::finish(const Emit& emit) {
    // Whatever is left holds no complete terminator.
    if (!pending_.empty()) {
        emit(text::sanitizedUtf8(pending_));
        pending_.clear();
    }
    scanned_ = 0;
}

} // namespace mirvak
