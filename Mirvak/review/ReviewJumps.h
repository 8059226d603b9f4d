#pragma once

#include "Mirvak/catalog/PlaybackRequest.h"
#include "MirvakCore/analytics/SentimentMeetingSummary.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/artifacts/ActionItem.h"
#include "MirvakCore/artifacts/MeetingChapter.h"
#include "MirvakCore/artifacts/MomentPlayback.h"
#include "MirvakCore/llm/SummaryCitation.h"
#include "MirvakCore/processing/MeetingSpeakerProfile.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What one pick in the review column changes: the request handed to the
// playback model with its start-playing flag, the revision selected in the
// transcript pane, the speaker filter and the citation notice. Fields left
// at their defaults change nothing.
struct ReviewJump {
    enum class SpeakerFilter {
        keep,
        // No speaker; speaker-only playback ends (no plans at all).
        clear,
        // `speakerID` becomes the filter; playback holds an empty plan set
        // until the speaker load installs the speaker's plans.
        select,
    };

    std::optional<PlaybackRequest> request;
    // Set: play from the new position. Clear: keep the player's state.
    bool startsPlaying = false;
    // A loaded revision to select.
    std::optional<std::string> selectTranscriptID;
    SpeakerFilter speakerFilter = SpeakerFilter::keep;
    std::string speakerID;
    // Present: the new citation notice (an inner absent clears it).
    std::optional<std::optional<std::string>> citationNotice;
    // The transcript pane opens (the persisted setting).
    bool showsTranscript = false;

    bool changesNothing() const;
};

// The picks of the review column turned into jumps, as plain functions of
// what the screen knows. Leads are subtracted in seconds and clamped at 0.
struct ReviewJumps {
    static constexpr double actionItemLead = 2;
    static constexpr double citationLead = 3;
    static constexpr const char* applicationAudioSourceID = "application_audio";
    static constexpr const char* missingRevisionNotice =
        "The transcript revision for this citation is unavailable. The current transcript selection is unchanged.";

    // What the jumps read of the screen.
    struct State {
        std::string meetingID;
        // The source played now; empty for remote audio only.
        std::string microphone;
        const std::vector<TranscriptDocument>* transcripts = nullptr;
        std::optional<std::string> selectedSpeakerID;
        const std::vector<MeetingSpeakerProfile>* profiles = nullptr;
        // The revisions cut down to the selected speaker.
        const std::vector<TranscriptDocument>* speakerDocuments = nullptr;
    };

    // A marked moment plays from its start on its own track.
    static ReviewJump moment(const State& state, const MomentPlayback& moment);
    // An action item's passage, 2 s early, on its own source or the
    // current microphone; the player keeps its state.
    static ReviewJump actionItem(const State& state, const ActionItem& item);
    // A chat message plays at its offset; with no microphone, on the
    // meeting's application audio.
    static ReviewJump chatMessage(const State& state, double offset);
    // A speaking-insight moment plays at its offset on the microphone.
    static ReviewJump insight(const State& state, double offset);
    static ReviewJump chapter(const State& state, const MeetingChapter& chapter);
    // A meeting summary's citation: the speaker filter goes, the cited
    // revision is selected when loaded (else the notice says why not), and
    // the passage plays 3 s early, keeping the player's state.
    static ReviewJump summaryCitation(const State& state, const SummaryCitation& citation);
    // A sentiment moment selects its revision when loaded and plays 3 s
    // early, keeping the player's state.
    static ReviewJump sentimentMoment(const State& state, const SentimentMeetingSummary::Moment& moment);
    // Selecting the selected speaker changes nothing; selecting another
    // opens the pane on the newest revision of its source; deselecting
    // ends only the filter.
    static ReviewJump selectSpeaker(const State& state, const std::optional<std::string>& speakerID);
    // A speaker summary's citation keeps the filter only when it lies in
    // the speaker's own passages, and plays from its start.
    static ReviewJump speakerCitation(const State& state, const SummaryCitation& citation);

    // Whether `transcriptID` is one of the loaded revisions.
    static bool isLoaded(const State& state, const std::string& transcriptID);
    // The citation names an utterance of the speaker's revisions, with the
    // same span to the exact second.
    static bool isInSpeakerPassages(const State& state, const SummaryCitation& citation);
};

} // namespace mirvak
