#pragma once

#include "Mirvak/recorder/ReviewMeetingSequence.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/llm/SummaryDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The review screen's decisions as plain functions on its state, so that
// they are checked without a display.
struct ReviewViewRules {
    // Finalized or incomplete: a meeting that may be clipped and noted.
    static bool isFinished(SessionState state);
    // Not loading, no playback error and the current item ready to play.
    static bool playbackReady(bool isLoading, bool hasError, bool playerReady);
    // The note command: commands on, playback ready, no draft open and a
    // finished meeting.
    static bool canAddNoteAtPlayhead(bool commandsEnabled, bool playbackReady, bool hasDraft, SessionState state);
    // A finished meeting with at least one segment.
    static bool canExportClip(const Meeting& meeting);

    // What may keep the user on the meeting under review.
    struct LeaveFacts {
        bool commandsEnabled = true;
        bool correctionOpen = false;
        bool showsExport = false;
        bool showsMomentEditor = false;
        bool noteDraftOpen = false;
        bool subtitleExporting = false;
        bool showsNoteRecovery = false;
        // The note composer has unsaved changes, is saving or shows a
        // problem.
        bool composerBusy = false;
    };
    // True only when nothing is being edited or exported and commands are
    // on.
    static bool canLeaveMeeting(const LeaveFacts& facts);

    // The Previous or Next button: enabled when the neighbour exists and
    // the meeting may be left; help names the neighbour or says there is
    // none.
    struct NavigationButton {
        bool enabled = false;
        std::string help;
        bool operator==(const NavigationButton&) const = default;
    };
    static NavigationButton navigationButton(ReviewMeetingDirection direction,
                                             const std::optional<std::string>& neighbourTitle, bool canLeave);

    // The keys of the screen's loads.
    static std::vector<std::string> artifactsKey(const std::string& meetingID, std::int64_t revision);
    static std::vector<std::string> chatKey(const std::string& meetingID, std::int64_t revision);
    static std::vector<std::string> sentimentKey(const std::string& meetingID, std::int64_t revision,
                                                 const std::vector<TranscriptDocument>& transcripts);
    static std::vector<std::string> speakerKey(const std::string& meetingID, std::int64_t revision,
                                               const std::optional<std::string>& selectedSpeakerID,
                                               const std::vector<TranscriptDocument>& transcripts,
                                               const std::vector<SummaryDocument>& summaries);

    // The microphone of a speaker's source: the source's id when it is a
    // microphone of the meeting, otherwise none.
    static std::optional<std::string> speakerMicrophone(const Meeting& meeting, const std::string& sourceID);
    // The microphone sources of the meeting, in its order (the picker's
    // choices after "Remote audio only").
    static std::vector<Source> microphoneSources(const Meeting& meeting);
};

} // namespace mirvak
