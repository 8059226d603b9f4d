/*
 * Decides what the transcript list holds and how its passages behave, from arguments alone and
 * with no state kept between calls. contents() lays out the entries from top to bottom and uses
 * isLatestRevision() to choose a caption. layoutEntry() and startedPassageCount() yield optional
 * values of the kind lyricEmphasis() takes, where a missing one means the passage gets no
 * position. The remaining functions build the play request and the correction draft for a passage
 * and decide whether a scroll request is still to be followed.
 */
#include "Mirvak/review/transcript/TranscriptPassageListRules.h"

#include "Mirvak/catalog/PlaybackRequest.h"

#include <algorithm>

namespace mirvak {

// The order of the pushes is the order on screen. The error and the correction notice come first
// and do not end the list, so they also stand above a placeholder or the passages. The early
// returns below ensure that passage entries exist only when there is a displayed document.
std::vector<TranscriptPassageListRules::Item> TranscriptPassageListRules::contents(
    const TranscriptPassageListInputs& inputs) {
    std::vector<Item> items;
    if (inputs.artifactError) {
        items.push_back({Item::Kind::problem, *inputs.artifactError});
    }
    if (inputs.correctionNotice) {
        items.push_back({Item::Kind::notice, *inputs.correctionNotice});
    }
    if (inputs.transcripts.empty()) {
        if (inputs.isLoading) {
            items.push_back({Item::Kind::loading, ""});
        } else if (!inputs.transcriptionInProgress) {
            items.push_back({Item::Kind::notice, inputs.transcriptionEnabled ? notGeneratedText : disabledText});
        }
        // While one is made, the processing offer under the list says so.
        return items;
    }
    // Transcripts exist but none is displayed: only a speaker filter gets a message of its own
    // here.
    if (!inputs.displayedDocument) {
        if (inputs.speakerFilterID) {
            items.push_back({Item::Kind::notice, noSpeakerPassagesText});
        }
        return items;
    }
    const TranscriptDocument& shown = *inputs.displayedDocument;
    items.push_back({Item::Kind::caption, captionText});
    // At most one of these two captions appears; disallowed corrections take precedence over an
    // earlier revision.
    if (!inputs.correctionsAllowed) {
        items.push_back({Item::Kind::caption, unverifiableText});
    } else if (!isLatestRevision(inputs.transcripts, shown)) {
        items.push_back({Item::Kind::caption, earlierRevisionText});
    }
    if (shown.revisionOrigin == TranscriptDocument::RevisionOrigin::userCorrection) {
        items.push_back({Item::Kind::caption, userCorrectionPrefix + shown.model});
    }
    if (shown.utterances.empty()) {
        items.push_back({Item::Kind::notice, noSpeechText});
    }
    items.reserve(items.size() + shown.utterances.size());
    for (std::size_t i = 0; i < shown.utterances.size(); ++i) {
        // The entry keeps the utterance's offset, not its text, so it is valid only with the
        // document it was built from.
        items.push_back({Item::Kind::passage, "", i});
    }
    return items;
}

// Position in the vector decides, so transcripts must list a source's newest revision last. Other
// sources are ignored: with A1, B1, A2, both B1 and A2 are the latest of their source, and A1 is
// not.
bool TranscriptPassageListRules::isLatestRevision(const std::vector<TranscriptDocument>& transcripts,
                                                  const TranscriptDocument& shown) {
    const auto last = std::find_if(transcripts.rbegin(), transcripts.rend(),
                                   [&](const TranscriptDocument& revision) { return revision.sourceID == shown.sourceID; });
    return last != transcripts.rend() && last->id == shown.id;
}

std::optional<TranscriptReadingLayout::Passage>
TranscriptPassageListRules::layoutEntry(const Shared<TranscriptReadingLayout>& reading,
                                        const std::string& revisionID, const std::string& passageID) {
    // A layout made for another revision is ignored, since its passage positions would not fit
    // this one.
    if (!reading || reading->revisionID != revisionID) {
        return std::nullopt;
    }
    return reading->passage(passageID);
}

std::optional<std::int64_t> TranscriptPassageListRules::startedPassageCount(
    bool isFollowing, bool isPlaying, const std::string& revisionID,
    const std::optional<std::string>& selectedTranscriptID, std::optional<std::int64_t> startedCount) {
    // Following keeps the count alive while paused; with neither following nor playing, no passage
    // is marked.
    if (!isFollowing && !isPlaying) {
        return std::nullopt;
    }
    // An absent selection differs from every id, so it gives no count either.
    if (selectedTranscriptID != revisionID) {
        return std::nullopt;
    }
    return startedCount;
}

// The current check comes before the count, because the current passage has usually started too.
// With 3 started and index 2 current, indexes 0 and 1 are played, 2 is current and 3 is upcoming;
// without a current selection, 2 is played as well.
TranscriptLyricEmphasis TranscriptPassageListRules::lyricEmphasis(
    const std::string& passageID, const std::string& revisionID,
    const std::optional<TranscriptReadingLayout::Passage>& entry, std::optional<std::int64_t> startedCount,
    const std::optional<TranscriptFindSelection>& currentSelection, bool isFollowing) {
    TranscriptLyricEmphasis emphasis;
    // Set before the early return, so following shows even on a passage without a position.
    emphasis.lyrics = isFollowing;
    if (!startedCount || !entry) {
        return emphasis;
    }
    if (currentSelection && currentSelection->revisionID == revisionID && currentSelection->passageID == passageID) {
        emphasis.position = TranscriptLyricEmphasis::Position::current;
    } else if (entry->index < *startedCount) {
        emphasis.position = TranscriptLyricEmphasis::Position::played;
    } else {
        emphasis.position = TranscriptLyricEmphasis::Position::upcoming;
    }
    return emphasis;
}

PlaybackRequest TranscriptPassageListRules::playRequest(const TranscriptUtterance& passage,
                                                        const TranscriptDocument& shown,
                                                        const std::optional<std::string>& speakerFilterID) {
    // Under a speaker filter playback starts exactly at the passage, without the lead-in before
    // it. Otherwise the lead-in is subtracted and clamped, so a passage near the beginning starts
    // at 0 and never at a negative time.
    const double start = speakerFilterID ? passage.start : std::max(0.0, passage.start - playLeadIn);
    return PlaybackRequest::make(shown.meetingID, shown.sourceID, start);
}

// The draft carries the revision found in transcripts under the shown id, not the shown document
// itself; without such an entry there is no draft. Each call gives the draft a new random id.
std::optional<TranscriptCorrectionDraft>
TranscriptPassageListRules::correctionDraft(const std::vector<TranscriptDocument>& transcripts,
                                            const TranscriptDocument& shown, const TranscriptUtterance& passage) {
    const auto stored = std::find_if(transcripts.begin(), transcripts.end(),
                                     [&](const TranscriptDocument& revision) { return revision.id == shown.id; });
    if (stored == transcripts.end()) {
        return std::nullopt;
    }
    return TranscriptCorrectionDraft{Uuid::random(), *stored, passage, {}};
}

// The request names its revision, so one left over from before the selected transcript changed is
// dropped, as is any request when nothing is selected.
bool TranscriptPassageListRules::followsRequest(const TranscriptFollowScrollRequest& request, bool isFollowing,
                                                bool commandsEnabled,
                                                const std::optional<std::string>& selectedTranscriptID) {
    return isFollowing && commandsEnabled && selectedTranscriptID == request.selection.revisionID;
}

} // namespace mirvak
