/*
 * Looks up request and response headers through one shared linear scan, so both follow the same
 * matching rule.
 */
#include "MirvakCore/llm/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace mirvak {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has; unsigned
    // char keeps std::tolower from getting a negative value.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// With a repeated name the first entry wins.
std::optional<std::string> find(const std::vector<std::pair<std::string, std::string>>& headers,
                                std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    return find(headers, name);
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    return find(headers, name);
}

} // namespace mirvak
