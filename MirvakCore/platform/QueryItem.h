#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One name and value of a URL query ("a=1&b"), both percent-decoded. An
// item written without "=" has no value, which is not the same as an
// empty one ("b=").
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const QueryItem&) const = default;

    // The items of a query text (without its "?"), in order, split at each
    // "&" and at the first "=" of each piece. "+" stays "+": only form
    // bodies of HTML mean a space by it. Absent when an escape is not "%"
    // followed by two hexadecimal digits. An empty query has no items.
    static std::optional<std::vector<QueryItem>> parse(std::string_view query);

    // The query text (or form body) of `pairs`: "name=value" joined by
    // "&", in ascending byte order of the names, each name and value
    // written with `percentEncoded` (Url.h).
    static std::string encodedQuery(const std::map<std::string, std::string>& pairs);
};

} // namespace mirvak
