#pragma once

#include "MirvakCore/archive/transcripts/TranscriptDocument.h"

#include <filesystem>
#include <string_view>

namespace mirvak {

// The note a meeting folder keeps when its speaker events could not be
// applied to a transcript, and its text.
inline constexpr const char* speakerAttributionWarningFile = "processing/speaker-attribution-warning.txt";
inline constexpr const char* speakerAttributionWarning =
    "Speaker metadata was unavailable; transcription was preserved.";

// Names the speakers of a transcript from the meeting's speaker-events
// sidecar (when it holds samples). When the sidecar cannot be read or
// applied, the document stays as it was, the warning text and a line feed
// replace the folder's warning file (a failure to write it is ignored) and
// the result is false. The meeting folder is reached from its library,
// taken as the folder four levels up (where meeting folders lie).
bool applySpeakerAttribution(TranscriptDocument& document, const std::filesystem::path& directory,
                             std::string_view sourceKind);

// Writes the warning file; failures are ignored.
void writeSpeakerAttributionWarning(const std::filesystem::path& directory);

} // namespace mirvak
