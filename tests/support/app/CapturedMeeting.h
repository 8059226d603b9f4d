#pragma once

#include "MirvakCore/archive/library/manifest/RecordingOptions.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mirvak::test {

// Records a short meeting of a test window's picture and sound with the
// application's own capture worker (`Mirvak --capture-worker`) into a new
// meeting folder of the library at `libraryRoot`, stops it and returns the
// folder once the worker has exited. `whileRecording` runs with the folder
// once media is being written and before the stop.
std::filesystem::path recordMeeting(const std::filesystem::path& libraryRoot,
                                    const std::function<void(const std::filesystem::path&)>& whileRecording = {});

// What the test window plays and how long the meeting lasts at least.
struct MeetingSound {
    // A sound file played over and over; a 440 Hz tone when absent.
    std::optional<std::string> soundFile;
    // The stop waits until every source has media written this far
    // (seconds of meeting time).
    double leastSeconds = 0;
    // A sound file played over and over into a test microphone of its own,
    // which the meeting then records as its primary microphone.
    std::optional<std::string> microphoneSoundFile = std::nullopt;
    // The meeting's title.
    std::string title = "Captured meeting";
    // What the recording was asked to capture (transcription off, say);
    // the worker's own choice when absent.
    std::optional<RecordingOptions> options = std::nullopt;
    // The window shows this one colour (0xRRGGBB), drawn once, and another
    // window covers it when the recording starts; a moving test picture
    // when absent.
    std::optional<std::uint32_t> coveredStillColour = std::nullopt;
};

// The same, with the window's sound and the length chosen.
std::filesystem::path recordMeeting(const std::filesystem::path& libraryRoot, const MeetingSound& sound,
                                    const std::function<void(const std::filesystem::path&)>& whileRecording = {});

} // namespace mirvak::test
