/*
 * Maps each kind of review card to its raw text, its title, its rank in the review and the delay
 * before it first comes back. The switches have no default case, and a value outside the enum
 * falls through to the return after the switch. A new kind needs a case in each of them.
 */
#include "MirvakCore/explore/ExploreRediscovery.h"

namespace mirvak {

using Kind = ExploreRediscovery::Card::Kind;

std::string_view toString(Kind kind) {
    switch (kind) {
    case Kind::moment:
        return "moment";
    case Kind::question:
        return "question";
    case Kind::decision:
        return "decision";
    case Kind::action:
        return "action";
    }
    return "moment";
}

std::optional<Kind> parseExploreCardKind(std::string_view raw) {
    // Parsing tries the kinds of the shared array, so a kind left out of it would never be
    // recognised.
    for (const Kind kind : allExploreCardKinds) {
        if (toString(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view title(Kind kind) {
    switch (kind) {
    case Kind::moment:
        return "Marked moment";
    case Kind::question:
        return "Unanswered question";
    case Kind::decision:
        return "Decision";
    case Kind::action:
        return "Open action item";
    }
    return "Marked moment";
}

int priority(Kind kind) {
    switch (kind) {
    case Kind::moment:
        return 3;
    case Kind::decision:
    case Kind::action:
        return 2;
    case Kind::question:
        return 1;
    }
    // A value outside the enum gets the lowest rank.
    return 1;
}

double comesBackAfter(Kind kind) {
    switch (kind) {
    case Kind::moment:
        return 86'400;
    case Kind::question:
    case Kind::decision:
    case Kind::action:
        return 604'800;
    }
    // A value outside the enum waits the longer delay, a week.
    return 604'800;
}

} // namespace mirvak
