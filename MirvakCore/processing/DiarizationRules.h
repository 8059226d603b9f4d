#pragma once

#include "MirvakCore/archive/library/manifest/Segment.h"
#include "MirvakCore/archive/transcripts/DiarizationEvidence.h"
#include "MirvakCore/archive/transcripts/DiarizationRuntime.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

class Catalog;
class Meeting;

// The rules of speaker diarization that do not depend on where the
// diarizer runs: planning a job for a transcript revision, mapping the
// turns found in a job's concatenated audio back onto meeting time, making
// a speaker-labelled revision, relabelling a lineage with stored evidence,
// and turning frame-wise speaker activity into turns. No state; rule
// failures are CatalogError::invalid.
struct DiarizationRules {
    // One committed segment as it lies in the job's concatenated audio:
    // its start on the meeting timeline and the length of its decoded audio.
    struct Piece {
        double start = 0;
        double duration = 0;
    };

    // SHA-256 (lower-case hex) of the revision's compact sorted JSON
    // followed by that of the segment list: any change to either changes it.
    static std::string inputFingerprint(const TranscriptDocument& document, const std::vector<Segment>& segments);

    // Queues a diarization job of `runtime` for the revision and records its
    // request file (an existing one is left alone); returns the job id, or
    // none when the meeting does not permit transcription, the revision
    // already carries evidence or has no utterances, or its source is not an
    // "audio" source. Errors of the segment lookup, the relocation marker,
    // the catalog and the file system pass through; a failed request file
    // leaves the job queued.
    static std::optional<std::string> enqueue(const TranscriptDocument& document, const Meeting& meeting,
                                              const std::filesystem::path& directory, Catalog& catalog,
                                              const DiarizationRuntime& runtime);

    // Evidence timed on the concatenated audio of `pieces`, moved onto the
    // meeting timeline: a turn spanning pieces yields one turn per piece,
    // clipped to the piece and to the next piece's start, then all sorted.
    // Throws "Invalid diarization audio mapping" for a piece with a
    // non-finite value, no length, or a start more than a microsecond before
    // the previous piece's end, and "Diarization exceeds its audio input"
    // for a turn ending more than 0.02 s after the audio. Evidence
    // validation errors pass through.
    static DiarizationEvidence map(const DiarizationEvidence& evidence, const std::vector<Piece>& pieces);

    // A new speaker-attribution revision `id` of `document` (its child,
    // created now, carrying the evidence) whose unnamed utterances are
    // labelled by the turns overlapping them: "Speaker <n>" with the id
    // "nemotron:<source>:<run token>:<index>" when one speaker holds at
    // least 80 % of the overlap, else "Overlapping speakers" or "Multiple
    // speakers" (no id) when two or more speakers overlap enough. The run
    // token is `runID`, else `id`. Revision and evidence validation errors
    // pass through.
    static TranscriptDocument enrich(const TranscriptDocument& document, const DiarizationEvidence& evidence,
                                     const std::string& id, const std::optional<std::string>& runID = std::nullopt);

    // The oldest ancestor of an unbroken chain of speaker revisions with the
    // same evidence as `document`, or none when there is no such ancestor.
    static std::optional<TranscriptDocument> relabelOrigin(const TranscriptDocument& document,
                                                           const std::map<std::string, TranscriptDocument>& revisions);

    // The latest speaker revision of `sourceID`, relabelled from its plain
    // parent with its own evidence under the rules of today; none when
    // nothing would change or the lineage does not allow it. `revisions` as
    // TranscriptArtifacts::loadAll returns them.
    static std::optional<TranscriptDocument> relabel(const std::vector<TranscriptDocument>& revisions,
                                                     const std::string& sourceID);

    // Turns frame-wise speaker probabilities (100 frames per second) into
    // speaker turns. A probability above 0.5 opens a stretch for its speaker
    // at the current frame; 0.5 or less closes an open one. A turn runs from
    // its opening frame to the closing frame, never past `duration`, and is
    // kept only when it is not empty.
    class FrameThreshold {
    public:
        static constexpr double framesPerSecond = 100;

        // `speakers` is never negative.
        FrameThreshold(std::int64_t speakers, double duration);

        // `probabilities` holds `frameCount` rows of `speakers()` values, row
        // after row; a count of 0 does nothing. Callers pass no negative
        // count and no shorter array.
        void append(const std::vector<float>& probabilities, std::int64_t frameCount);
        void append(const float* probabilities, std::int64_t frameCount);
        // Closes every open stretch at the current frame and returns all
        // turns by start, then the smaller speaker.
        std::vector<SpeakerTurn> finish();

        std::int64_t speakers() const { return speakers_; }
        double duration() const { return duration_; }
        // Frames appended so far.
        std::int64_t frame() const { return frame_; }
        // Turns closed so far, in closing order.
        const std::vector<SpeakerTurn>& turns() const { return turns_; }

    private:
        void close(std::int64_t speaker, std::int64_t at);

        std::int64_t speakers_;
        double duration_;
        std::int64_t frame_ = 0;
        std::vector<std::optional<std::int64_t>> open_;
        std::vector<SpeakerTurn> turns_;
    };

    // Sorts turns by start, ties by the smaller speaker, keeping the order
    // of equal turns.
    static void sortTurns(std::vector<SpeakerTurn>& turns);
};

} // namespace mirvak
