#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/surfaces/DesktopSearchSummaryText.h"

#include <optional>
#include <vector>

namespace mirvak {

// Everything one desktop search record is built from; the caller loads it.
struct DesktopSearchRecordInput {
    Meeting meeting;
    // The recorded length as the caller measured it.
    double durationSeconds = 0;
    std::optional<DesktopSearchSummaryText> summary;
    // Revisions the caller loaded: several per source and revisions of other
    // meetings are allowed.
    std::vector<TranscriptDocument> transcripts;
    // The user's setting: whether transcript text, speakers and
    // transcript-based descriptions may enter the record.
    bool includeTranscript = false;
};

} // namespace mirvak
