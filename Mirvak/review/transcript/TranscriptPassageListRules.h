#pragma once

#include "Mirvak/review/transcript/TranscriptCorrectionDraft.h"
#include "Mirvak/review/transcript/TranscriptFindSelection.h"
#include "Mirvak/review/transcript/TranscriptFollowScrollRequest.h"
#include "Mirvak/review/transcript/TranscriptLyricEmphasis.h"
#include "MirvakCore/analytics/SentimentDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptReadingLayout.h"
#include "MirvakCore/platform/Shared.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// Kept out of headers that moc reads: its includes stop moc.
struct PlaybackRequest;

// What the transcript panel hands its passage list: the meeting's revisions,
// the one on screen and the state around it.
struct TranscriptPassageListInputs {
    // Shared with the review, not copied: a long revision is a few megabytes.
    SharedList<TranscriptDocument> transcripts;   // every stored revision
    Shared<TranscriptDocument> displayedDocument; // the shown revision (filtered by speaker)
    std::optional<std::string> selectedTranscriptID;
    std::optional<std::string> speakerFilterID;
    bool isLoading = false;
    bool transcriptionEnabled = true;
    // A transcription of the meeting is queued or running: the processing
    // offer under the list says so, and the list says nothing of a missing
    // transcript.
    bool transcriptionInProgress = false;
    std::optional<std::string> artifactError;
    std::optional<std::string> correctionNotice;
    bool correctionsAllowed = true;
    bool commandsEnabled = true;
    bool playbackAvailable = false;
    std::map<std::string, UtteranceSentiment> sentimentSignals; // by utterance id
    Shared<TranscriptReadingLayout> reading;

    bool operator==(const TranscriptPassageListInputs&) const = default;
};

// The list's decisions, apart from any widget.
struct TranscriptPassageListRules {
    static constexpr const char* captionText =
        "Transcripts may contain errors. Click a passage to find it in the recording.";
    static constexpr const char* unverifiableText = "Some transcript revisions could not be verified. Corrections "
                                                    "are unavailable until the complete history can be read.";
    static constexpr const char* earlierRevisionText =
        "Viewing an earlier revision. Select the latest revision to make corrections.";
    static constexpr const char* userCorrectionPrefix = "User correction · Original model: ";
    static constexpr const char* noSpeechText = "No speech was found in this track.";
    static constexpr const char* notGeneratedText = "No transcript has been generated for this recording yet.";
    static constexpr const char* disabledText = "Transcription was disabled for this meeting.";
    static constexpr const char* noSpeakerPassagesText = "No passages for this speaker in the selected revision.";
    static constexpr double playLeadIn = 3;

    // One entry of the list above or instead of the passages.
    struct Item {
        enum class Kind {
            problem, // artifactError, with a warning symbol
            notice,  // secondary text
            loading, // four placeholder utterances
            caption, // caption-sized secondary text
            passage, // one utterance of the shown revision
        };
        Kind kind = Kind::notice;
        std::string text;
        std::size_t passage = 0; // index into the shown revision's utterances
        bool operator==(const Item&) const = default;
    };

    // Notices, then the loading placeholder, an empty state or the shown
    // revision's notes and passages.
    static std::vector<Item> contents(const TranscriptPassageListInputs& inputs);

    // Whether `shown` is the last revision of its source among `transcripts`.
    static bool isLatestRevision(const std::vector<TranscriptDocument>& transcripts, const TranscriptDocument& shown);
    // The layout entry of a passage when the layout is the shown revision's.
    static std::optional<TranscriptReadingLayout::Passage>
    layoutEntry(const Shared<TranscriptReadingLayout>& reading, const std::string& revisionID,
                const std::string& passageID);
    // The follow model's started count, only while it follows or plays the
    // selected revision.
    static std::optional<std::int64_t> startedPassageCount(bool isFollowing, bool isPlaying,
                                                           const std::string& revisionID,
                                                           const std::optional<std::string>& selectedTranscriptID,
                                                           std::optional<std::int64_t> startedCount);
    static TranscriptLyricEmphasis lyricEmphasis(const std::string& passageID, const std::string& revisionID,
                                                 const std::optional<TranscriptReadingLayout::Passage>& entry,
                                                 std::optional<std::int64_t> startedCount,
                                                 const std::optional<TranscriptFindSelection>& currentSelection,
                                                 bool isFollowing);
    // Playing a passage starts 3 s before it (not before 0), exactly at it
    // under a speaker filter.
    static PlaybackRequest playRequest(const TranscriptUtterance& passage, const TranscriptDocument& shown,
                                       const std::optional<std::string>& speakerFilterID);
    // The correction starts from the stored revision with the shown one's
    // id; none when it is not stored.
    static std::optional<TranscriptCorrectionDraft> correctionDraft(const std::vector<TranscriptDocument>& transcripts,
                                                                    const TranscriptDocument& shown,
                                                                    const TranscriptUtterance& passage);
    // Whether a follow request may move the list.
    static bool followsRequest(const TranscriptFollowScrollRequest& request, bool isFollowing, bool commandsEnabled,
                               const std::optional<std::string>& selectedTranscriptID);
};

} // namespace mirvak
