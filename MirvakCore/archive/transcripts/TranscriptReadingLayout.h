#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace mirvak {

// How the transcript panel lays out one revision: which passages open a new
// speaker run (and show the speaker's name) and which show their start
// time, so that a long monologue is not cluttered with a time on every
// passage.
struct TranscriptReadingLayout {
    struct Passage {
        std::int64_t index = 0; // position of the utterance in the document
        bool startsRun = false;
        bool showsTimestamp = false;

        bool operator==(const Passage&) const = default;
    };

    static constexpr double defaultTimestampInterval = 60; // seconds

    std::string revisionID;
    std::unordered_map<std::string, Passage> passages; // by utterance id

    // A passage that starts a run always shows its time; within a run a time
    // is shown again once `timestampInterval` seconds have passed since the
    // last one shown. When two utterances share an id the first one's entry
    // is kept.
    TranscriptReadingLayout(const TranscriptDocument& document, double timestampInterval);

    std::optional<Passage> passage(const std::string& utteranceID) const;

    bool operator==(const TranscriptReadingLayout&) const = default;

    // "id:" + the trimmed speaker id when there is one, else "name:" + the
    // trimmed speaker name, else no key. Passages with equal keys (no key
    // included) belong to the same speaker.
    static std::optional<std::string> speakerKey(const TranscriptUtterance& utterance);
};

} // namespace mirvak
