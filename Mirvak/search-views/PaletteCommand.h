#pragma once

#include "Mirvak/search-views/PaletteAction.h"

#include <optional>
#include <string>

namespace mirvak {

// One entry of the palette's command table.
struct PaletteCommand {
    std::string id; // unique within one table
    std::string title;
    std::string symbol;                  // symbol name of the row's icon
    std::string keywords;                // English and Portuguese search words, space-separated
    std::optional<std::string> shortcut; // the key text of the same command elsewhere ("Ctrl+N")
    PaletteAction action;
    bool isCommon = false; // listed for an empty query

    friend bool operator==(const PaletteCommand&, const PaletteCommand&) = default;
};

} // namespace mirvak
