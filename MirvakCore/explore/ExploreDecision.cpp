/*
 * Turns a decision's origin into raw text and back, builds ids from that text, and compares
 * decisions by what their shared pointers hold.
 */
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
    // The raw text ends the id, so changing it in toString changes the id of every decision of
    // that origin.
    return moment->id() + std::string(toString(origin));
}

const ExploreDecision::Moment& ExploreDecision::emptyMoment() {
    // Made once, on the first call; later defaults only share the pointer and allocate nothing.
    static const Moment empty = std::make_shared<const ExploreMoment>();
    return empty;
}

const ExploreDecision::ID& ExploreDecision::emptyID() {
    static const ID empty = std::make_shared<const std::string>();
    return empty;
}

namespace {

template <typename Pointer>
bool sameValue(const Pointer& a, const Pointer& b) {
    // The same pointer settles it without reading the values; two nulls are equal, and a null
    // never equals a value.
    return a == b || (a && b && *a == *b);
}

} // namespace

bool ExploreDecision::operator==(const ExploreDecision& other) const {
    return sameValue(moment, other.moment) && origin == other.origin && owner == other.owner &&
           confidence == other.confidence && sameValue(threadID, other.threadID);
}

} // namespace mirvak
