/*
 * Converts one summary claim to and from JSON, handing each citation to the conversions of
 * SummaryCitation.
 */
#include "MirvakCore/llm/SummaryClaim.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

// Applies no claim rule: blank text or a claim without support is refused by
// SummaryDocument::verifiedClaim.
SummaryClaim SummaryClaim::fromJSON(const nlohmann::json& value) {
    json::expectObject(value);
    SummaryClaim claim;
    claim.text = json::required<std::string>(value, "text");
    claim.evidence = json::required<std::vector<SummaryCitation>>(value, "evidence");
    claim.owner = json::optional<std::string>(value, "owner");
    claim.deadline = json::optional<std::string>(value, "deadline");
    return claim;
}

void to_json(nlohmann::json& value, const SummaryClaim& claim) {
    value = nlohmann::json::object();
    value["text"] = claim.text;
    nlohmann::json evidence = nlohmann::json::array();
    for (const SummaryCitation& citation : claim.evidence) {
        evidence.push_back(citation);
    }
    value["evidence"] = std::move(evidence);
    // Leaving out the key keeps an absent owner distinct from an empty one after reading back.
    json::setOptional(value, "owner", claim.owner);
    json::setOptional(value, "deadline", claim.deadline);
}

} // namespace mirvak
