#pragma once

#include "MirvakCore/llm/SummaryEvidence.h"

#include <cstdint>
#include <vector>

namespace mirvak {

// Cuts a meeting's evidence into batches whose prompt
// (`SummaryPrompt::text`) stays within a byte budget, so that no single
// inference is asked to take more than its engine allows. Stateless.
class SummaryBatcher {
public:
    SummaryBatcher() = delete;

    static constexpr std::int64_t promptByteBudget = 5'000;        // local engines
    static constexpr std::int64_t cloudPromptByteBudget = 180'000; // also the largest accepted

    // Non-empty batches in input order, each rendering to at most
    // `byteBudget` UTF-8 bytes. An item too long for a prompt of its own is
    // split at Unicode scalar boundaries into pieces "<id>-part-<k>" (with
    // "-split" appended while that id is taken by an input item), each cut
    // just after a white space in the second half of what fits, when there
    // is one. Throws CatalogError::invalid "Invalid summary batch inputs or
    // budget" (no evidence, a budget outside 1 ... 180000, a repeated id,
    // an empty text) or "Summary source metadata exceeds the inference
    // budget" (not one scalar fits beside an item's other fields); an
    // encoding error of the prompt passes on.
    static std::vector<std::vector<SummaryEvidence>> partition(const std::vector<SummaryEvidence>& evidence,
                                                               std::int64_t byteBudget);
};

} // namespace mirvak
