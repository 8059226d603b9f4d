#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace mirvak {

// One quotable utterance, numbered for one summary request. A language
// model is shown the evidence list and must answer with claims that name
// these ids and copy a short quote from each; every answer is checked
// against the list before it is stored.
struct SummaryEvidence {
    std::string id; // "e" and the position in the list, from 0
    std::string transcriptID;
    std::string sourceID;
    std::string utteranceID;
    double start = 0; // copied unchanged from the utterance
    double end = 0;
    std::string text; // unchanged, not trimmed

    bool operator==(const SummaryEvidence&) const = default;

    // The evidence of transcript revisions of one meeting, one item per
    // utterance: each revision is validated, then all utterances are
    // ordered by start, equal starts by revision id and then utterance id,
    // and numbered from "e0". Revisions of several sources, or several
    // revisions of one source, are interleaved by time; no revisions give
    // no evidence. Throws CatalogError::invalid "Summary inputs contain
    // unrelated or duplicate transcripts" when the revisions belong to more
    // than one meeting or a revision id is given twice; a failing revision
    // passes its own error on. Nothing is returned in part.
    static std::vector<SummaryEvidence> transcripts(const std::vector<TranscriptDocument>& documents);

    // All seven keys are required; `start` and `end` must be numbers.
    static SummaryEvidence fromJSON(const nlohmann::json& json);
};

// The seven keys; sorted as every writer of this codebase sorts them.
void to_json(nlohmann::json& json, const SummaryEvidence& evidence);

} // namespace mirvak
