/*
 * Gives each verification status a fixed text name, turns such a name back into its status, and
 * decides whether a whole report counts as verified. The parser keeps no table of its own but
 * compares against toString, so the two directions use the same names.
 */
#include "MirvakCore/processing/OriginalMediaVerificationReport.h"

#include <algorithm>

namespace mirvak {

std::string_view toString(OriginalMediaVerificationStatus status) {
    switch (status) {
    case OriginalMediaVerificationStatus::verified:
        return "verified";
    case OriginalMediaVerificationStatus::missing:
        return "missing";
    case OriginalMediaVerificationStatus::sizeMismatch:
        return "sizeMismatch";
    case OriginalMediaVerificationStatus::hashMismatch:
        return "hashMismatch";
    case OriginalMediaVerificationStatus::unreadable:
        return "unreadable";
    case OriginalMediaVerificationStatus::unsupported:
        return "unsupported";
    case OriginalMediaVerificationStatus::changedDuringRead:
        return "changedDuringRead";
    }
    // Reached only by a value outside the named statuses, such as one made by a cast.
    return {};
}

std::optional<OriginalMediaVerificationStatus> parseOriginalMediaVerificationStatus(std::string_view text) {
    for (OriginalMediaVerificationStatus status : allOriginalMediaVerificationStatuses) {
        if (toString(status) == text) {
            return status;
        }
    }
    // Matching is exact, so "Verified" with a capital gives none.
    return std::nullopt;
}

bool OriginalMediaVerificationReport::allVerified() const {
    // all_of is true for an empty range, so without the first test a meeting with no segments
    // would count as verified.
    return !results.empty() && std::all_of(results.begin(), results.end(), [](const auto& result) {
        return result.status == OriginalMediaVerificationStatus::verified;
    });
}

} // namespace mirvak
