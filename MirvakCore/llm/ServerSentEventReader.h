#pragma once

#include "MirvakCore/llm/Channel.h"
#include "MirvakCore/llm/LLMProvider.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

// Turns the body lines of a server-sent-event stream into the payloads of
// its "data:" lines, pulled one at a time by the stream's own thread.
//
// - Every line counts towards a budget of `maxEventStreamBytes` bytes of
//   UTF-8, also the lines that are skipped; beyond it the reader throws
//   `LLMError::invalidResponse(provider)`.
// - Lines that do not start with exactly "data:" are skipped (event names,
//   ids, comments). Each data line is one payload; payloads spread over
//   several data lines are not joined.
// - The payload is the text after "data:" without white space (other than
//   line breaks) at either end; "[DONE]" ends the payloads, and no further
//   line is read.
// - A failure of the lines is thrown after `mapTransportError` with the
//   provider; a cancellation stays a cancellation.
class ServerSentEventReader {
public:
    static constexpr std::int64_t maxEventStreamBytes = 16'000'000;

    ServerSentEventReader(Receiver<std::string>& lines, LLMProvider provider);

    // The next payload's bytes, or nothing at the end of the payloads.
    std::optional<std::string> next(std::stop_token stop);

private:
    Receiver<std::string>& lines_;
    LLMProvider provider_;
    std::int64_t total_ = 0;
    bool done_ = false;
};

} // namespace mirvak
