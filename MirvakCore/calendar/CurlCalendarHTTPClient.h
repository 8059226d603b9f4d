#pragma once

#include "MirvakCore/calendar/CalendarHTTPClient.h"
#include "MirvakCore/llm/LLMTransport.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The calendar transport over the application's libcurl transport: each
// request runs on a connection of its own that is closed afterwards, with
// no cookie engine, nothing cached and no redirect followed. A request
// waits at most its own time-out for data (60 s for token requests) and
// lasts at most `requestLimit` in all.
//
// A request for an address that is not http or https, an answer that is
// not HTTP, and a body longer than `bodyLimit` fail with
// `CalendarServiceError::invalidResponse`; other transport failures
// (`TransportError`, `CancellationError`) pass unchanged. Their texts name
// neither headers nor bodies.
//
// Stateless apart from what the constructor fixed; safe from any thread.
class CurlCalendarHTTPClient : public CalendarHTTPClient {
public:
    static constexpr std::chrono::seconds requestLimit{30};
    static constexpr std::int64_t bodyLimit = 64 * 1024 * 1024;

    struct Options {
        // Certificate authorities (a PEM file) trusted instead of the
        // system's, and "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries that
        // send a host's requests elsewhere: a test server standing in for a
        // provider. Empty in the application.
        std::optional<std::string> certificateAuthorities;
        std::vector<std::string> connectTo;
        // The libcurl transport; the process-wide one when empty.
        std::shared_ptr<LLMTransport> transport;
    };

    CurlCalendarHTTPClient();
    explicit CurlCalendarHTTPClient(Options options);

    CalendarHTTPResponse send(const HttpRequest& request, std::stop_token stop = {}) override;

private:
    Options options_;
};

} // namespace mirvak
