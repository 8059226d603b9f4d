#pragma once

#include "MirvakCore/archive/library/manifest/RecordingQuality.h"

#include <cstdint>

namespace mirvak {

// How fast a recording at a given quality fills the disk, for the storage
// outlook the recording views show.
struct RecordingStorageEstimate {
    // Space the outlook always keeps free: 1 GiB.
    static constexpr std::int64_t reserveBytes = 1'073'741'824;
    // Bytes per hour for each bit per second (3600 / 8 × 1.05 for container
    // overhead).
    static constexpr double bytesPerHourPerBitPerSecond = 472.5;
    // Audio bit rate per track assumed when the quality leaves it automatic.
    static constexpr std::int64_t automaticAudioBitrate = 128'000;

    double audioBytesPerHour = 0;
    double videoBytesPerHour = 0;

    RecordingStorageEstimate(const RecordingQuality& quality, bool includesMicrophone);

    // Hours of recording that fit into freeBytes after the reserve, unrounded
    // and never negative.
    double hoursRemaining(std::int64_t freeBytes, bool video) const;
};

} // namespace mirvak
