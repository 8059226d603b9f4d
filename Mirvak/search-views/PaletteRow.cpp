/*
 * Reads a row's id and title from whichever alternative the variant holds; the prefix keeps a
 * meeting and a command with equal ids apart.
 */
#include "Mirvak/search-views/PaletteRow.h"

namespace mirvak {

std::string PaletteRow::id() const {
    if (const PaletteMeeting* meeting = asMeeting()) {
        return "meeting:" + meeting->id;
    }
    return "command:" + std::get<PaletteCommand>(item).id;
}

const std::string& PaletteRow::title() const {
    if (const PaletteMeeting* meeting = asMeeting()) {
        return meeting->title;
    }
    return std::get<PaletteCommand>(item).title;
}

} // namespace mirvak
