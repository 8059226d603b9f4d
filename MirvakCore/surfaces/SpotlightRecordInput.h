#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/surfaces/SpotlightSummaryText.h"

#include <optional>
#include <vector>

namespace mirvak {

// Everything one Spotlight record is built from; the caller loads it.
struct SpotlightRecordInput {
    Meeting meeting;
    // The recorded length as the caller measured it.
    double durationSeconds = 0;
    std::optional<SpotlightSummaryText> summary;
    // Revisions the caller loaded: several per source and revisions of other
    // meetings are allowed.
    std::vector<TranscriptDocument> transcripts;
    // The user's setting: whether transcript text, speakers and
    // transcript-based descriptions may enter the record.
    bool includeTranscript = false;
};

} // namespace mirvak
