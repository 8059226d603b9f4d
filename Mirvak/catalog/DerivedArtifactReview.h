#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryDocument.h"

#include <string>
#include <vector>

namespace mirvak {

// What the review screen may offer of a meeting's derived artifacts, and
// why the rest is left out.
struct DerivedArtifactReview {
    // Each after its parent; otherwise in TranscriptArtifacts::creationOrder.
    std::vector<TranscriptDocument> validTranscripts;
    // By creation time, equal times by id.
    std::vector<SummaryDocument> validSummaries;
    // "Transcript revision <folder or id>: <description>", or one
    // "Transcript revisions could not be read: <description>".
    std::vector<std::string> transcriptProblems;
    // "Summary revision <folder>: <description>", or one "Summary revisions
    // could not be read: <description>".
    std::vector<std::string> summaryProblems;

    bool operator==(const DerivedArtifactReview&) const = default;
};

} // namespace mirvak
