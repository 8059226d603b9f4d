#pragma once

#include "MirvakCore/llm/LLMTransport.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace mirvak {

// The HTTP transport of the language-model clients, over libcurl.
//
// Every transfer gets a handle of its own: no cookie engine, nothing
// cached, and redirects are not followed, so a 3xx answer is the final
// response. A transfer fails when no data arrived for the request's own
// time-out (60 s for the clients) and when it lasts longer than the
// request's own `transferLimit`, else `transferLimit`, in all.
//
// Threads: all transfers run on libcurl's multi interface in one thread
// owned by the transport; callers block in `data` or `lines` (or in the
// line sequence) and may call from any thread at once. A caller's stop
// token, or dropping the line sequence, removes the transfer's handle,
// which closes its connection; the caller sees `CancellationError`.
//
// Limits, enforced while the bytes arrive rather than afterwards: `data`
// refuses a declared Content-Length above its limit before reading the
// body, and aborts as soon as limit + 1 bytes have arrived; `lines` never
// holds an unterminated line longer than `maxPendingLineBytes`. Both fail
// with `TransportError::Kind::bodyTooLong`.
class CurlLLMTransport : public LLMTransport {
public:
    static constexpr std::chrono::seconds transferLimit{900};
    static constexpr std::size_t maxPendingLineBytes = 16'000'000;

    CurlLLMTransport();
    ~CurlLLMTransport() override;
    CurlLLMTransport(const CurlLLMTransport&) = delete;
    CurlLLMTransport& operator=(const CurlLLMTransport&) = delete;

    // The process-wide instance, made on first use and kept for the life
    // of the process.
    static std::shared_ptr<CurlLLMTransport> shared();

    HttpBody data(const HttpRequest& request, std::int64_t limit, std::stop_token stop) override;
    HttpLines lines(const HttpRequest& request, std::stop_token stop) override;

    class Engine;

private:
    std::shared_ptr<Engine> engine_;
};

} // namespace mirvak
