#include "MirvakCore/llm/LiveTranscriptHistory.h"

#include <algorithm>

namespace mirvak {

void LiveTranscriptHistory::append(const LiveTranscriptUpdate& update) {
    // Revisions concern the newest rows, so the search starts at the end.
    const auto existing = std::find_if(rows.rbegin(), rows.rend(),
                                       [&](const LiveTranscriptUpdate& row) { return row.id == update.id; });
    if (existing != rows.rend()) {
        *existing = update;
        return;
    }
    rows.push_back(update);
}

} // namespace mirvak
