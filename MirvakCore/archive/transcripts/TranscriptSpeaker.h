#pragma once

#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <string>
#include <string_view>

namespace mirvak {

// Who a transcript passage belongs to where the review's analyses name
// people: a recorded track ("Application audio", "Microphone") is never a
// person. Every passage of a microphone source is the local user's, "You"
// as everywhere else in the application; a passage of any other source is
// its diarized speaker's (the trimmed `speaker`), or "Others" when it has
// none.
struct TranscriptSpeaker {
    static constexpr std::string_view you = "You";
    static constexpr std::string_view others = "Others";

    static bool isMicrophone(std::string_view sourceKind) { return sourceKind == "microphone"; }
    static std::string name(const TranscriptUtterance& utterance, std::string_view sourceKind);
};

} // namespace mirvak
