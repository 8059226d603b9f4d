#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptPlaybackIndex.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <future>
#include <stop_token>

namespace mirvak {

// Builds the playback index of one transcript revision on a thread of its
// own, so the GUI thread only starts the build and takes the result.
//
// An indexer serves one build: the caller makes one per build and drops it
// once the build has returned, so builds never wait for each other. The
// document goes in by value and the index comes out by value; nothing else
// is shared. Destroying the indexer abandons a build still running.
class TranscriptPlaybackIndexer {
public:
    TranscriptPlaybackIndexer() = default;

    // The index of the document's utterances. The future holds the index
    // builder's error, or CancellationError once `cancellation` is requested
    // (checked before the build, per utterance and per tree node, so a
    // cancelled build stops within one step). Never a partial index.
    std::future<TranscriptPlaybackIndex> index(TranscriptDocument document, std::stop_token cancellation = {});

private:
    SerialExecutor executor_;
};

} // namespace mirvak
