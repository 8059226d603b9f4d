#pragma once

#include "MirvakCore/archive/transcripts/TranscriptUtterance.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// A whisper-style transcription result (the JSON the speech helper and the
// whisper command-line tool write) read for one stretch of recorded audio
// and placed on the meeting's timeline.
//
// The document: {"result": {"language": text}, "transcription": [{"offsets":
// {"from": ms, "to": ms}, "text": text}, ...]}, every key required, other
// keys ignored; offsets are milliseconds from the start of the audio.
struct WhisperOutput {
    std::string language;
    std::vector<TranscriptUtterance> utterances;

    // Reads `data` for the audio of `segmentID` that starts at `start` and
    // lasts `duration` seconds of meeting time. Utterance ids are the
    // segment id, "-" and the span's index; blank spans are skipped. Spans
    // may lie up to `reach` seconds past the audio, in the audio that
    // follows it without a gap (the on-device recogniser finishes there what
    // was said across the cut); a span ending later is cut there. Throws
    // `CatalogError` (invalid) with "Invalid transcription segment", "Invalid Whisper
    // output" or "Whisper returned timestamps outside the committed
    // segment", or a `json::DecodingError`; nothing is returned in part.
    static WhisperOutput parse(std::string_view data, std::string_view segmentID, double start, double duration,
                               double reach = 0);

    static constexpr std::size_t maximumBytes = 32'000'000;
    static constexpr std::size_t maximumSpans = 100'000;
    static constexpr std::size_t maximumTextBytes = 1'048'576;
};

} // namespace mirvak
