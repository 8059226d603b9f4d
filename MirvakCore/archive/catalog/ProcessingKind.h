#pragma once

#include <optional>
#include <string_view>

namespace mirvak {

// The kinds of post-recording work the job queue runs, stored as text.
enum class ProcessingKind {
    transcription,
    summary,
    diarization,
    sentiment,
};

std::string_view toString(ProcessingKind kind);
// The kind whose stored text this is; no value for any other text.
std::optional<ProcessingKind> parseProcessingKind(std::string_view text);

} // namespace mirvak
