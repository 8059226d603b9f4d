#pragma once

#include "MirvakCore/archive/library/manifest/CalendarProvider.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A connected remote calendar account: its identity (a UUID in canonical
// upper-case text, which also names its keyring items and its cache file),
// its service, the name the user gave it and the calendars wanted from it.
struct CalendarAccount {
    std::string id;
    CalendarProvider provider = CalendarProvider::google;
    std::string label;
    std::set<std::string> calendarIDs;

    // All four keys required; "calendarIDs" an array of strings. An id that
    // is not a canonical UUID is refused: the id becomes a file name below
    // the cache folder and a keyring account, so "../x" must never get in.
    static CalendarAccount fromJSON(const nlohmann::json& json);

    // The stored list, or nothing when any element does not decode.
    static std::optional<std::vector<CalendarAccount>> decodeList(std::string_view text);
    // A JSON array of account objects.
    static std::string encodeList(const std::vector<CalendarAccount>& accounts);

    bool operator==(const CalendarAccount&) const = default;
};

void to_json(nlohmann::json& json, const CalendarAccount& account);

} // namespace mirvak
