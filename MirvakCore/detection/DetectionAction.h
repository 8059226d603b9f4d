#pragma once

#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/detection/DetectionPause.h"

#include <string>
#include <variant>

namespace mirvak {

// An instruction of the detector to its owner, handed over in memory (it
// has no stored form). The owner performs actions in queue order and
// reports the outcome with the occurrence's id.
struct DetectionAction {
    // Start a capture for the occurrence.
    struct Start {
        DetectionOccurrence occurrence;
        bool operator==(const Start&) const = default;
    };
    // Stop the capture of the occurrence; the reason is for people.
    struct Stop {
        std::string occurrenceID;
        std::string reason;
        bool operator==(const Stop&) const = default;
    };
    // Pause the capture of the occurrence.
    struct Pause {
        std::string occurrenceID;
        DetectionPause pause;
        bool operator==(const Pause&) const = default;
    };
    // Resume the capture into the same meeting, on the window of the
    // occurrence's current evidence.
    struct Resume {
        DetectionOccurrence occurrence;
        bool operator==(const Resume&) const = default;
    };
    // Automatic control ends; a running capture stays under the user's
    // control.
    struct ReleaseToManual {
        std::string occurrenceID;
        bool operator==(const ReleaseToManual&) const = default;
    };

    std::variant<Start, Stop, Pause, Resume, ReleaseToManual> value;

    static DetectionAction start(DetectionOccurrence occurrence) { return {Start{std::move(occurrence)}}; }
    static DetectionAction stop(std::string occurrenceID, std::string reason) {
        return {Stop{std::move(occurrenceID), std::move(reason)}};
    }
    static DetectionAction pause(std::string occurrenceID, DetectionPause pause) {
        return {Pause{std::move(occurrenceID), pause}};
    }
    static DetectionAction resume(DetectionOccurrence occurrence) { return {Resume{std::move(occurrence)}}; }
    static DetectionAction releaseToManual(std::string occurrenceID) {
        return {ReleaseToManual{std::move(occurrenceID)}};
    }

    // The id of the occurrence the action concerns, whatever its case.
    const std::string& occurrenceID() const;

    // Same case and equal payloads.
    bool operator==(const DetectionAction&) const = default;
};

} // namespace mirvak
