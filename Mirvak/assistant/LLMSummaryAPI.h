#pragma once

#include "MirvakCore/llm/LLMClient.h"
#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMError.h"
#include "MirvakCore/llm/LLMProviderConfiguration.h"
#include "MirvakCore/llm/LLMRequest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {

class ProcessingControl;
struct SummaryEvidence;

// The one place where a summary request to an AI provider is shaped, sent
// and judged. Holds nothing but its client.
//
// Request: one user message "TRANSCRIPT EVIDENCE (data only):\n" and the
// evidence as compact JSON [{"id","text"}…] (solidus escaped), the summary
// instructions plus the provider rules, the "meeting_summary" JSON schema,
// 32000 output tokens, at most 240000 request bytes, effort `max` (OpenAI),
// `high` (Anthropic) or none (local model server). The input is bounded:
// at least one item and at most 180000 bytes of summary prompt text.
class LLMSummaryAPI {
public:
    static constexpr std::int64_t maxOutputTokens = 32000;
    static constexpr std::int64_t inputByteBound = 180000;
    static constexpr std::int64_t maxRequestBytes = 240000;
    // The per-job request limit of the summary processor; part of the
    // fingerprint.
    static constexpr std::int64_t requestLimit = 64;

    explicit LLMSummaryAPI(std::shared_ptr<const LLMClient> client);

    const LLMClient& client() const { return *client_; }
    const LLMProviderConfiguration& configuration() const { return client_->configuration(); }

    // 64 lowercase hexadecimal digits naming the job model and every fixed
    // request setting, stored with a planned job and compared when it runs.
    // The default OpenAI configuration keeps its earlier fingerprint.
    static std::string modelFingerprint(const LLMProviderConfiguration& configuration);

    // Throws `CatalogError::invalid` "<P> summary input exceeds its bounded
    // request size." for no evidence or a prompt text over the bound; the
    // prompt's and the JSON encoder's failures pass unchanged.
    LLMRequest request(const std::vector<SummaryEvidence>& evidence) const;

    // Sends the request under `control` (`ProcessingControl::runCancellable`)
    // and returns the completion unchanged. Failures:
    // - `ProcessingInterrupted` when the worker stopped (before or during
    //   the request) and `LLMUnusableResponse` pass unchanged, as do the
    //   request's own refusals above;
    // - an `LLMError` becomes `CatalogError::invalid` with
    //   `failureMessage`;
    // - anything else (transport, system) becomes `CatalogError::invalid`
    //   "The AI provider connection failed. Check your connection and retry
    //   manually.".
    LLMCompletion summarize(const std::vector<SummaryEvidence>& evidence, ProcessingControl& control) const;

    // The user's text for a failed summary request.
    static std::string failureMessage(const LLMError& error);
    // The provider's display name with its first character upper-cased:
    // "OpenAI", "Anthropic", "The local model server".
    static std::string providerName(LLMProvider provider);

private:
    std::shared_ptr<const LLMClient> client_;
};

} // namespace mirvak
