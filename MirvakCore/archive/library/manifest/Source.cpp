/*
 * Converts a source to and from a JSON object of three strings.
 */
#include "MirvakCore/archive/library/manifest/Source.h"

#include "MirvakCore/platform/Json.h"

#include <nlohmann/json.hpp>

namespace mirvak {

void to_json(nlohmann::json& json, const Source& source) {
    json = nlohmann::json::object();
    json["id"] = source.id;
    json["name"] = source.name;
    json["kind"] = source.kind;
}

Source Source::fromJSON(const nlohmann::json& json) {
    json::expectObject(json);
    Source source;
    source.id = json::required<std::string>(json, "id");
    source.name = json::required<std::string>(json, "name");
    // The kind is kept as plain text and not compared with the known kinds, so an unfamiliar one
    // is read and written back unchanged.
    source.kind = json::required<std::string>(json, "kind");
    return source;
}

} // namespace mirvak
