#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A calendar the user can choose: its identifier at its provider and its
// display name.
struct CalendarSelection {
    std::string id;
    std::string title;

    // Both keys required.
    static CalendarSelection fromJSON(const nlohmann::json& json);

    bool operator==(const CalendarSelection&) const = default;
};

void to_json(nlohmann::json& json, const CalendarSelection& selection);

} // namespace mirvak
