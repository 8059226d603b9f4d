/*
 * Maps clip formats and track roles to fixed text and back. The parsers compare against what
 * `toString` returns instead of keeping their own table, so both directions share one spelling.
 */
#include "MirvakCore/artifacts/ClipFormat.h"

namespace mirvak {

std::string_view toString(ClipFormat format) {
    switch (format) {
    case ClipFormat::audio:
        return "audio";
    case ClipFormat::video:
        return "video";
    }
    // Reached only by a value outside the enumerators, as each listed case returns above.
    return "audio";
}

// The match is case-sensitive, so "Audio" gives nothing. A format can be parsed only if
// `allClipFormats` lists it.
std::optional<ClipFormat> parseClipFormat(std::string_view raw) {
    for (ClipFormat format : allClipFormats) {
        if (toString(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view title(ClipFormat format) {
    switch (format) {
    case ClipFormat::audio:
        return "Audio";
    case ClipFormat::video:
        return "Video";
    }
    return "Audio";
}

std::string_view fileExtension(ClipFormat format) {
    switch (format) {
    case ClipFormat::audio:
        return "m4a";
    case ClipFormat::video:
        return "mp4";
    }
    return "m4a";
}

std::string_view toString(ClipTrackRole role) {
    switch (role) {
    case ClipTrackRole::video:
        return "video";
    case ClipTrackRole::applicationAudio:
        return "applicationAudio";
    case ClipTrackRole::microphone:
        return "microphone";
    }
    return "video";
}

std::optional<ClipTrackRole> parseClipTrackRole(std::string_view raw) {
    // A role left out of this list could be written as text but not read back.
    for (ClipTrackRole role : {ClipTrackRole::video, ClipTrackRole::applicationAudio, ClipTrackRole::microphone}) {
        if (toString(role) == raw) {
            return role;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
