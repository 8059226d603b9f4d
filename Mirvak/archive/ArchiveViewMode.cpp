/*
 * Keeps the texts of each archive view mode in one table, textsOf, and stores the chosen mode in
 * UserDefaults by its raw text. Parsing searches the same table by comparing the raw text of each
 * listed mode, so what write stores is what read recognises.
 */
#include "Mirvak/archive/ArchiveViewMode.h"

#include "MirvakCore/platform/UserDefaults.h"

namespace mirvak {

namespace {

struct ModeTexts {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

ModeTexts textsOf(ArchiveViewMode mode) {
    switch (mode) {
    case ArchiveViewMode::calendar:
        return {"calendar", "Calendar", "calendar"};
    case ArchiveViewMode::timeline:
        return {"timeline", "Timeline", "point.topleft.down.to.point.bottomright.curvepath"};
    case ArchiveViewMode::grid:
        return {"grid", "Grid", "square.grid.3x2"};
    case ArchiveViewMode::table:
        return {"table", "Table", "tablecells"};
    }
    // Reached only by a value outside the cases above; its three texts are then empty.
    return {};
}

} // namespace

std::string_view toString(ArchiveViewMode mode) { return textsOf(mode).raw; }

std::optional<ArchiveViewMode> parseArchiveViewMode(std::string_view raw) {
    for (ArchiveViewMode mode : allArchiveViewModes) {
        if (toString(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string_view archiveViewModeTitle(ArchiveViewMode mode) { return textsOf(mode).title; }

std::string_view archiveViewModeSymbol(ArchiveViewMode mode) { return textsOf(mode).symbol; }

ArchiveViewMode ArchiveViewModeSetting::modeOf(const std::optional<std::string>& stored) {
    if (!stored) {
        return ArchiveViewMode::timeline;
    }
    // Covers a stored text that matches no mode: "Grid" differs from "grid" in case, so it gives
    // timeline, just as an absent text does.
    return parseArchiveViewMode(*stored).value_or(ArchiveViewMode::timeline);
}

ArchiveViewMode ArchiveViewModeSetting::read(const UserDefaults& defaults) {
    return modeOf(defaults.string(std::string(key)));
}

void ArchiveViewModeSetting::write(UserDefaults& defaults, ArchiveViewMode mode) {
    defaults.setString(std::string(key), toString(mode));
}

} // namespace mirvak
