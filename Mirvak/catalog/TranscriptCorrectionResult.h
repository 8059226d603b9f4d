#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <optional>
#include <string>

namespace mirvak {

// A saved transcript correction: the new revision exactly as stored, and a
// warning when it was saved but the search catalog could not take it.
struct TranscriptCorrectionResult {
    TranscriptDocument document;
    std::optional<std::string> indexWarning;

    bool operator==(const TranscriptCorrectionResult&) const = default;
};

} // namespace mirvak
