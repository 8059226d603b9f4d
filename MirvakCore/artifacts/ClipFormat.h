#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace mirvak {

// What a clip file holds: mixed audio alone (M4A) or video with the mixed
// audio (MPEG-4). The raw value text is what callers store.
enum class ClipFormat {
    audio,
    video,
};

inline constexpr std::array<ClipFormat, 2> allClipFormats{ClipFormat::audio, ClipFormat::video};

// "audio", "video".
std::string_view toString(ClipFormat format);
// Exactly the raw values; nothing for any other text.
std::optional<ClipFormat> parseClipFormat(std::string_view raw);
// "Audio", "Video".
std::string_view title(ClipFormat format);
// "m4a", "mp4".
std::string_view fileExtension(ClipFormat format);

// The part a track of a clip plays.
enum class ClipTrackRole {
    video,
    applicationAudio,
    microphone,
};

// "video", "applicationAudio", "microphone".
std::string_view toString(ClipTrackRole role);
std::optional<ClipTrackRole> parseClipTrackRole(std::string_view raw);

} // namespace mirvak
