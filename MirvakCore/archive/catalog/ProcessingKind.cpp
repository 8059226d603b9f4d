/*
 * Maps kinds of work to their stored text and back, both directions sharing the switch's strings.
 */
#include "MirvakCore/archive/catalog/ProcessingKind.h"

namespace mirvak {

std::string_view toString(ProcessingKind kind) {
    switch (kind) {
    case ProcessingKind::transcription:
        return "transcription";
    case ProcessingKind::summary:
        return "summary";
    case ProcessingKind::diarization:
        return "diarization";
    case ProcessingKind::sentiment:
        return "sentiment";
    }
    return {};
}

// The match is exact and case-sensitive: "Summary" gives no value. A kind left out of this list
// could be written but not read again.
std::optional<ProcessingKind> parseProcessingKind(std::string_view text) {
    for (ProcessingKind kind : {ProcessingKind::transcription, ProcessingKind::summary, ProcessingKind::diarization,
                                ProcessingKind::sentiment}) {
        if (toString(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
