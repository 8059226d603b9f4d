#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// What a result handed back by the desktop's search asks the application to
// do: open one meeting, or search the archive's meetings for a text.
struct DesktopSearchActivityRoute {
    enum class Kind { meeting, search };

    // The activity of a picked result and of a continued search, as the
    // search provider names them on the command line ("--search-activity
    // item <id>", "--search-activity query <text>").
    static constexpr std::string_view itemActivity = "item";
    static constexpr std::string_view queryActivity = "query";
    static constexpr std::size_t maximumQueryCharacters = 200;

    Kind kind = Kind::meeting;
    // The meeting's identifier (a UUID), or the query: trimmed, 1 to 200
    // user-perceived characters.
    std::string text;

    bool operator==(const DesktopSearchActivityRoute&) const = default;

    // The route of an activity, or none when it is not one of ours: an
    // "item" whose text, trimmed of white space and line breaks, is not a
    // UUID; a "query" that is blank after trimming (a longer one keeps its
    // first 200 characters); any other kind. The text comes from any peer
    // of the session bus, so these checks are all that stands between it
    // and the recorder.
    static std::optional<DesktopSearchActivityRoute> make(std::string_view activity, std::string_view text);
};

} // namespace mirvak
