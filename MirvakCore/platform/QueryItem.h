#pragma once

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
};

// `text` with every byte outside RFC 3986's unreserved set
// (A–Z a–z 0–9 "-" "." "_" "~") written as "%" and two upper-case
// hexadecimal digits, so a space is always "%20" and "/" is "%2F". Query
// values and form bodies use this one encoding.
std::string percentEncodedUnreserved(std::string_view text);

} // namespace mirvak
