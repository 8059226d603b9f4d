#include "Mirvak/explore-views/ExploreMatches.h"

#include "MirvakCore/platform/Text.h"

namespace mirvak {

bool exploreMatches(std::string_view query, const std::vector<std::optional<std::string>>& fields) {
    const std::string needle = text::trimmed(query);
    if (needle.empty()) {
        return true;
    }
    // Asked once per keystroke for every row: the locale once per call.
    const std::string locale = text::searchLocale();
    for (const std::optional<std::string>& field : fields) {
        if (field && text::containsInsensitive(*field, needle, locale)) {
            return true;
        }
    }
    return false;
}

} // namespace mirvak
