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

namespace {

// The newest revision of `sourceID` in a list ordered oldest first.
const TranscriptDocument* latestOf(const std::vector<TranscriptDocument>& transcripts, const std::string& sourceID) {
    const auto last = std::find_if(transcripts.rbegin(), transcripts.rend(),
                                   [&](const TranscriptDocument& revision) { return revision.sourceID == sourceID; });
    return last == transcripts.rend() ? nullptr : &*last;
}

} // namespace

void ReviewDocuments::apply(DerivedArtifactReview review) {
    // A pane showing the newest revision of its track keeps showing the
    // newest one when processing adds another (speakers, a correction);
    // only a revision the user picked among earlier ones stays put.
    std::optional<std::string> followedSource;
    for (const TranscriptDocument& document : transcripts) {
        if (document.id == selectedTranscriptID) {
            const TranscriptDocument* latest = latestOf(transcripts, document.sourceID);
            if (latest != nullptr && latest->id == document.id) {
                followedSource = document.sourceID;
            }
            break;
        }
    }
    transcripts = std::move(review.validTranscripts);
    if (followedSource) {
        if (const TranscriptDocument* latest = latestOf(transcripts, *followedSource)) {
            selectedTranscriptID = latest->id;
        }
    }
    summaries = std::move(review.validSummaries);
    transcriptHistoryComplete = review.transcriptProblems.empty();
    artifactError = joined(review.transcriptProblems);
    summaryError = joined(review.summaryProblems);
    citationNotice.reset();
    const bool kept = std::any_of(transcripts.begin(), transcripts.end(), [this](const TranscriptDocument& document) {
        return document.id == selectedTranscriptID;
    });
    if (!kept) {
        // The newest revision that holds speech: a track where nobody spoke
        // (the meeting's audio of a call the user only spoke into) would
        // open on "No speech was found" beside a track that has words.
        const auto spoken = std::find_if(transcripts.rbegin(), transcripts.rend(), [](const TranscriptDocument& document) {
            return !document.utterances.empty();
        });
        selectedTranscriptID = spoken != transcripts.rend() ? spoken->id
                               : transcripts.empty()        ? std::string()
                                                            : transcripts.back().id;
    }
    artifactsLoaded = true;
}

void ReviewDocuments::fail(const std::string& description) {
    transcripts = {};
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
