/*
 * Plain values that carry the palette's rows, group by group, to PaletteListModel, which flattens
 * them into lines; equality covers the rows' match ranges too.
 */
#pragma once

#include "Mirvak/search-views/PaletteRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// One titled group of rows.
struct PaletteSection {
    enum class Kind { meetings,
                      otherMeetings,
                      commands };

    Kind kind = Kind::meetings;
    std::string title;
    std::vector<PaletteRow> rows;

    friend bool operator==(const PaletteSection&, const PaletteSection&) = default;
};

std::string_view toString(PaletteSection::Kind kind);

} // namespace mirvak
