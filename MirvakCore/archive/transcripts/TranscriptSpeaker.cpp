/*
 * Picks the label of a passage, testing the source kind first, so a microphone passage ignores any
 * speaker name it carries.
 */
#include "MirvakCore/archive/transcripts/TranscriptSpeaker.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

std::string TranscriptSpeaker::name(const TranscriptUtterance& utterance, std::string_view sourceKind) {
    if (isMicrophone(sourceKind)) {
        return std::string(you);
    }
    std::string speaker = utterance.speaker ? text::trimmed(*utterance.speaker) : std::string();
    return speaker.empty() ? std::string(others) : speaker;
}

} // namespace mirvak
