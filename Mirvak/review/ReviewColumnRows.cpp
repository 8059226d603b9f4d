#include "Mirvak/review/ReviewColumnRows.h"

namespace mirvak {

std::string_view toString(ReviewColumnRow row) {
    switch (row) {
    case ReviewColumnRow::header:
        return "header";
    case ReviewColumnRow::playerCard:
        return "playerCard";
    case ReviewColumnRow::playbackProblem:
        return "playbackProblem";
    case ReviewColumnRow::positionProblem:
        return "positionProblem";
    case ReviewColumnRow::noteEditor:
        return "noteEditor";
    case ReviewColumnRow::chapters:
        return "chapters";
    case ReviewColumnRow::moments:
        return "moments";
    case ReviewColumnRow::actionItems:
        return "actionItems";
    case ReviewColumnRow::chat:
        return "chat";
    case ReviewColumnRow::speakers:
        return "speakers";
    case ReviewColumnRow::summaryProblem:
        return "summaryProblem";
    case ReviewColumnRow::citationNotice:
        return "citationNotice";
    case ReviewColumnRow::processingOffer:
        return "processingOffer";
    case ReviewColumnRow::summaries:
        return "summaries";
    case ReviewColumnRow::sentiment:
        return "sentiment";
    case ReviewColumnRow::insights:
        return "insights";
    case ReviewColumnRow::recordingNotes:
        return "recordingNotes";
    }
    return "unknown";
}

std::vector<ReviewColumnRow> ReviewColumnRows::visible(const Inputs& inputs) {
    std::vector<ReviewColumnRow> rows{ReviewColumnRow::header, ReviewColumnRow::playerCard};
    auto add = [&rows](bool present, ReviewColumnRow row) {
        if (present) {
            rows.push_back(row);
        }
    };
    add(inputs.playbackError, ReviewColumnRow::playbackProblem);
    add(inputs.positionProblem, ReviewColumnRow::positionProblem);
    add(showsNoteEditor(inputs.composer, inputs.showsNoteRecovery), ReviewColumnRow::noteEditor);
    add(inputs.hasTranscripts, ReviewColumnRow::chapters);
    add(true, ReviewColumnRow::moments);
    add(true, ReviewColumnRow::actionItems);
    add(inputs.chatHasMessages || inputs.chatHasProblem, ReviewColumnRow::chat);
    add(true, ReviewColumnRow::speakers);
    add(inputs.summaryError, ReviewColumnRow::summaryProblem);
    add(inputs.citationNotice, ReviewColumnRow::citationNotice);
    // A failed summary withholds the offer to make one. The offer to
    // transcribe a meeting without transcripts stands in the transcript
    // pane, where the transcript would be.
    add(inputs.hasTranscripts && !inputs.hasMeetingWideSummaries && !inputs.summaryError,
        ReviewColumnRow::processingOffer);
    add(inputs.hasMeetingWideSummaries, ReviewColumnRow::summaries);
    add(inputs.sentimentHasSummary || inputs.sentimentHasProblems, ReviewColumnRow::sentiment);
    add(inputs.hasTranscripts, ReviewColumnRow::insights);
    add(inputs.warningCount > 0, ReviewColumnRow::recordingNotes);
    return rows;
}

bool ReviewColumnRows::composerBusy(const Composer& composer) {
    return composer.hasUnsavedChanges || composer.isSaving || composer.hasProblem;
}

bool ReviewColumnRows::showsNoteEditor(const std::optional<Composer>& composer, bool showsNoteRecovery) {
    return composer && (showsNoteRecovery || composerBusy(*composer));
}

bool ReviewColumnRows::canFinishNoteEditing(const Composer& composer) {
    return !composerBusy(composer);
}

std::optional<std::string> ReviewColumnRows::excludedMomentID(const std::optional<Composer>& composer,
                                                              bool showsNoteRecovery) {
    if (!composer || !showsNoteRecovery) {
        return std::nullopt;
    }
    return composer->markerID;
}

std::string ReviewColumnRows::actionItemsRevision(std::int64_t artifactRevision,
                                                  const std::vector<TranscriptDocument>& transcripts) {
    std::string text = std::to_string(artifactRevision) + ":";
    for (std::size_t i = 0; i < transcripts.size(); ++i) {
        if (i > 0) {
            text += ",";
        }
        text += transcripts[i].id;
    }
    return text;
}

std::optional<SpeakerPlaybackPlan> ReviewColumnRows::speakerPlan(
    const std::optional<std::map<std::string, SpeakerPlaybackPlan>>& plans, const std::string& microphone) {
    if (!plans) {
        return std::nullopt;
    }
    const auto found = plans->find(microphone);
    return found != plans->end() ? found->second : SpeakerPlaybackPlan{};
}

std::optional<MomentReviewRequest> ReviewColumnRows::momentReviewRequest(
    const std::optional<MomentReviewRequest>& local, const std::optional<MomentReviewRequest>& host) {
    return local ? local : host;
}

} // namespace mirvak
