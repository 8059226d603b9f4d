#pragma once

#include "Mirvak/catalog/DerivedArtifactReview.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryDocument.h"
#include "MirvakCore/platform/Shared.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The derived documents a review screen shows (transcript and summary
// revisions) with what their load reported, and the rules by which one
// artifact load changes them.
struct ReviewDocuments {
    static constexpr const char* readFailurePrefix = "Derived notes could not be read: ";

    // Shared with the screen's panes rather than copied into each.
    SharedList<TranscriptDocument> transcripts;
    std::vector<SummaryDocument> summaries;
    // Every transcript revision could be read (false while a load runs).
    bool transcriptHistoryComplete = false;
    std::optional<std::string> artifactError;
    std::optional<std::string> summaryError;
    std::optional<std::string> citationNotice;
    // The revision in the transcript pane; empty for none.
    std::string selectedTranscriptID;
    // The first load finished (success or failure).
    bool artifactsLoaded = false;

    // A load's result: the lists, the problems one per line, the citation
    // notice cleared, the selection moved to the newest revision of its
    // track when it showed the newest one, else kept when its revision is
    // still there, and otherwise the newest (last) revision or none.
    void apply(DerivedArtifactReview review);
    // A load that failed: no documents, no selection, the read failure
    // with `description`; the history stays incomplete.
    void fail(const std::string& description);

    // The summaries about the whole meeting (no speaker profile), in order.
    std::vector<SummaryDocument> meetingWideSummaries() const;

    // Lines joined with a line feed; none for no lines.
    static std::optional<std::string> joined(const std::vector<std::string>& lines);
};

} // namespace mirvak
