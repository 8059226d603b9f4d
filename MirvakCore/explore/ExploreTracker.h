#pragma once

#include "MirvakCore/platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mirvak {

// A keyword tracker: words or phrases the user follows across meetings.
// `notifySince` present means the user asked to be told of mentions in
// meetings that start at or after it.
struct ExploreTracker {
    ExploreTracker() = default;
    // Stores KeywordTrackers::normalized(terms), the rest as given. Later
    // assignments to `terms`, and decoding, keep terms as they are.
    ExploreTracker(std::string id, std::string name, const std::vector<std::string>& terms, std::int64_t colorIndex,
                   Date created, std::optional<Date> lastViewed, std::optional<Date> notifySince);

    std::string id;
    std::string name;
    std::vector<std::string> terms;
    std::int64_t colorIndex = 0;
    Date created;
    std::optional<Date> lastViewed;
    std::optional<Date> notifySince;

    bool notifies() const { return notifySince.has_value(); }

    // Stored inside the Explore user state: keys id, name, terms,
    // colorIndex, created, lastViewed, notifySince in that order; dates as
    // seconds since 2001-01-01 (numbers); absent dates left out. Reading
    // is strict on the required keys, reads a missing or null optional
    // date as absent and takes the terms as stored.
    static ExploreTracker fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    bool operator==(const ExploreTracker&) const = default;
};

} // namespace mirvak
