/*
 * Converts a window frame to and from a JSON object of four numbers.
 */
#include "MirvakCore/archive/library/manifest/WindowBounds.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

WindowBounds WindowBounds::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    // The values fill the struct by position, so their order must follow the field declarations;
    // swapping two would still compile, since all are doubles.
    return WindowBounds{json::required<double>(json, "x"), json::required<double>(json, "y"),
                        json::required<double>(json, "width"), json::required<double>(json, "height")};
}

void to_json(nlohmann::json& json, const WindowBounds& bounds) {
    json = nlohmann::json::object();
    json["x"] = bounds.x;
    json["y"] = bounds.y;
    json["width"] = bounds.width;
    json["height"] = bounds.height;
}

} // namespace mirvak
