#pragma once

#include "Mirvak/cloud/CloudHTTPTransport.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class LLMTransport;

// The cloud's HTTP transport over the application's one libcurl wrapper
// (`CurlLLMTransport`): no cookies, nothing cached, no redirect followed (a
// 3xx answer with its `Location` comes back as it is). Each request waits
// at most its own `timeout` for more data (60 s as the callers build them)
// and at most `transferLimit` in all, a chunk upload included.
//
// Failures: `CancellationError` when `stop` fires or a cancellation comes
// up from below; `CloudUploadError::network` for anything else (no
// connection, a time-out, TLS, an answer that is not HTTP, a body over
// `bodyLimit`).
//
// `Options` serve tests only and are never read from the environment:
// certificate authorities to trust instead of the system's, and
// "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries, so that requests to
// Google's real host names reach a fake on 127.0.0.1 while the host checks
// stay as written.
class CloudCurlTransport : public CloudHTTPTransport {
public:
    static constexpr std::chrono::seconds transferLimit{120};
    // Google's answers here are small JSON documents.
    static constexpr std::int64_t bodyLimit = 16 * 1024 * 1024;

    struct Options {
        std::optional<std::string> certificateAuthorities;
        std::vector<std::string> connectTo;
    };

    explicit CloudCurlTransport(Options options = {}, std::shared_ptr<LLMTransport> transport = nullptr);

    CloudHTTPResponse send(const HttpRequest& request, std::stop_token stop) override;

private:
    Options options_;
    std::shared_ptr<LLMTransport> transport_;
};

} // namespace mirvak
