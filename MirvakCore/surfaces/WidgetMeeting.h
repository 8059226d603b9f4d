#pragma once

#include "MirvakCore/platform/Date.h"

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One recent meeting as the recorder widget lists it.
struct WidgetMeeting {
    static constexpr std::int64_t maximumTitleCharacters = 160;
    static constexpr std::int64_t maximumProcessingCharacters = 80;
    static constexpr double maximumDurationSeconds = 604800;

    std::string id; // the meeting's identifier, unchanged
    std::string title;
    Date startedAt;
    double durationSeconds = 0;
    // Post-recording work still running ("Transcribing"), absent when none.
    std::optional<std::string> processing;

    // A normalised meeting: the title cut to its first 160 characters, the
    // processing text to its first 80 (user-perceived characters), the
    // duration clamped to 0...604800 with a non-finite value taken as 0.
    static WidgetMeeting make(std::string id, std::string_view title, Date startedAt, double durationSeconds,
                              std::optional<std::string> processing = std::nullopt);

    // The deep link that opens the meeting in the review screen, or none
    // when the identifier is no valid meeting identifier.
    std::optional<std::string> reviewURL() const;

    bool operator==(const WidgetMeeting&) const = default;

    // The snapshot file's meeting object: dates as seconds since 2001,
    // "processing" left out when absent. Reading takes the values as stored
    // (no normalisation); a missing "processing" or null is none, every
    // other key is required.
    nlohmann::json toJSON() const;
    static WidgetMeeting fromJSON(const nlohmann::json& json);
};

} // namespace mirvak
