#include "Mirvak/review/ReviewDocuments.h"

#include <algorithm>

namespace mirvak {

std::optional<std::string> ReviewDocuments::joined(const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

void ReviewDocuments::apply(const DerivedArtifactReview& review) {
    transcripts = review.validTranscripts;
    summaries = review.validSummaries;
    transcriptHistoryComplete = review.transcriptProblems.empty();
    artifactError = joined(review.transcriptProblems);
    summaryError = joined(review.summaryProblems);
    citationNotice.reset();
    const bool kept = std::any_of(transcripts.begin(), transcripts.end(), [this](const TranscriptDocument& document) {
        return document.id == selectedTranscriptID;
    });
    if (!kept) {
        selectedTranscriptID = transcripts.empty() ? std::string() : transcripts.back().id;
    }
    artifactsLoaded = true;
}

void ReviewDocuments::fail(const std::string& description) {
    transcripts.clear();
    summaries.clear();
    selectedTranscriptID.clear();
    artifactError = readFailurePrefix + description;
    summaryError.reset();
    citationNotice.reset();
    artifactsLoaded = true;
}

std::vector<SummaryDocument> ReviewDocuments::meetingWideSummaries() const {
    std::vector<SummaryDocument> wide;
    std::copy_if(summaries.begin(), summaries.end(), std::back_inserter(wide),
                 [](const SummaryDocument& summary) { return !summary.speakerProfileID.has_value(); });
    return wide;
}

} // namespace mirvak
