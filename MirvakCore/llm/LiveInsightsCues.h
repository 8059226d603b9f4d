#pragma once

#include "MirvakCore/archive/library/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveInsightsDraft.h"

#include <vector>

namespace mirvak {

// Follow-ups found in the live transcript without any language model, by
// the action-item sentence rules. Pure; any thread.
struct LiveInsightsCues {
    LiveInsightsCues() = delete;

    // Row by row in the given order, skipping invalid rows: each sentence
    // the action-item candidate test accepts becomes a follow-up with the
    // cleaned sentence, owner "Me" unless the row is the meeting
    // application's audio, and the row's start as its one citation.
    // Questions and inconsistencies stay empty; repeats are left for the
    // board's merge to fold.
    static LiveInsightsDraft draft(const std::vector<LiveTranscriptUpdate>& rows);
};

} // namespace mirvak
