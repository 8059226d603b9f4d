#pragma once

#include <set>
#include <string>
#include <string_view>

namespace mirvak {

// The names by which the local user appears in meetings: the real name of
// the account (the first comma field of its GECOS entry), folded ignoring
// case, accents and width and trimmed, and its first word. An empty real
// name gives an empty set; the login name is never used in its place.
std::set<std::string> localUserNames();
// The same rule over a given GECOS text ("Ana Maria,,," gives "ana maria"
// and "ana").
std::set<std::string> localUserNamesOf(std::string_view gecos);

} // namespace mirvak
