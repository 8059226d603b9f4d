/*
 * Adds up a day's meeting time and maps the three scopes to raw text, to titles and back from raw
 * text. Parsing walks allScopes() and compares with toString, so a new scope must be added to that
 * array as well as to both switches.
 */
#include "MirvakCore/explore/ExploreRhythm.h"

namespace mirvak {

double ExploreRhythm::Day::seconds() const {
    double total = 0;
    for (const Meeting& meeting : meetings) {
        // Overlapping meetings each count in full: two one-hour meetings at the same time give
        // 7200 seconds. A day without meetings gives 0.
        total += meeting.duration;
    }
    return total;
}

const std::array<ExploreRhythm::Scope, 3>& ExploreRhythm::allScopes() {
    static const std::array<Scope, 3> scopes{Scope::week, Scope::month, Scope::year};
    return scopes;
}

std::string_view toString(ExploreRhythm::Scope scope) {
    switch (scope) {
    case ExploreRhythm::Scope::week:
        return "week";
    case ExploreRhythm::Scope::month:
        return "month";
    case ExploreRhythm::Scope::year:
        return "year";
    }
    return "week";
}

std::optional<ExploreRhythm::Scope> parseExploreRhythmScope(std::string_view raw) {
    for (const ExploreRhythm::Scope scope : ExploreRhythm::allScopes()) {
        // The match is exact, so the title "Week" does not parse while "week" does.
        if (toString(scope) == raw) {
            return scope;
        }
    }
    return std::nullopt;
}

std::string_view scopeTitle(ExploreRhythm::Scope scope) {
    switch (scope) {
    case ExploreRhythm::Scope::week:
        return "Week";
    case ExploreRhythm::Scope::month:
        return "Month";
    case ExploreRhythm::Scope::year:
        return "Year";
    }
    return "Week";
}

} // namespace mirvak
