#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The search of the Explore list pages, once per row: whether `query`,
// trimmed of white space and line breaks, is found in one of the row's
// `fields` (absent ones skipped, each field alone, never the fields joined)
// ignoring case and accents in the user's locale. A blank query keeps every
// row; a query with nothing to search in keeps none.
bool exploreMatches(std::string_view query, const std::vector<std::optional<std::string>>& fields);

} // namespace mirvak
