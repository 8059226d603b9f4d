#pragma once

#include "Mirvak/search-views/PaletteCommand.h"
#include "Mirvak/search-views/PaletteMeeting.h"
#include "MirvakCore/search/FuzzyMatcher.h"

#include <string>
#include <variant>
#include <vector>

namespace mirvak {

// One row of the palette's list: a meeting or a command, with the character
// ranges of its title that matched the query (empty when none did).
struct PaletteRow {
    std::variant<PaletteMeeting, PaletteCommand> item;
    std::vector<FuzzyRange> ranges;

    static PaletteRow meeting(PaletteMeeting meeting, std::vector<FuzzyRange> ranges = {}) {
        return PaletteRow{std::move(meeting), std::move(ranges)};
    }
    static PaletteRow command(PaletteCommand command, std::vector<FuzzyRange> ranges = {}) {
        return PaletteRow{std::move(command), std::move(ranges)};
    }

    const PaletteMeeting* asMeeting() const { return std::get_if<PaletteMeeting>(&item); }
    const PaletteCommand* asCommand() const { return std::get_if<PaletteCommand>(&item); }
    // "meeting:" + the meeting's id, or "command:" + the command's id.
    std::string id() const;
    const std::string& title() const;

    friend bool operator==(const PaletteRow&, const PaletteRow&) = default;
};

} // namespace mirvak
