#pragma once

#include "MirvakCore/calendar/CalendarHTTPResponse.h"
#include "MirvakCore/llm/HttpRequest.h"

#include <stop_token>

namespace mirvak {

// The one way the calendar feature talks HTTP: the token requests of the
// OAuth client and the calendar API requests of the remote sources.
//
// `send` takes a complete request and returns the response for any status
// (a redirect is the answer, never followed). It throws when no HTTP
// response arrives: the transport's own failure, `CancellationError` when
// `stop` fires, `CalendarServiceError::invalidResponse` when the answer is
// not HTTP. Implementations keep no state between requests and allow
// concurrent calls from any thread.
class CalendarHTTPClient {
public:
    virtual ~CalendarHTTPClient() = default;

    virtual CalendarHTTPResponse send(const HttpRequest& request, std::stop_token stop = {}) = 0;
};

} // namespace mirvak
