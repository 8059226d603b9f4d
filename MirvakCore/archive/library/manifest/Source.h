#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// One recorded input of a meeting. Segments and track health refer to a
// source by `id`; classification by media kind reads `kind` ("video",
// "audio" for the application's audio, or "microphone").
struct Source {
    std::string id;
    std::string name;
    std::string kind;

    static Source fromJSON(const nlohmann::json& json);


    bool operator==(const Source&) const = default;
};

// JSON form: the three keys, all required strings.
void to_json(nlohmann::json& json, const Source& source);

} // namespace mirvak
