/*
 * Answers the review screen's yes/no questions and builds its button texts and load keys from the
 * arguments alone. Nothing here keeps state or changes its input, so the calls need no set order.
 * The finished-state test is shared by the note and clip rules, while the playback and leave
 * answers reach the note rule and the navigation button as plain bools.
 */
#include "Mirvak/review/ReviewViewRules.h"

namespace mirvak {

bool ReviewViewRules::isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

bool ReviewViewRules::playbackReady(bool isLoading, bool hasError, bool playerReady) {
    return !isLoading && !hasError && playerReady;
}

bool ReviewViewRules::canAddNoteAtPlayhead(bool commandsEnabled, bool playbackReady, bool hasDraft,
                                           SessionState state) {
    return commandsEnabled && playbackReady && !hasDraft && isFinished(state);
}

bool ReviewViewRules::canExportClip(const Meeting& meeting) {
    return isFinished(meeting.state) && !meeting.segments.empty();
}

bool ReviewViewRules::canLeaveMeeting(const LeaveFacts& facts) {
    // Each fact blocks leaving by itself, so the order of the tests does not affect the answer. A
    // field added to LeaveFacts has no effect until it is tested here.
    if (!facts.commandsEnabled) {
        return false;
    }
    if (facts.correctionOpen) {
        return false;
    }
    if (facts.showsExport || facts.showsMomentEditor) {
        return false;
    }
    if (facts.noteDraftOpen) {
        return false;
    }
    if (facts.subtitleExporting) {
        return false;
    }
    if (facts.showsNoteRecovery) {
        return false;
    }
    return !facts.composerBusy;
}

ReviewViewRules::NavigationButton ReviewViewRules::navigationButton(ReviewMeetingDirection direction,
                                                                    const std::optional<std::string>& neighbourTitle,
                                                                    bool canLeave) {
    const bool previous = direction == ReviewMeetingDirection::previous;
    // Tested before the title is dereferenced below; without a neighbour, canLeave is ignored. An
    // empty title still counts as a neighbour.
    if (!neighbourTitle) {
        return {false, previous ? "No previous meeting in this list" : "No next meeting in this list"};
    }
    // A blocked button still names its neighbour. The parentheses matter: + binds tighter than ?:,
    // so without them the previous case would lose the title.
    return {canLeave, (previous ? "Previous meeting: " : "Next meeting: ") + *neighbourTitle};
}

std::vector<std::string> ReviewViewRules::artifactsKey(const std::string& meetingID, std::int64_t revision) {
    return {meetingID + ":" + std::to_string(revision)};
}

std::vector<std::string> ReviewViewRules::chatKey(const std::string& meetingID, std::int64_t revision) {
    // The prefix keeps this key apart from the artifacts key: "chat:m1:3" against "m1:3" for
    // meeting m1 at revision 3.
    return {"chat:" + meetingID + ":" + std::to_string(revision)};
}

std::vector<std::string> ReviewViewRules::sentimentKey(const std::string& meetingID, std::int64_t revision,
                                                       const std::vector<TranscriptDocument>& transcripts) {
    // Ids follow in list order, so adding, removing or reordering transcripts changes the key even
    // at the same revision.
    std::vector<std::string> key{meetingID, std::to_string(revision)};
    for (const TranscriptDocument& transcript : transcripts) {
        key.push_back(transcript.id);
    }
    return key;
}

std::vector<std::string> ReviewViewRules::speakerKey(const std::string& meetingID, std::int64_t revision,
                                                     const std::optional<std::string>& selectedSpeakerID,
                                                     const std::vector<TranscriptDocument>& transcripts,
                                                     const std::vector<SummaryDocument>& summaries) {
    // With no speaker selected, meeting m1 at revision 3 with transcript t1 and summary s1 gives
    // {"m1", "3", "all", "t1", "s1"}.
    std::vector<std::string> key{meetingID, std::to_string(revision), selectedSpeakerID.value_or("all")};
    for (const TranscriptDocument& transcript : transcripts) {
        key.push_back(transcript.id);
    }
    for (const SummaryDocument& summary : summaries) {
        key.push_back(summary.id);
    }
    return key;
}

std::optional<std::string> ReviewViewRules::speakerMicrophone(const Meeting& meeting, const std::string& sourceID) {
    for (const Source& source : meeting.sources) {
        // An id match of another kind is passed over, so such a source ends in nullopt.
        if (source.id == sourceID && source.kind == "microphone") {
            return source.id;
        }
    }
    return std::nullopt;
}

std::vector<Source> ReviewViewRules::microphoneSources(const Meeting& meeting) {
    // Holds copies, so the result does not depend on the meeting's lifetime.
    std::vector<Source> microphones;
    for (const Source& source : meeting.sources) {
        if (source.kind == "microphone") {
            microphones.push_back(source);
        }
    }
    return microphones;
}

} // namespace mirvak
