#include "MirvakCore/archive/transcripts/SpeakerParticipant.h"

#include "MirvakCore/archive/library/TextValidators.h"
#include "MirvakCore/platform/Text.h"

namespace mirvak {

bool SpeakerParticipant::validText(std::string_view text, std::int64_t maximumBytes) {
    return !text::trimmed(text).empty() && text::byteCount(text) <= maximumBytes && !containsControlOrNewline(text);
}

} // namespace mirvak
