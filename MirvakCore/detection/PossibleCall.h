#pragma once

#include "MirvakCore/archive/library/manifest/MeetingProvider.h"

#include <optional>
#include <string>

namespace mirvak {

// A suggested call of a call-capable application, identified by its
// identity.
struct PossibleCall {
    std::string bundleID;
    std::string name;                        // display name
    std::optional<MeetingProvider> provider; // absent for browsers

    const std::string& id() const { return bundleID; }

    bool operator==(const PossibleCall&) const = default;
};

} // namespace mirvak
