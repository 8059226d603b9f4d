/*
 * Connects the meeting folder on disk with the calculation: the overload taking a folder loads the
 * manifest and transcripts, then hands them to the overload that works on values. The fingerprint
 * is built from revision names alone, without loading the transcripts.
 */
#include "MirvakCore/analytics/MeetingInsightsLoader.h"

#include "MirvakCore/analytics/MeetingInsightsCalculator.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"

#include <algorithm>

namespace mirvak {

std::string MeetingInsightsLoader::revisionFingerprint(const std::filesystem::path& folder) {
    std::vector<std::string> names = TranscriptArtifacts::revisionIDs(folder);
    // Sorting makes the fingerprint independent of the order in which the names are listed.
    std::sort(names.begin(), names.end());
    std::string fingerprint;
    for (std::size_t i = 0; i < names.size(); ++i) {
        fingerprint += (i > 0 ? "," : "") + names[i];
    }
    return fingerprint;
}

std::optional<MeetingInsights> MeetingInsightsLoader::insights(const std::filesystem::path& folder,
                                                               const std::optional<Meeting>& meeting) {
    // The manifest is read from disk only when the caller brings none.
    const Meeting manifest = meeting ? *meeting : Archive::read(folder);
    return insights(manifest, TranscriptArtifacts::loadAll(folder));
}

std::optional<MeetingInsights> MeetingInsightsLoader::insights(const Meeting& meeting,
                                                               const std::vector<TranscriptDocument>& transcripts) {
    const MeetingInsightsInput input = MeetingInsightsInput::of(meeting, transcripts);
    // Tested here because the calculator would return a value full of zeros, not none, for an
    // input without tracks.
    if (input.tracks.empty()) {
        return std::nullopt;
    }
    return MeetingInsightsCalculator::calculate(input);
}

} // namespace mirvak
