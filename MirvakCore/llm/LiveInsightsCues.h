#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"
#include "MirvakCore/llm/LiveInsightsDraft.h"

#include <mutex>
#include <string>
#include <unordered_map>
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

    // The candidates of each row text already judged, so that the refresh
    // of a live transcript, which reads it whole though only its newest
    // rows changed, judges only what is new. It keeps what the last draft
    // read and nothing older. One draft at a time may use it (a lock
    // guards it against more).
    class Memo {
    public:
        // The accepted (cleaned) sentences of `text`, judged now or before.
        std::vector<std::string> candidates(const std::string& text);
        // Forgets the texts not read since the previous call.
        void keepOnlyRead();
        // Judges, several at once, the valid rows' texts not judged before.
        void judgeNew(const std::vector<LiveTranscriptUpdate>& rows);

    private:
        std::mutex lock_;
        std::unordered_map<std::string, std::vector<std::string>> judged_;
        std::unordered_map<std::string, std::vector<std::string>> read_;
    };
    // As above, judging through `memo`; the same result.
    static LiveInsightsDraft draft(const std::vector<LiveTranscriptUpdate>& rows, Memo& memo);
};

} // namespace mirvak
