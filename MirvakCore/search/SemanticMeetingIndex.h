#pragma once

#include "MirvakCore/search/SemanticLanguage.h"
#include "MirvakCore/search/SemanticPassage.h"

#include <string>
#include <vector>

namespace mirvak {

// One embedded passage.
struct SemanticChunk {
    SemanticPassage passage;
    SemanticLanguage language = SemanticLanguage::english; // the language it was embedded in
    std::vector<float> vector;                             // as the embedder returned it

    bool operator==(const SemanticChunk&) const = default;
};

// The stored semantic index of one meeting, with the two keys that tell
// whether it is still current: the revision key of the transcripts it was cut
// from and the identity of the model that made its vectors.
struct SemanticMeetingIndex {
    std::string meetingID;
    std::string revision;
    std::string modelIdentity;
    std::vector<SemanticChunk> chunks; // in passage order

    bool operator==(const SemanticMeetingIndex&) const = default;

    // The revision key of a set of transcript revisions: their ids sorted
    // ascending and joined with "," (no ids: the empty text).
    static std::string revisionKey(std::vector<std::string> transcriptIDs);
};

} // namespace mirvak
