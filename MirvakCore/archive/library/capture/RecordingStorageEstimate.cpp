/*
 * Works out bytes per hour once from the normalized quality, then divides usable space by that
 * rate.
 */
#include "MirvakCore/archive/library/capture/RecordingStorageEstimate.h"

#include <algorithm>

namespace mirvak {

RecordingStorageEstimate::RecordingStorageEstimate(const RecordingQuality& quality, bool includesMicrophone) {
    const RecordingQuality q = quality.normalized();
    // A microphone adds a second track: at the automatic rate, 256,000 bits per second × 472.5
    // gives 120,960,000 bytes per hour.
    const double tracks = includesMicrophone ? 2 : 1;
    const double audioBits = tracks * static_cast<double>(q.audioBitrate.value_or(automaticAudioBitrate));
    audioBytesPerHour = audioBits * bytesPerHourPerBitPerSecond;
    videoBytesPerHour = (audioBits + static_cast<double>(q.videoBitrate)) * bytesPerHourPerBitPerSecond;
}

double RecordingStorageEstimate::hoursRemaining(std::int64_t freeBytes, bool video) const {
    // Raising freeBytes to the reserve first yields 0 below it.
    const std::int64_t usable = std::max(freeBytes, reserveBytes) - reserveBytes;
    return static_cast<double>(usable) / (video ? videoBytesPerHour : audioBytesPerHour);
}

} // namespace mirvak
