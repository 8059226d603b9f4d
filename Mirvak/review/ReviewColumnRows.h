#pragma once

#include "Mirvak/recorder/MomentReviewRequest.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The rows of the review column, top to bottom.
enum class ReviewColumnRow {
    header,
    playerCard,
    playbackProblem,
    positionProblem,
    noteEditor,
    chapters,
    moments,
    actionItems,
    chat,
    speakers,
    summaryProblem,
    citationNotice,
    processingOffer,
    summaries,
    sentiment,
    insights,
    recordingNotes,
};

std::string_view toString(ReviewColumnRow row);

// Which rows of the review column are present, and the values the column
// derives for its sections, as plain functions of the screen's state. The
// screen creates each row once and only shows or hides it by `visible`.
struct ReviewColumnRows {
    static constexpr std::size_t rowCount = 17;

    // The meeting's note composer as the column sees it.
    struct Composer {
        bool hasUnsavedChanges = false;
        bool isSaving = false;
        bool hasProblem = false;
        // The marked moment the composer keeps, once it has one.
        std::optional<std::string> markerID;
        bool operator==(const Composer&) const = default;
    };

    struct Inputs {
        bool playbackError = false;
        // A position store is present and reports a problem.
        bool positionProblem = false;
        // Absent when the host hands no composer.
        std::optional<Composer> composer;
        bool showsNoteRecovery = false;
        bool hasTranscripts = false;
        bool chatHasMessages = false;
        bool chatHasProblem = false;
        bool summaryError = false;
        bool citationNotice = false;
        bool hasMeetingWideSummaries = false;
        bool sentimentHasSummary = false;
        bool sentimentHasProblems = false;
        std::size_t warningCount = 0;
        bool operator==(const Inputs&) const = default;
    };

    // The present rows in column order.
    static std::vector<ReviewColumnRow> visible(const Inputs& inputs);

    // The composer keeps its note off the disk: unsaved, saving or failed.
    static bool composerBusy(const Composer& composer);
    // The note editor is on screen: a composer that is in recovery or busy.
    static bool showsNoteEditor(const std::optional<Composer>& composer, bool showsNoteRecovery);
    // "Done Editing Note" only once the note is safely stored.
    static bool canFinishNoteEditing(const Composer& composer);
    // The moment the note editor shows is left out of the moments list
    // while the editor is in recovery.
    static std::optional<std::string> excludedMomentID(const std::optional<Composer>& composer,
                                                       bool showsNoteRecovery);
    // "<revision>:<transcript ids joined by ','>", the action items' reload
    // key: "7:t1,t2", and "7:" without transcripts.
    static std::string actionItemsRevision(std::int64_t artifactRevision,
                                           const std::vector<TranscriptDocument>& transcripts);
    // The speaker section's plan for the track played: none without
    // installed plans, else the microphone's plan or an empty one.
    static std::optional<SpeakerPlaybackPlan> speakerPlan(
        const std::optional<std::map<std::string, SpeakerPlaybackPlan>>& plans, const std::string& microphone);
    // The moment the moments section opens: the screen's own request wins
    // over the host's.
    static std::optional<MomentReviewRequest> momentReviewRequest(const std::optional<MomentReviewRequest>& local,
                                                                  const std::optional<MomentReviewRequest>& host);
};

} // namespace mirvak
