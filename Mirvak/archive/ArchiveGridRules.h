#pragma once

#include "Mirvak/archive/ArchiveTimelinePagination.h"
#include "Mirvak/catalog/ArchiveEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirvak {

// The archive grid's decisions, free of widgets so that tests make them
// without a display: the column count of a width, where an arrow key moves
// the selection (growing the page when the target lies beyond it), what
// Return and Space open, the footer's texts and the cards' colours.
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
    static std::optional<std::size_t> move(const std::vector<ArchiveEntry>& sorted,
                                           const std::optional<std::string>& selection, std::int64_t columns,
                                           Move direction, ArchiveTimelinePagination& pagination);
    // The row Return or Space opens: the sorted row with the selected id;
    // none (the key passes on) without one.
    static const ArchiveEntry* activation(const std::vector<ArchiveEntry>& sorted,
                                          const std::optional<std::string>& selection);

    // "30 recordings · You’re all caught up" (no plural forms).
    static std::string caughtUpText(std::int64_t total);
    // "30 of 31".
    static std::string progressText(std::int64_t shown, std::int64_t total);
    // Whether the footer offers "Load More Recordings".
    static bool hasMore(const ArchiveTimelinePagination& pagination, std::int64_t total) {
        return pagination.limit < total;
    }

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

    // The start in the full form: abbreviated month, day, year, hour (with
    // the locale's day period where it uses one) and minute, in the user's
    // locale and time zone ("Mar 4, 2026, 9:05 AM").
    static std::string fullDate(Date startedAt);
};

} // namespace mirvak
