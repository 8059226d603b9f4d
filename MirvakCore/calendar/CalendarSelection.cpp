/*
 * Stores a calendar choice as a JSON object with the keys "id" and "title" and reads it back from
 * the same shape, where a value without either key is refused.
 */
#include "MirvakCore/calendar/CalendarSelection.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

CalendarSelection CalendarSelection::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    CalendarSelection selection;
    selection.id = json::required<std::string>(json, "id");
    selection.title = json::required<std::string>(json, "title");
    return selection;
}

void to_json(nlohmann::json& json, const CalendarSelection& selection) {
    json = nlohmann::json::object();
    json["id"] = selection.id;
    json["title"] = selection.title;
}

} // namespace mirvak
