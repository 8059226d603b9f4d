#pragma once

#include "Mirvak/archive/ArchiveTimelinePagination.h"
#include "Mirvak/catalog/SharedArchiveEntries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The archive grid's decisions, free of widgets so that tests make them
// without a display: the column count of a width, where an arrow key moves
// the selection (growing the page when the target lies beyond it), what
// Return and Space open, and the cards' colours. The order and the page
// are the timeline's (ArchiveTimelineRules, ArchiveTimelinePagination).
struct ArchiveGridRules {
    // Layout figures in device-independent pixels.
    static constexpr double spacing = 18; // between columns, rows, grid and footer
    static constexpr double minimumCardWidth = 220;
    static constexpr double sideInset = 30;
    static constexpr double verticalInset = 24;
    static constexpr double cornerRadius = 12;

    // (width + 18) / 238 cut toward zero and at least 1; 1 for a width that
    // is zero, negative, infinite or not a number.
    static std::int64_t columnCount(double width);

    enum class Move { up,
                      down,
                      left,
                      right };
    // The index in `sorted` the arrow selects, or none for an empty list.
    // With no selection, or one not in the list, it is the first row
    // whatever the direction; otherwise up and down move a row of
    // `columns`, left and right one card through the sorted order, clamped
    // to the list (no wrap-around). While the target lies past the page,
    // `pagination` grows by one step.
    static std::optional<std::size_t> move(const SharedArchiveEntries& sorted,
                                           const std::optional<std::string>& selection, std::int64_t columns,
                                           Move direction, ArchiveTimelinePagination& pagination);
    // The row Return or Space opens: the sorted row with the selected id;
    // none (the key passes on) without one.
    static const ArchiveEntry* activation(const SharedArchiveEntries& sorted,
                                          const std::optional<std::string>& selection);

    // A card's fill and border, by selection and hover: colours named by
    // their role and opacity, so that the theme decides the values.
    enum class Tone { accent,
                      secondary };
    struct CardStyle {
        Tone background = Tone::secondary;
        double backgroundOpacity = 0;
        Tone border = Tone::secondary;
        double borderOpacity = 0;
        double borderWidth = 1;
        bool operator==(const CardStyle&) const = default;
    };
    static CardStyle cardStyle(bool selected, bool hovered);

    // The status badge's text colour by the meeting's state.
    enum class BadgeColor { red,
                            orange,
                            secondary };
    static BadgeColor badgeColor(SessionState state);
};

} // namespace mirvak
