/*
 * Gives each section kind a fixed name, viewing a string literal, with "meetings" for values
 * outside the enumerators.
 */
#include "Mirvak/search-views/PaletteSection.h"

namespace mirvak {

std::string_view toString(PaletteSection::Kind kind) {
    switch (kind) {
    case PaletteSection::Kind::meetings:
        return "meetings";
    case PaletteSection::Kind::otherMeetings:
        return "otherMeetings";
    case PaletteSection::Kind::commands:
        return "commands";
    }
    return "meetings";
}

} // namespace mirvak
