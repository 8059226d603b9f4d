#include "Mirvak/explore-views/ExploreMatches.h"

#include "MirvakCore/platform/Text.h"

#include <memory>

namespace mirvak {

namespace {

// A page asks once per row with the same query: the search object of the
// last query (per thread, as the matcher borrows the thread's collator)
// serves every row of the keystroke.
text::InsensitiveMatcher& matcherFor(const std::string& needle) {
    struct Cached {
        std::string needle;
        std::string locale;
        std::unique_ptr<text::InsensitiveMatcher> matcher;
    };
    thread_local Cached cached;
    const std::string locale = text::searchLocale();
    if (!cached.matcher || cached.needle != needle || cached.locale != locale) {
        cached.matcher = std::make_unique<text::InsensitiveMatcher>(needle, locale);
        cached.needle = needle;
        cached.locale = locale;
    }
    return *cached.matcher;
}

} // namespace

bool exploreMatches(std::string_view query, const std::vector<std::optional<std::string>>& fields) {
    const std::string needle = text::trimmed(query);
    if (needle.empty()) {
        return true;
    }
    text::InsensitiveMatcher& matcher = matcherFor(needle);
    for (const std::optional<std::string>& field : fields) {
        if (field && matcher.matches(*field)) {
            return true;
        }
    }
    return false;
}

} // namespace mirvak
