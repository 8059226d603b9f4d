#pragma once

#include "MirvakCore/archive/library/capture/LiveTranscriptUpdate.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// What the live assistant reads of the recorder, which sits above it: the
// shell hands the session an implementation over the recorder store and
// tells the session of the store's changes. GUI thread only.
class LiveAssistantRecording {
public:
    struct Meeting {
        std::string meetingID;
        std::filesystem::path directory;
    };

    virtual ~LiveAssistantRecording() = default;

    // The meeting being recorded, while one is.
    virtual std::optional<Meeting> activeMeeting() const = 0;
    // The folder the recorder is recording into (changes with every new
    // recording and its end).
    virtual std::optional<std::filesystem::path> activeDirectory() const = 0;
    virtual bool isRecording() const = 0;
    virtual bool isPaused() const = 0;
    // Whether the recording's options transcribe live; nothing while the
    // options are not known.
    virtual std::optional<bool> transcribesLive() const = 0;
    // The live transcript rows, in time order.
    virtual std::vector<LiveTranscriptUpdate> liveTranscript() const = 0;
    // The recorder's line about live transcription ("Live transcription is
    // off" when it does not run).
    virtual std::string liveTranscriptStatus() const = 0;
};

} // namespace mirvak
