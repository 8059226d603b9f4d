#include "Mirvak/archive/ArchiveGridRules.h"

#include <algorithm>
#include <cmath>

namespace mirvak {

std::int64_t ArchiveGridRules::columnCount(double width) {
    if (!std::isfinite(width) || width <= 0) {
        return 1;
    }
    const double count = std::trunc((width + spacing) / (minimumCardWidth + spacing));
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(count));
}

std::optional<std::size_t> ArchiveGridRules::move(const std::vector<ArchiveEntry>& sorted,
                                                  const std::optional<std::string>& selection, std::int64_t columns,
                                                  Move direction, ArchiveTimelinePagination& pagination) {
    if (sorted.empty()) {
        return std::nullopt;
    }
    const auto last = static_cast<std::int64_t>(sorted.size()) - 1;
    std::int64_t target = 0;
    if (const ArchiveEntry* selected = activation(sorted, selection)) {
        const std::int64_t index = selected - sorted.data();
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
    while (target >= pagination.limit && pagination.limit < total) {
        pagination.loadMore(total);
    }
    return static_cast<std::size_t>(target);
}

const ArchiveEntry* ArchiveGridRules::activation(const std::vector<ArchiveEntry>& sorted,
                                                 const std::optional<std::string>& selection) {
    if (!selection) {
        return nullptr;
    }
    const auto found = std::find_if(sorted.begin(), sorted.end(),
                                    [&](const ArchiveEntry& entry) { return entry.id() == *selection; });
    return found == sorted.end() ? nullptr : &*found;
}

ArchiveGridRules::CardStyle ArchiveGridRules::cardStyle(bool selected, bool hovered) {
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
