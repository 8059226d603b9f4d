#include "MirvakCore/explore/ExploreEntityKind.h"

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

} // namespace mirvak
