#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/MeetingChapter.h"
#include "MirvakCore/artifacts/MomentMarker.h"
#include "MirvakCore/llm/SummaryDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirvak {

// Everything a meeting's notes document is made of, loaded beforehand by
// the caller, with a problem text for each section that failed to load
// (that section then counts as unavailable).
struct MeetingNotesExportSnapshot {
    explicit MeetingNotesExportSnapshot(Meeting meeting) : meeting(std::move(meeting)) {}

    Meeting meeting;
    std::optional<std::filesystem::path> sourceDirectory; // carried for the caller
    std::vector<MomentMarker> notes;
    std::optional<SummaryDocument> summary;
    std::vector<TranscriptDocument> transcripts; // the latest revision of each track
    std::optional<std::string> notesProblem;
    std::optional<std::string> summaryProblem;
    std::optional<std::string> transcriptsProblem;
    std::vector<MeetingChapter> chapters;
    std::vector<TranscriptDocument> summaryInputs; // what the summary was made from
    std::vector<ActionItem> actionItems;
    std::optional<std::string> actionItemsProblem;

    bool hasNotes() const;
    bool hasSummary() const;
    bool hasTranscripts() const;
    // At least one item that is not dismissed, and no problem.
    bool hasActionItems() const;
    // The summary's transcript ids, as a set, differ from the transcripts'.
    bool summaryUsesEarlierTranscripts() const;
    std::string suggestedFilename() const;
};

} // namespace mirvak
