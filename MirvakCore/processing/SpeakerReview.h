#pragma once

#include "MirvakCore/archive/library/manifest/Source.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/processing/MeetingSpeakerProfile.h"
#include "MirvakCore/processing/SpeakerPlaybackPlan.h"

#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class Meeting;

// Speakers of a meeting for review: profile keys, the latest revision of
// each source, profiles, revisions cut down to one speaker and the check of
// a speaker summary's inputs, and one speaker's playback plan. Pure
// functions on values; callable from any thread.
struct SpeakerReview {
    // What speaker review reads of a summary document: the revisions it was
    // made from, the speaker it is about (speaker summaries only) and the
    // source of the first citation of its overview (empty when none).
    struct SummaryTrace {
        std::vector<std::string> transcriptIDs;
        std::optional<std::string> speakerProfileID;
        std::string overviewSourceID;
    };

    // SHA-256 (lower-case hex) of the meeting id, source id and speaker
    // label ("id:<speakerID>", else "label:<speaker>", else "unknown"), each
    // written as its UTF-8 length, ":" and itself.
    static std::string key(const TranscriptUtterance& utterance, const TranscriptDocument& revision);

    // One revision per meeting and source: a descendant beats its ancestor
    // (parent links, cycles and links across sources end the walk),
    // otherwise the later `createdAt`, equal times the later in the list.
    // Sorted by id.
    static std::vector<TranscriptDocument> latest(const std::vector<TranscriptDocument>& revisions);

    // The speakers of the latest revisions, by name, then id. With the
    // meeting's `sources`, a speaker of a source they list is named as
    // `TranscriptSpeaker` names it ("You" on a microphone, "Others" for
    // unattributed meeting audio), never after the track.
    static std::vector<MeetingSpeakerProfile> profiles(const std::vector<TranscriptDocument>& revisions,
                                                       const std::vector<Source>& sources = {});
    // The same, followed (in summary order) by historical profiles of
    // speaker summaries whose speaker is no longer current.
    static std::vector<MeetingSpeakerProfile> profiles(const std::vector<TranscriptDocument>& revisions,
                                                       const std::vector<SummaryTrace>& summaries,
                                                       const std::vector<Source>& sources = {});

    // The latest revisions cut down to the utterances of one speaker; a
    // revision left without utterances is dropped.
    static std::vector<TranscriptDocument> documents(const std::vector<TranscriptDocument>& revisions,
                                                     const std::string& profileID);

    // Throws CatalogError::invalid "Speaker summary contains passages
    // outside its attributed speaker." unless the key is 64 hexadecimal
    // digits, there is at least one revision, every revision has
    // utterances and every utterance has that key.
    static void validateScope(const std::string& profileID, const std::vector<TranscriptDocument>& documents);

    // When the speaker talks and a recording of that source exists, merged
    // over sources: video sources never count, microphone sources only when
    // they are the chosen `microphoneID`.
    static SpeakerPlaybackPlan playbackPlan(const Meeting& meeting, const std::vector<TranscriptDocument>& documents,
                                            const std::string& profileID,
                                            const std::optional<std::string>& microphoneID);
};

} // namespace mirvak
