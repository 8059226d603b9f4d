#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/search/SemanticPassage.h"

#include <cstdint>
#include <vector>

namespace mirvak {

// Cuts transcript revisions into passages for meaning search: runs of
// consecutive utterances holding between `minimumWords` and `maximumWords`
// words, never joined across a silence longer than `maximumGap`. A pure
// function of its settings and the documents; speakers are ignored.
struct SemanticPassageChunker {
    // The version of the chunking rules; part of the engine's model identity,
    // so changing the rules makes every stored index stale.
    static constexpr std::int64_t version = 1;

    std::int64_t minimumWords;
    std::int64_t maximumWords;
    double maximumGap;

    // A minimum below 1 becomes 1, a maximum below the minimum becomes the
    // minimum; the gap is taken unchanged.
    SemanticPassageChunker(std::int64_t minimumWords, std::int64_t maximumWords, double maximumGap);

    bool operator==(const SemanticPassageChunker&) const = default;

    // The passages of one revision, in time order.
    std::vector<SemanticPassage> passages(const TranscriptDocument& document) const;
    // The passages of the latest revision of each source (see
    // `latestRevisions`), source after source.
    std::vector<SemanticPassage> passagesOfLatest(const std::vector<TranscriptDocument>& documents) const;

    // One document per source id: for a source given more than once, the
    // last one given; sorted by source id ascending.
    static std::vector<TranscriptDocument> latestRevisions(const std::vector<TranscriptDocument>& documents);
};

} // namespace mirvak
