/*
 * Records what a provider reported for one summary request and converts that record to and from
 * JSON. `completed` and `unusable` fill the same fields from the two kinds of answer, and
 * `statusOf` reduces a failure to a short word. `to_json` and `fromJSON` must agree on key names,
 * since one reads what the other writes.
 */
#include "Mirvak/assistant/LLMSummaryReceipt.h"

#include "MirvakCore/llm/LLMUnusableResponse.h"
#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Reaching the output limit counts as "incomplete"; kinds outside the first two groups, such as
// `connection`, share "invalid".
std::string statusOf(LLMError::Kind reason) {
    switch (reason) {
    case LLMError::Kind::refused:
        return "refused";
    case LLMError::Kind::maxOutputTokens:
    case LLMError::Kind::incomplete:
        return "incomplete";
    case LLMError::Kind::invalidConfiguration:
    case LLMError::Kind::missingAPIKey:
    case LLMError::Kind::requestTooLarge:
    case LLMError::Kind::unauthorized:
    case LLMError::Kind::modelUnavailable:
    case LLMError::Kind::rateLimited:
    case LLMError::Kind::http:
    case LLMError::Kind::invalidResponse:
    case LLMError::Kind::connection:
        break;
    }
    return "invalid";
}

} // namespace

// Absent usage stays absent, so a receipt can tell unknown token counts from counts of zero.
std::optional<LLMSummaryReceipt::Usage> LLMSummaryReceipt::usageOf(const std::optional<LLMUsage>& usage) {
    if (!usage) {
        return std::nullopt;
    }
    return Usage{usage->inputTokens, usage->outputTokens, Usage::Details{usage->reasoningTokens}};
}

LLMSummaryReceipt LLMSummaryReceipt::completed(LLMProvider provider, const LLMCompletion& completion, Date now) {
    // A missing response id becomes an empty string, because `fromJSON` requires the key to be
    // present.
    return {provider, completion.responseID.value_or(""), completion.model, "completed", usageOf(completion.usage),
            now};
}

LLMSummaryReceipt LLMSummaryReceipt::unusable(LLMProvider provider, const LLMUnusableResponse& response, Date now) {
    return {provider,
            response.responseID().value_or(""),
            response.model(),
            statusOf(response.reason().kind()),
            usageOf(response.usage()),
            now};
}

LLMSummaryReceipt LLMSummaryReceipt::fromJSON(const nlohmann::json& object) {
    json::expectObject(object);
    LLMSummaryReceipt receipt;
    // An unknown provider is a decoding error that names the key, and does not fall back to a
    // default.
    const auto provider = parseLLMProvider(json::required<std::string>(object, "provider"));
    if (!provider) {
        throw json::DecodingError("unknown provider", {"provider"});
    }
    receipt.provider = *provider;
    receipt.responseID = json::required<std::string>(object, "responseID");
    receipt.model = json::required<std::string>(object, "model");
    receipt.status = json::required<std::string>(object, "status");
    receipt.createdAt = json::requiredDate(object, "createdAt");
    // A missing "usage" is accepted, but once it is there both token counts are required; the
    // details and the reasoning count may be left out.
    if (const auto found = object.find("usage"); found != object.end()) {
        json::expectObject(*found);
        Usage usage;
        usage.input_tokens = json::required<std::int64_t>(*found, "input_tokens");
        usage.output_tokens = json::required<std::int64_t>(*found, "output_tokens");
        if (const auto details = found->find("output_tokens_details"); details != found->end()) {
            json::expectObject(*details);
            usage.output_tokens_details =
                Usage::Details{json::optional<std::int64_t>(*details, "reasoning_tokens")};
        }
        receipt.usage = usage;
    }
    return receipt;
}

// nlohmann::json finds this overload through the argument's namespace, so it has to stay in the
// same one as the receipt type.
void to_json(nlohmann::json& value, const LLMSummaryReceipt& receipt) {
    value = nlohmann::json::object();
    value["provider"] = toString(receipt.provider);
    value["responseID"] = receipt.responseID;
    value["model"] = receipt.model;
    value["status"] = receipt.status;
    value["createdAt"] = json::iso8601(receipt.createdAt);
    // The key is left out when usage is unknown, which `fromJSON` reads back as absent.
    if (receipt.usage) {
        nlohmann::json usage = nlohmann::json::object();
        usage["input_tokens"] = receipt.usage->input_tokens;
        usage["output_tokens"] = receipt.usage->output_tokens;
        if (receipt.usage->output_tokens_details) {
            nlohmann::json details = nlohmann::json::object();
            json::setOptional(details, "reasoning_tokens", receipt.usage->output_tokens_details->reasoning_tokens);
            usage["output_tokens_details"] = details;
        }
        value["usage"] = usage;
    }
}

} // namespace mirvak
