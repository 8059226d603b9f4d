#pragma once

namespace mirvak {

// Whether there is live transcript to ask about, in the order the checks
// run: nothing records, transcription is off for this recording, no word
// yet, the recording is paused, or words are arriving.
enum class TranscriptAvailability {
    notRecording,
    transcriptionOff,
    waitingForWords,
    paused,
    live,
};

} // namespace mirvak
