#pragma once

#include "MirvakCore/llm/LiveInsightsBoard.h"
#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// The content of a meeting's `live-insights.json`: the board with the
// meeting's identity, when the last refresh finished and what produced it
// ("Action-item cues" for the heuristic path).
struct LiveInsightsDocument {
    std::int64_t schemaVersion = 1;
    std::string meetingID;
    LiveInsightsBoard board;
    std::optional<Date> refreshedAt;
    std::optional<std::string> engine;

    bool operator==(const LiveInsightsDocument&) const = default;

    static constexpr std::size_t maximumItems = 375;
    static constexpr std::size_t maximumTextBytes = 4000;

    // Schema version 1, the meeting, an empty board.
    static LiveInsightsDocument make(std::string meetingID);

    // Throws `CatalogError::invalid` "The live insights file is invalid or
    // belongs to another meeting." unless: schema version 1; a non-empty
    // meeting id equal to `expectedMeetingID`; at most 375 items with
    // distinct, non-empty identifiers, texts of at most 4000 UTF-8 bytes
    // and finite timestamps.
    void validate(const std::string& expectedMeetingID) const;

    // JSON form: every field under its own name, `refreshedAt` and `engine`
    // left out when absent, dates as ISO 8601 in UTC with whole seconds.
    static LiveInsightsDocument fromJSON(const nlohmann::json& value);
    nlohmann::json toJSON() const;
};

} // namespace mirvak

