#pragma once

#include <string>
#include <vector>

namespace mirvak {

// What the recorder reads of a weekly digest: its meetings in the digest's
// order and its highlights (a marked moment of one meeting).
struct MeetingDigest {
    struct Row {
        std::string meetingID;
        bool operator==(const Row&) const = default;
    };
    struct Highlight {
        std::string meetingID;
        std::string markerID;
        double offset = 0; // seconds on the meeting's timeline
        bool operator==(const Highlight&) const = default;
    };

    std::vector<Row> meetings;
    std::vector<Highlight> highlights;
    bool operator==(const MeetingDigest&) const = default;
};

} // namespace mirvak
