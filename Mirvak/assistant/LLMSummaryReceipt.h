#pragma once

#include "MirvakCore/llm/LLMCompletion.h"
#include "MirvakCore/llm/LLMProvider.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

class LLMUnusableResponse;

// What one summary request that got an answer cost, kept as `usage.json`
// in the request's folder under `processing/openai-usage/`. Written, never
// read back by the application.
struct LLMSummaryReceipt {
    struct Usage {
        struct Details {
            std::optional<std::int64_t> reasoning_tokens;
            bool operator==(const Details&) const = default;
        };
        std::int64_t input_tokens = 0;
        std::int64_t output_tokens = 0;
        std::optional<Details> output_tokens_details;
        bool operator==(const Usage&) const = default;
    };

    LLMProvider provider = LLMProvider::openAI;
    // Empty when the answer carried none.
    std::string responseID;
    std::string model;
    // "completed", "refused", "incomplete" or "invalid".
    std::string status;
    std::optional<Usage> usage;
    Date createdAt;

    // A usable answer: "completed".
    static LLMSummaryReceipt completed(LLMProvider provider, const LLMCompletion& completion, Date now);
    // An answer that could not be used: "refused" for a refusal,
    // "incomplete" for a cut-off answer (token limit or incomplete),
    // "invalid" for every other reason.
    static LLMSummaryReceipt unusable(LLMProvider provider, const LLMUnusableResponse& response, Date now);
    // The details object is always there when a usage is, empty without
    // reasoning tokens.
    static std::optional<Usage> usageOf(const std::optional<LLMUsage>& usage);

    // Decoding requires every member but `usage`, `output_tokens_details`
    // and `reasoning_tokens`; unknown members are ignored.
    static LLMSummaryReceipt fromJSON(const nlohmann::json& json);

    bool operator==(const LLMSummaryReceipt&) const = default;
};

void to_json(nlohmann::json& json, const LLMSummaryReceipt& receipt);

} // namespace mirvak
