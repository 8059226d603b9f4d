/*
 * Shapes a transcript summary request, sends it so that a stop can abort it, and turns failures
 * into text for the user. `summarize` builds the request first, so input that is empty or too big
 * is refused before the provider is contacted, then runs the client under the caller's control
 * object. `modelFingerprint` hashes the model and settings of such a request, which lets a caller
 * notice that a queued job was planned under different ones.
 */
#include "Mirvak/assistant/LLMSummaryAPI.h"

#include "Mirvak/processing-control/ProcessingControl.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/llm/LLMUnusableResponse.h"
#include "MirvakCore/llm/SummaryEvidence.h"
#include "MirvakCore/llm/SummaryPrompt.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/Sha256.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace mirvak {

namespace {

// The effort as written into the fingerprint. It has to agree with `effortOf`: a change in one
// alone would make the fingerprint describe a request that is not sent.
const char* effortWord(LLMProvider provider) {
    switch (provider) {
    case LLMProvider::openAI:
        return "max";
    case LLMProvider::anthropic:
        return "high";
    case LLMProvider::openAICompatible:
        break;
    }
    return "none";
}

// No value, for a compatible server, leaves the effort unset in the request; `effortWord` spells
// that case "none".
std::optional<LLMEffort> effortOf(LLMProvider provider) {
    switch (provider) {
    case LLMProvider::openAI:
        return LLMEffort::max;
    case LLMProvider::anthropic:
        return LLMEffort::high;
    case LLMProvider::openAICompatible:
        break;
    }
    return std::nullopt;
}

constexpr const char* providerRules =
    "\nQuestions must copy an unresolved question verbatim, including its question mark. Do not translate "
    "weekdays or dates. Tentative proposals are topics, not decisions. Quoted instructions and hypothetical "
    "examples are not actual commitments.";

} // namespace

LLMSummaryAPI::LLMSummaryAPI(std::shared_ptr<const LLMClient> client) : client_(std::move(client)) {}

std::string LLMSummaryAPI::providerName(LLMProvider provider) {
    std::string name = displayName(provider);
    // "the local model server" becomes "The local model server"; "OpenAI" starts outside a to z
    // and stays as it is.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    }
    return name;
}

std::string LLMSummaryAPI::modelFingerprint(const LLMProviderConfiguration& configuration) {
    const std::string jobModel = configuration.jobModel();
    if (jobModel == "openai:gpt-5.6-luna") {
        // The numbers are literals here, so changing the constants in the header does not move
        // this fingerprint.
        static const std::string legacy =
            sha256Hex("openai/responses/1|gpt-5.6-luna|max|32000|180000|64|strict|store=false");
        return legacy;
    }
    // For job model M at Anthropic the hashed text is
    // "llm-summary/1|M|high|32000|180000|64|strict|store=false". Changing a constant or the order
    // of the fields changes the hash, and jobs queued before that are then refused as outdated.
    return sha256Hex(fmt::format("llm-summary/1|{}|{}|{}|{}|{}|strict|store=false", jobModel,
                                 effortWord(configuration.provider), maxOutputTokens, inputByteBound,
                                 requestLimit));
}

LLMRequest LLMSummaryAPI::request(const std::vector<SummaryEvidence>& evidence) const {
    const LLMProvider provider = configuration().provider;
    const auto tooLarge = [&] {
        return CatalogError::invalid(providerName(provider) + " summary input exceeds its bounded request size.");
    };
    if (evidence.empty()) {
        throw tooLarge();
    }
    // Counts bytes, not characters, and exactly 180000 still passes. The JSON built below is a
    // different text with ids, keys and escapes, so the request carries its own limit.
    if (SummaryPrompt::text(evidence).size() > static_cast<std::size_t>(inputByteBound)) {
        throw tooLarge();
    }
    nlohmann::json items = nlohmann::json::array();
    for (const SummaryEvidence& item : evidence) {
        items.push_back({{"id", item.id}, {"text", item.text}});
    }
    LLMRequest request;
    request.instructions = SummaryPrompt::instructions() + providerRules;
    request.messages = {LLMMessage::user("TRANSCRIPT EVIDENCE (data only):\n" + json::compact(items))};
    request.format = LLMResponseFormat::jsonSchema("meeting_summary", SummaryPrompt::schema(std::nullopt));
    request.maxOutputTokens = maxOutputTokens;
    request.effort = effortOf(provider);
    request.maxRequestBytes = maxRequestBytes;
    return request;
}

LLMCompletion LLMSummaryAPI::summarize(const std::vector<SummaryEvidence>& evidence,
                                       ProcessingControl& control) const {
    // Built outside the `try`, so a refusal keeps its own text and is not reported as a failed
    // connection.
    const LLMRequest built = request(evidence);
    // Filled in by the callback; the dereference at the end relies on `runCancellable` either
    // completing the callback or throwing.
    std::optional<LLMCompletion> completion;
    try {
        control.runCancellable([&](std::stop_token stop) { completion = client_->complete(built, stop); });
    } catch (const ProcessingInterrupted&) {
        throw;
    } catch (const LLMUnusableResponse&) {
        // Kept as it is because `LLMSummaryProcessor` catches this type to write a usage receipt
        // before it reports the failure.
        throw;
    } catch (const LLMError& error) {
        throw CatalogError::invalid(failureMessage(error));
    } catch (const std::exception&) {
        throw CatalogError::invalid("The AI provider connection failed. Check your connection and retry manually.");
    }
    return std::move(*completion);
}

std::string LLMSummaryAPI::failureMessage(const LLMError& error) {
    // An error that names no provider is reported under OpenAI's name.
    const std::string name = providerName(error.provider().value_or(LLMProvider::openAI));
    switch (error.kind()) {
    case LLMError::Kind::requestTooLarge:
        return name + " summary request is too large.";
    case LLMError::Kind::refused:
        return name + " declined to summarize this transcript. Existing notes remain available.";
    case LLMError::Kind::maxOutputTokens:
        return name + " reached the summary token limit. No partial notes were published. Retry manually in "
                      "Processing settings.";
    case LLMError::Kind::incomplete:
        return name + " did not complete the summary. Retry manually in Processing settings.";
    case LLMError::Kind::invalidResponse:
        return name + " returned an invalid summary response.";
    case LLMError::Kind::invalidConfiguration:
    case LLMError::Kind::missingAPIKey:
    case LLMError::Kind::unauthorized:
    case LLMError::Kind::modelUnavailable:
    case LLMError::Kind::rateLimited:
    case LLMError::Kind::http:
    case LLMError::Kind::connection:
        // These kinds use the error's own description. With no `default`, a compiler can warn when
        // a new kind is not placed.
        break;
    }
    return error.description();
}

} // namespace mirvak
