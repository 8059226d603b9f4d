#pragma once

#include "MirvakCore/analytics/MeetingInsights.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Speaking insights straight from a meeting folder, and a cheap
// fingerprint of its transcripts for caching. Reads files; may run on any
// thread.
class MeetingInsightsLoader {
public:
    MeetingInsightsLoader() = delete;

    // The names of the transcript revisions in the folder's transcripts
    // folder (those not beginning with "."), sorted and joined with ",";
    // empty when the folder has no transcripts folder. It changes whenever
    // a revision is added or removed. Throws when the transcripts folder
    // exists but cannot be listed.
    static std::string revisionFingerprint(const std::filesystem::path& folder);

    // The insights of the meeting in `folder`: `meeting`, or the folder's
    // manifest when none is given, and every transcript revision of the
    // folder. None when no transcript gives a track. Read and decoding
    // failures are thrown unchanged; there are never partial results.
    static std::optional<MeetingInsights> insights(const std::filesystem::path& folder,
                                                   const std::optional<Meeting>& meeting);

    // The same from values already loaded (transcripts in creation order).
    static std::optional<MeetingInsights> insights(const Meeting& meeting,
                                                   const std::vector<TranscriptDocument>& transcripts);
};

} // namespace mirvak
