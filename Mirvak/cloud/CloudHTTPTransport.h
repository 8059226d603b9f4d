#pragma once

#include "Mirvak/cloud/CloudHTTPResponse.h"
#include "MirvakCore/llm/HttpRequest.h"

#include <stop_token>

namespace mirvak {

// Sends one HTTP request of Google's side of cloud backup and returns the
// answer, whatever its status: no status is an error here, and a redirect
// is never followed. Fails with `CancellationError` once `stop` is
// requested and with `CloudUploadError::network` for every other failure.
// Implementations allow calls from any thread at once.
class CloudHTTPTransport {
public:
    virtual ~CloudHTTPTransport() = default;

    virtual CloudHTTPResponse send(const HttpRequest& request, std::stop_token stop) = 0;
};

} // namespace mirvak
