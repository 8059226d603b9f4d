/*
 * Moves the document and the caller's token into a task on the executor, so the build holds no
 * reference to the caller's arguments.
 */
#include "Mirvak/review/transcript/TranscriptPlaybackIndexer.h"

#include "MirvakCore/platform/Error.h"

#include <utility>

namespace mirvak {

std::future<TranscriptPlaybackIndex> TranscriptPlaybackIndexer::index(TranscriptDocument document,
                                                                      std::stop_token cancellation) {
    return executor_.submit([document = std::move(document),
                             cancellation = std::move(cancellation)](std::stop_token executorStop) {
        const auto checkCancellation = [&] {
            // Either token ends the build; the throw passes out through the index's constructor,
            // so no index is returned.
            if (executorStop.stop_requested() || cancellation.stop_requested()) {
                throw CancellationError();
            }
        };
        return TranscriptPlaybackIndex(document.utterances, checkCancellation);
    });
}

} // namespace mirvak
