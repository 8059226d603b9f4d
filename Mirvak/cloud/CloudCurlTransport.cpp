/*
 * Sends a cloud request through the transport it holds and turns the answer or failure into the
 * cloud's own types. The request is copied, given the limits and the options, and run; then
 * status, headers and body move into the response. The members are set once by the constructor, so
 * calls share nothing that this class changes.
 */
#include "Mirvak/cloud/CloudCurlTransport.h"

#include "Mirvak/cloud/CloudUploadError.h"
#include "MirvakCore/llm/CurlLLMTransport.h"
#include "MirvakCore/llm/LLMTransportError.h"

#include <utility>

namespace mirvak {

// Without a transport of its own the object uses the shared one. The cast gives both arms of the
// conditional the same type.
CloudCurlTransport::CloudCurlTransport(Options options, std::shared_ptr<LLMTransport> transport)
    : options_(std::move(options)),
      transport_(transport ? std::move(transport) : std::static_pointer_cast<LLMTransport>(CurlLLMTransport::shared())) {}

CloudHTTPResponse CloudCurlTransport::send(const HttpRequest& request, std::stop_token stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    HttpRequest sent = request;
    sent.transferLimit = transferLimit;
    if (options_.certificateAuthorities) {
        sent.certificateAuthorities = options_.certificateAuthorities;
    }
    sent.connectTo.insert(sent.connectTo.end(), options_.connectTo.begin(), options_.connectTo.end());
    HttpBody answer;
    try {
        answer = transport_->data(sent, bodyLimit, stop);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // A stop may surface as some other exception from below, so the token decides which
        // failure the caller sees.
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        throw CloudUploadError::network();
    }
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    CloudHTTPResponse response;
    response.status = answer.response.status;
    // A repeated header keeps its first value, as the lookup would find it.
    for (auto& [name, value] : answer.response.headers) {
        // The keys compare by exact bytes, so "Location" and "location" would both be kept.
        response.headers.emplace(name, std::move(value));
    }
    response.body = std::move(answer.body);
    return response;
}

} // namespace mirvak
