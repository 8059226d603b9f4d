#pragma once

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A window frame in screen points, as the observing source reports it.
struct WindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Strict: the four numbers are required.
    static WindowBounds fromJSON(const nlohmann::json& json);

    bool operator==(const WindowBounds&) const = default;
};

void to_json(nlohmann::json& json, const WindowBounds& bounds);

} // namespace mirvak
