#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

// One speaker of one source of one meeting as speaker review lists it.
struct MeetingSpeakerProfile {
    std::string id;       // the profile key (SpeakerReview::key)
    std::string sourceID; // the source whose transcript holds the speaker
    // The `speaker` of the speaker's last utterance, "Unknown speaker" when
    // it has none, "Earlier speaker" for one known only from a summary.
    std::string name;
    // The name stands for one person (not for unnamed utterances nor for
    // the group labels "Multiple speakers" and "Overlapping speakers").
    bool isIndividual = false;
    std::int64_t passageCount = 0; // utterances in the latest revision
    bool isHistorical = false;     // known from an earlier speaker summary only

    bool operator==(const MeetingSpeakerProfile&) const = default;
};

} // namespace mirvak
