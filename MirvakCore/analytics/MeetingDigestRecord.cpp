/*
 * Moves the given parts into a record and settles whether a summary counts as present.
 */
#include "MirvakCore/analytics/MeetingDigestRecord.h"

#include <utility>

namespace mirvak {

// The test reads the member summary because the parameter has already been moved from; this relies
// on summary being declared before hasSummary. An empty summary text still counts as present.
MeetingDigestRecord::MeetingDigestRecord(Meeting meeting, std::optional<std::filesystem::path> directory,
                                         std::optional<std::string> summary, std::optional<bool> hasSummary,
                                         std::vector<MomentMarker> moments,
                                         std::optional<std::set<std::string>> transcribedSourceIDs,
                                         std::optional<std::int64_t> transcriptWordCount,
                                         std::vector<std::string> problems)
    : meeting(std::move(meeting)), directory(std::move(directory)), summary(std::move(summary)),
      hasSummary(hasSummary ? hasSummary : (this->summary ? std::optional<bool>(true) : std::nullopt)),
      moments(std::move(moments)), transcribedSourceIDs(std::move(transcribedSourceIDs)),
      transcriptWordCount(transcriptWordCount), problems(std::move(problems)) {}

} // namespace mirvak
