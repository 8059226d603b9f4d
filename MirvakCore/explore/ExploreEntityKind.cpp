#include "MirvakCore/explore/ExploreEntityKind.h"

#include "MirvakCore/platform/Json.h"

namespace mirvak {

std::string_view toString(ExploreEntityKind kind) {
    switch (kind) {
    case ExploreEntityKind::person:
        return "person";
    case ExploreEntityKind::organization:
        return "organization";
    case ExploreEntityKind::place:
        return "place";
    case ExploreEntityKind::acronym:
        return "acronym";
    case ExploreEntityKind::term:
        return "term";
    }
    return "term";
}

std::optional<ExploreEntityKind> parseExploreEntityKind(std::string_view raw) {
    for (ExploreEntityKind kind : allExploreEntityKinds) {
        if (toString(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view title(ExploreEntityKind kind) {
    switch (kind) {
    case ExploreEntityKind::person:
        return "Person";
    case ExploreEntityKind::organization:
        return "Organization";
    case ExploreEntityKind::place:
        return "Place";
    case ExploreEntityKind::acronym:
        return "Acronym";
    case ExploreEntityKind::term:
        return "Term";
    }
    return "Term";
}

void to_json(nlohmann::json& json, ExploreEntityKind kind) {
    json = std::string(toString(kind));
}

ExploreEntityKind json::Decoder<ExploreEntityKind>::decode(const nlohmann::json& value) {
    const std::string raw = json::decode<std::string>(value);
    const auto parsed = parseExploreEntityKind(raw);
    if (!parsed) {
        throw json::DecodingError("Unknown entity kind \"" + raw + "\".");
    }
    return *parsed;
}

} // namespace mirvak
