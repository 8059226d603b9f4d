#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/Uuid.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak {

// Which neighbour of the review sequence to go to.
enum class ReviewMeetingDirection { previous, next };

// The previous/next order of the review screen and the meeting shown now.
struct ReviewMeetingSequence {
    // One meeting of the order.
    struct Identity {
        std::string id;
        std::filesystem::path directory; // standardized
        Date startedAt;
        bool operator==(const Identity&) const = default;

        // The identity of a row: its id, standardized folder and start.
        static Identity of(const ArchiveEntry& entry);
        // The row still denotes this meeting: same id, same standardized
        // folder, both starts finite and in the same whole second in UTC.
        bool matches(const ArchiveEntry& row) const;
    };

    Uuid id = Uuid::random();
    std::vector<Identity> meetings;
    std::string currentID;
    bool operator==(const ReviewMeetingSequence&) const = default;
};

} // namespace mirvak
