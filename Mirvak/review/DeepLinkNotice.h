#pragma once

#include "MirvakCore/platform/Uuid.h"

#include <string>

namespace mirvak {

// A short-lived message about a link that could not be followed, or about a
// link copy. Every notice has a fresh id, so the same text shown again is a
// new notice.
struct DeepLinkNotice {
    Uuid id = Uuid::random();
    std::string message;
    bool operator==(const DeepLinkNotice&) const = default;
};

} // namespace mirvak
