/*
 * Turns widths, selections and meeting states into plain answers that the grid view and the card
 * painter act on. Nothing is stored here: the sorted rows and the selected id come in with each
 * call, and the one thing changed is the pagination passed to move. Selection is looked up by id,
 * so it survives a new order of rows.
 */
#include "Mirvak/archive/ArchiveGridRules.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

std::int64_t ArchiveGridRules::columnCount(double width) {
    if (!std::isfinite(width) || width <= 0) {
        return 1;
    }
    // n columns need n cards and n - 1 gaps. Three need 3 * 220 + 2 * 18 = 696: a width of 696
    // gives 714 / 238 = 3, while 695 gives 2.
    const double count = std::trunc((width + spacing) / (minimumCardWidth + spacing));
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
}

namespace {

// The position of the row with the selected id, if it is listed.
std::optional<std::size_t> indexOf(const SharedArchiveEntries& sorted, const std::optional<std::string>& selection) {
    // An id that is no longer listed counts as no selection.
    if (!selection) {
        return std::nullopt;
    }
    const auto found = std::find_if(sorted.begin(), sorted.end(),
                                    [&](const SharedArchiveEntry& entry) { return entry->id() == *selection; });
    if (found == sorted.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - sorted.begin());
}

} // namespace

std::optional<std::size_t> ArchiveGridRules::move(const SharedArchiveEntries& sorted,
                                                  const std::optional<std::string>& selection, std::int64_t columns,
                                                  Move direction, ArchiveTimelinePagination& pagination) {
    if (sorted.empty()) {
        return std::nullopt;
    }
    // Signed arithmetic, because moving up from index 1 with 4 columns gives -3 before the clamp
    // brings it to 0.
    const auto last = static_cast<std::int64_t>(sorted.size()) - 1;
    std::int64_t target = 0;
    if (const std::optional<std::size_t> selected = indexOf(sorted, selection)) {
        const auto index = static_cast<std::int64_t>(*selected);
        const std::int64_t step = std::max<std::int64_t>(columns, 1);
        switch (direction) {
        case Move::up:
            target = index - step;
            break;
        case Move::down:
            target = index + step;
            break;
        case Move::left:
            target = index - 1;
            break;
        case Move::right:
            target = index + 1;
            break;
        }
        target = std::clamp<std::int64_t>(target, 0, last);
    }
    const auto total = static_cast<std::int64_t>(sorted.size());
    // The target must be on the page before the caller can scroll to it. The second condition ends
    // the loop once the whole list is shown.
    while (target >= pagination.limit && pagination.limit < total) {
        pagination.loadMore(total);
    }
    return static_cast<std::size_t>(target);
}

// The pointer belongs to the row in `sorted`, so it is good only while that row is kept alive.
const ArchiveEntry* ArchiveGridRules::activation(const SharedArchiveEntries& sorted,
                                                 const std::optional<std::string>& selection) {
    const std::optional<std::size_t> index = indexOf(sorted, selection);
    return index ? sorted[*index].get() : nullptr;
}

ArchiveGridRules::CardStyle ArchiveGridRules::cardStyle(bool selected, bool hovered) {
    // Selection wins over hover, so a selected card looks the same under the pointer.
    if (selected) {
        return {Tone::accent, 0.07, Tone::accent, 1.0, 2};
    }
    if (hovered) {
        return {Tone::accent, 0.07, Tone::accent, 0.3, 1};
    }
    return {Tone::secondary, 0.055, Tone::secondary, 0.12, 1};
}

ArchiveGridRules::BadgeColor ArchiveGridRules::badgeColor(SessionState state) {
    switch (state) {
    case SessionState::recording:
        return BadgeColor::red;
    case SessionState::paused:
    case SessionState::incomplete:
        return BadgeColor::orange;
    case SessionState::finalized:
        return BadgeColor::secondary;
    }
    return BadgeColor::secondary;
}

} // namespace mirvak
