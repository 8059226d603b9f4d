#pragma once

#include "MirvakCore/archive/library/detection/DetectionOccurrence.h"
#include "MirvakCore/archive/library/manifest/MeetingEvidence.h"

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The detection facts stored under `detection` in the manifest of a
// recording that the detector started; its presence marks an automatic
// capture (recordings started by hand carry none).
struct DetectionMetadata {
    static constexpr std::string_view automaticStartMode = "automatic";

    std::string occurrenceID; // the occurrence that started the recording
    MeetingEvidence evidence; // its evidence when the recording started
    std::string startMode;    // how it was started; the system writes "automatic"

    DetectionMetadata() = default;
    // The occurrence's id and evidence, started automatically.
    explicit DetectionMetadata(const DetectionOccurrence& occurrence);
    DetectionMetadata(std::string occurrenceID, MeetingEvidence evidence, std::string startMode);

    // Strict: the three keys are required; the evidence is read strictly.
    static DetectionMetadata fromJSON(const nlohmann::json& json);

    // The manifest compares whole values; metadata compares field by field.
    bool operator==(const DetectionMetadata&) const = default;
};

void to_json(nlohmann::json& json, const DetectionMetadata& metadata);

} // namespace mirvak
