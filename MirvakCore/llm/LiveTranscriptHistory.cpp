#include "MirvakCore/llm/LiveTranscriptHistory.h"

#include <algorithm>

namespace mirvak {

bool liveRowPrecedes(const LiveTranscriptUpdate& a, const LiveTranscriptUpdate& b) {
    if (a.start != b.start) {
        return a.start < b.start;
    }
    return a.id < b.id;
}

void LiveTranscriptHistory::append(const LiveTranscriptUpdate& update) {
    if (!update.isValid()) {
        return;
    }
    std::erase_if(rows, [&](const LiveTranscriptUpdate& row) { return row.id == update.id; });
    // The rows are already in order, so the new one goes in at its place;
    // upper_bound keeps it after rows that compare equal.
    rows.insert(std::upper_bound(rows.begin(), rows.end(), update, liveRowPrecedes), update);
    if (rows.size() > maxRows) {
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rows.size() - maxRows));
    }
}

} // namespace mirvak
