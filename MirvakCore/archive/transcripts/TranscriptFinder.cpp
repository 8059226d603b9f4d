/*
 * Queues each search as a task that owns its inputs and shares ownership of the passages, so they
 * outlive the call.
 */
#include "MirvakCore/archive/transcripts/TranscriptFinder.h"

#include "MirvakCore/archive/transcripts/TranscriptFind.h"

#include <utility>

namespace mirvak {

std::future<TranscriptFindResults> TranscriptFinder::search(
    std::shared_ptr<const std::vector<TranscriptUtterance>> utterances, std::string query, std::string locale,
    std::stop_token cancellation) {
    return executor_.submit([utterances = std::move(utterances), query = std::move(query), locale = std::move(locale),
                             cancellation = std::move(cancellation)](std::stop_token executorStop) {
        // Either token ends the search, the executor's or the caller's.
        const auto checkCancellation = [&] {
            if (executorStop.stop_requested() || cancellation.stop_requested()) {
                throw CancellationError();
            }
        };
        // A null list is searched as an empty one; with an lvalue on both sides of the
        // conditional, the passages are not copied.
        static const std::vector<TranscriptUtterance> none;
        return TranscriptFind::search(utterances ? *utterances : none, query, locale, checkCancellation);
    });
}

void TranscriptFinder::cancelAll() {
    executor_.cancelAll();
}

} // namespace mirvak
