#pragma once

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Uuid.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// The previous/next order of the review screen and the meeting shown now.
struct ReviewMeetingSequence {
    // One meeting of the order.
    struct Identity {
        std::string id;
        std::filesystem::path directory;
        Date startedAt;
        bool operator==(const Identity&) const = default;
    };

    Uuid id = Uuid::random();
    std::vector<Identity> meetings;
    std::string currentID;
    bool operator==(const ReviewMeetingSequence&) const = default;
};

} // namespace mirvak
