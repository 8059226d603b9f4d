#pragma once

#include "MirvakCore/llm/Channel.h"
#include "MirvakCore/llm/HttpRequest.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace mirvak {

// A whole response.
struct HttpBody {
    HttpResponse response;
    std::string body;
};

// A response head and the text lines of its body, which arrive while the
// transfer goes on. Dropping `lines` cancels the transfer.
struct HttpLines {
    HttpResponse response;
    Receiver<std::string> lines;
};

// The HTTP transport the language-model clients send through. Neither
// operation looks at the status code; the clients do. Failures are
// `TransportError` (see LLMTransportError.h) or, when `stop` fires,
// `CancellationError`.
//
// Implementations are shared by every client and must allow concurrent
// calls from any thread.
class LLMTransport {
public:
    virtual ~LLMTransport() = default;

    // Waits for the whole response. A body longer than `limit` bytes fails
    // with `TransportError::Kind::bodyTooLong`; exactly `limit` is accepted.
    virtual HttpBody data(const HttpRequest& request, std::int64_t limit, std::stop_token stop) = 0;

    // Waits for the response head only, then returns it with the body's
    // lines (terminators removed, empty lines left out, invalid UTF-8
    // replaced by U+FFFD). The line sequence ends normally at the end of the
    // body or with the transfer's error.
    virtual HttpLines lines(const HttpRequest& request, std::stop_token stop) = 0;
};

} // namespace mirvak
