#pragma once

#include "MirvakCore/archive/transcripts/SpeakerSample.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace mirvak {

// Names the speakers of a transcript of the meeting application's audio
// from the speaker samples the browser reported during the recording.
// Conservative: an interval of one remote participant is shrunk at both
// ends by the samples' uncertainty, an utterance must lie wholly inside
// one, and utterances that already carry a speaker are never changed.
struct SpeakerAttributor {
    // The version of these rules, written into attributed revisions.
    static constexpr std::int64_t attributionVersion = 1;

    // For an "audio" source and at least one sample: validates the
    // revision, fingerprints the samples (SpeakerArtifacts::fingerprint,
    // which validates them and their limits), checks their sequence
    // ("Speaker evidence belongs to another meeting", "Speaker clock moved
    // backwards", "Speaker epoch was reused", "Duplicate or reordered
    // speaker observation"), builds the intervals of runs of consecutive
    // samples (same epoch, sequence + 1, at most 1 s apart) showing the
    // same single remote participant, from the first time + uncertainty to
    // the last time − uncertainty, and gives every unnamed utterance lying
    // inside one interval that participant's name and id; then records the
    // fingerprint and the rules' version in the revision. Any other source
    // kind, or no samples, changes nothing. On a thrown error the revision
    // is unchanged.
    static void apply(TranscriptDocument& revision, const std::vector<SpeakerSample>& samples,
                      std::string_view sourceKind);
};

} // namespace mirvak
