#pragma once

#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/platform/Error.h"

#include <exception>
#include <string>

namespace mirvak {

// A failed HTTP exchange, told apart as far as the clients need: a body
// over its limit, an answer that is not an HTTP response, anything else.
// (A cancelled transfer is `CancellationError`, never this.) The text is for
// logs; users see the `LLMError` a client maps it to.
class TransportError : public Error {
public:
    enum class Kind {
        bodyTooLong,       // the body (or one unterminated line) exceeds its limit
        badServerResponse, // the answer is not an HTTP response
        failed,            // no connection, time-out, TLS, a broken transfer...
    };

    TransportError(Kind kind, std::string detail);

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The error a client reports for whatever the transport threw: an
// `LLMError`, an `LLMUnusableResponse` or a cancellation pass unchanged; a
// body over its limit becomes `LLMError::invalidResponse(provider)`; every
// other error `LLMError::connection(provider)`.
std::exception_ptr mapTransportError(std::exception_ptr error, LLMProvider provider);

} // namespace mirvak
