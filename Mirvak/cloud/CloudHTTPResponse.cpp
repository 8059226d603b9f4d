/*
 * Looks up a response header without regard to case, taking the first match in the map's sorted
 * key order.
 */
#include "Mirvak/cloud/CloudHTTPResponse.h"

#include <algorithm>
#include <cctype>

namespace mirvak {

std::optional<std::string> CloudHTTPResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](unsigned char a, unsigned char b) {
                // Unsigned bytes stay in the range `tolower` accepts.
                return std::tolower(a) == std::tolower(b);
            })) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace mirvak
