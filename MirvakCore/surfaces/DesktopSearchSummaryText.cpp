/*
 * Flattens a summary document into plain texts; the sequence of the four claim lists in the loop
 * alone fixes the order of `points`, and empty lists add nothing.
 */
#include "MirvakCore/surfaces/DesktopSearchSummaryText.h"

#include "MirvakCore/llm/SummaryDocument.h"

namespace mirvak {

DesktopSearchSummaryText DesktopSearchSummaryText::make(const SummaryDocument& document) {
    DesktopSearchSummaryText result{document.title, document.overview.text, {}};
    for (const auto* claims : {&document.topics, &document.decisions, &document.actions, &document.questions}) {
        for (const SummaryClaim& claim : *claims) {
            result.points.push_back(claim.text);
        }
    }
    return result;
}

} // namespace mirvak
