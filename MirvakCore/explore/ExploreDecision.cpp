#include "MirvakCore/explore/ExploreDecision.h"

namespace mirvak {

std::string_view toString(ExploreDecision::Origin origin) {
    switch (origin) {
    case ExploreDecision::Origin::summary:
        return "summary";
    case ExploreDecision::Origin::transcript:
        return "transcript";
    }
    return "transcript";
}

std::optional<ExploreDecision::Origin> parseExploreDecisionOrigin(std::string_view raw) {
    if (raw == "summary") {
        return ExploreDecision::Origin::summary;
    }
    if (raw == "transcript") {
        return ExploreDecision::Origin::transcript;
    }
    return std::nullopt;
}

std::string ExploreDecision::id() const {
    return moment.id() + std::string(toString(origin));
}

} // namespace mirvak
