#pragma once

#include "MirvakCore/archive/library/Meeting.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace mirvak {

// One meeting as the archive lists it: its folder, its manifest as read,
// and figures derived from the manifest alone. A row is never edited; a
// changed manifest makes a new row. Its identity is the meeting's id.
struct ArchiveEntry {
    std::filesystem::path directory;
    Meeting meeting;
    // The latest segment end in seconds from the meeting's start (pauses
    // included), not a sum of durations.
    double durationSeconds = 0;
    // Bytes of all committed segments, saturating at the largest value.
    std::int64_t totalMediaBytes = 0;
    bool hasSavedVideo = false;
    bool hasSavedAudio = false;

    // Computes the figures from the manifest; reads nothing from disk and
    // never fails. Segments with unusable times still count their bytes.
    ArchiveEntry(std::filesystem::path directory, Meeting meeting);

    const std::string& id() const { return meeting.id(); }
};

} // namespace mirvak
