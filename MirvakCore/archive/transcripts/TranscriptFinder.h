#pragma once

#include "MirvakCore/archive/transcripts/TranscriptFindResults.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// Runs find-in-transcript searches one at a time on its own thread, away
// from the caller. A search checks for cancellation before each passage, so
// a newer query can abandon an older one: through the caller's stop token
// or through cancelAll().
class TranscriptFinder {
public:
    TranscriptFinder() = default;

    // The matching passages (TranscriptFind::search). The future holds
    // CancellationError when the search was abandoned.
    std::future<TranscriptFindResults> search(std::shared_ptr<const std::vector<TranscriptUtterance>> utterances,
                                              std::string query, std::string locale,
                                              std::stop_token cancellation = {});

    // Abandons the running search and every waiting one.
    void cancelAll();

private:
    SerialExecutor executor_;
};

} // namespace mirvak
