#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"
#include "MirvakCore/platform/Uuid.h"

#include <string>

namespace mirvak {

// One passage offered for correction: the stored revision it belongs to
// (always the whole revision, never a speaker's excerpt) and the passage.
struct TranscriptCorrectionDraft {
    Uuid id;
    TranscriptDocument document;
    TranscriptUtterance utterance;
    // The name the meeting gives the revision's source ("Application
    // audio"); empty when the meeting lists no such source.
    std::string sourceName;
};

} // namespace mirvak
