/*
 * Selects the next batch of live rows to translate by filtering the candidates, ordering the rest
 * and cutting the list. It records nothing, so a row is offered again until the caller enters its
 * current text in `translated`.
 */
#include "MirvakCore/llm/LiveTranslationPlanner.h"

#include "MirvakCore/llm/LiveTranscriptHistory.h"

#include <algorithm>

namespace mirvak {

std::vector<LiveTranscriptUpdate> LiveTranslationPlanner::next(const std::vector<Candidate>& candidates,
                                                               const std::map<std::string, std::string>& translated,
                                                               Date now, bool flush) {
    std::vector<LiveTranscriptUpdate> kept;
    for (const Candidate& candidate : candidates) {
        if (!candidate.row.isValid()) {
            continue;
        }
        const auto done = translated.find(candidate.row.id);
        if (done != translated.end() && done->second == candidate.row.text) {
            continue;
        }
        // A row unchanged for exactly 8 seconds passes.
        if (!flush && now.secondsSince1970 - candidate.lastChanged.secondsSince1970 < stabilitySeconds) {
            continue;
        }
        kept.push_back(candidate.row);
    }
    // Sorting must precede the cut, so that the batch holds the earliest rows whatever order the
    // candidates came in.
    std::stable_sort(kept.begin(), kept.end(), liveRowPrecedes);
    if (kept.size() > batchSize) {
        kept.resize(batchSize);
    }
    return kept;
}

} // namespace mirvak
