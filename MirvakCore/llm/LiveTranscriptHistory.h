#pragma once

#include "MirvakCore/archive/library/LiveTranscriptUpdate.h"

#include <vector>

namespace mirvak {

// The live transcript rows of one recording, in arrival order. A row that
// arrives again (same id) replaces the earlier one in place: live
// recognition revises its latest rows.
struct LiveTranscriptHistory {
    std::vector<LiveTranscriptUpdate> rows;

    void append(const LiveTranscriptUpdate& update);

    bool operator==(const LiveTranscriptHistory&) const = default;
};

} // namespace mirvak
