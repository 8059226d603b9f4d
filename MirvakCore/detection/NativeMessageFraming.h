#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The frames of native messaging, in both directions: a 32-bit
// little-endian length, then that many bytes of JSON text (1…`limit`). The
// payload is not looked into here.
//
// Both functions work on blocking file descriptors (the host's standard
// input and output) and retry reads and writes that a signal interrupted.
// Refusals are `DetectionInputError`; failures of the descriptor are
// `PosixError`. After an error the position in the stream is undefined and
// the caller ends the session.
struct NativeMessageFraming {
    static constexpr std::size_t limit = 65536;

    // The payload of the next frame, or nothing when the input ended before
    // a new frame began (the normal end of a session).
    // - input ending after 1…3 header bytes or inside a payload:
    //   "Truncated native message";
    // - a length of 0 or above `limit`: "Native message size exceeds limit"
    //   (the payload is left unread).
    // Each read asks only for the bytes still missing, so no byte of the
    // next frame is taken.
    static std::optional<std::string> read(int descriptor);

    // Writes one frame, header and payload from one buffer; a pipe may take
    // it in pieces, so the write continues after partial writes until all
    // of it is out. An empty payload or one above `limit` throws "Native
    // response exceeds limit" and writes nothing.
    static void write(std::string_view payload, int descriptor);
};

} // namespace mirvak
