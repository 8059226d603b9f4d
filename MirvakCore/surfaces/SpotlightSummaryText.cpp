/*
 * Flattens a summary document into the title, overview and list of claim texts that a search entry
 * needs.
 */
#include "MirvakCore/surfaces/SpotlightSummaryText.h"

#include "MirvakCore/llm/SummaryDocument.h"

namespace mirvak {

SpotlightSummaryText SpotlightSummaryText::make(const SummaryDocument& document) {
    SpotlightSummaryText result{document.title, document.overview.text, {}};
    // This list fixes the order of `points`; the pointers avoid copying the four claim lists.
    for (const auto* claims : {&document.topics, &document.decisions, &document.actions, &document.questions}) {
        for (const SummaryClaim& claim : *claims) {
            result.points.push_back(claim.text);
        }
    }
    return result;
}

} // namespace mirvak
