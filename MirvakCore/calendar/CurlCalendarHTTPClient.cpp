/*
 * Sends one calendar request through the configured transport and reduces the answer to body and
 * status. A copy of the request receives this client's limits and options, and transport failures
 * are split into unusable answers, which become calendar errors, and the rest, which pass on.
 */
#include "MirvakCore/calendar/CurlCalendarHTTPClient.h"

#include "MirvakCore/calendar/CalendarServiceError.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMTransportError.h"

#include <utility>

namespace mirvak {

CurlCalendarHTTPClient::CurlCalendarHTTPClient() : CurlCalendarHTTPClient(Options{}) {}

CurlCalendarHTTPClient::CurlCalendarHTTPClient(Options options) : options_(std::move(options)) {
    if (!options_.transport) {
        options_.transport = CurlLLMTransport::shared();
    }
}

CalendarHTTPResponse CurlCalendarHTTPClient::send(const HttpRequest& request, std::stop_token stop) {
    const std::string& scheme = request.url.scheme();
    if (scheme != "http" && scheme != "https") {
        // No HTTP exchange can answer a file or any other address.
        throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
    }
    HttpRequest sent = request;
    sent.transferLimit = requestLimit;
    sent.freshConnection = true;
    // Replaces the request's own authorities only when this client has some configured.
    if (options_.certificateAuthorities) {
        sent.certificateAuthorities = options_.certificateAuthorities;
    }
    // Added behind the entries the request already has, which are kept.
    sent.connectTo.insert(sent.connectTo.end(), options_.connectTo.begin(), options_.connectTo.end());
    try {
        HttpBody answer = options_.transport->data(sent, bodyLimit, std::move(stop));
        // The status is not judged here: an answer with 404 returns like one with 200, and the
        // caller decides.
        return {std::move(answer.body), answer.response.status};
    } catch (const TransportError& error) {
        switch (error.kind()) {
        case TransportError::Kind::badServerResponse:
        case TransportError::Kind::bodyTooLong: throw CalendarServiceError(CalendarServiceError::Kind::invalidResponse);
        case TransportError::Kind::failed: throw;
        }
        throw;
    }
}

} // namespace mirvak
