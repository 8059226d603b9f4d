#pragma once

#include "MirvakCore/platform/Uuid.h"

#include <string>

namespace mirvak {

// Asks the review screen to open a meeting's player on one source at a
// position (seconds from the start of the recording). Each request has an
// id of its own, so asking twice for the same place is two requests.
struct PlaybackRequest {
    Uuid id;
    std::string meetingID;
    std::string sourceID;
    double start = 0;

    static PlaybackRequest make(std::string meetingID, std::string sourceID, double start) {
        return {Uuid::random(), std::move(meetingID), std::move(sourceID), start};
    }

    bool operator==(const PlaybackRequest&) const = default;
};

} // namespace mirvak
