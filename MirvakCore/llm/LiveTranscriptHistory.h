#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <cstddef>
#include <vector>

namespace mirvak {

// The provisional live transcript of one recording: valid rows only, in
// time order (start, then id), each id once, at most `maxRows` of them.
// A row that arrives again (same id) replaces the earlier one wherever its
// new times put it: live recognition revises its latest rows.
struct LiveTranscriptHistory {
    static constexpr std::size_t maxRows = 300;

    std::vector<LiveTranscriptUpdate> rows;

    // Ignores an invalid update (`LiveTranscriptUpdate::isValid`). Otherwise
    // removes rows with its id, adds it, restores the order (stable, so
    // rows equal in start and id keep theirs) and drops the earliest rows
    // beyond `maxRows`; an update older than all kept rows is thus added
    // and dropped again at once.
    void append(const LiveTranscriptUpdate& update);

    bool operator==(const LiveTranscriptHistory&) const = default;
};

// The row order the live transcript and the windows built from it share:
// ascending start, equal starts by ascending id (byte order).
bool liveRowPrecedes(const LiveTranscriptUpdate& a, const LiveTranscriptUpdate& b);

} // namespace mirvak
