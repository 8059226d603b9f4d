/*
 * Holds a colour as a rule that maps a surrounding palette to a `QColor`; `of` runs the rule on
 * each call, so one object gives fitting colours before and after a theme change.
 */
#include "Mirvak/ui/ThemedColor.h"

#include "Mirvak/ui/TextStyle.h"
#include "Mirvak/ui/Theme.h"

#include <utility>

namespace mirvak {

ThemedColor::ThemedColor(ColorRole role, double opacity)
    : rule_([role, opacity](const QPalette& surrounding) { return roleColor(surrounding, role, opacity); }) {}

ThemedColor::ThemedColor(QPalette::ColorRole role)
    : rule_([role](const QPalette& surrounding) { return surrounding.color(role); }) {}

ThemedColor::ThemedColor(Rule rule) : rule_(std::move(rule)) {}

ThemedColor ThemedColor::paletteEntry(std::int64_t index) {
    // Only `index` is captured; selection, scheme and contrast are read from the palette at each
    // call.
    return ThemedColor(
        [index](const QPalette& surrounding) { return Theme::toQColor(Theme::shownBy(surrounding).paletteColor(index)); });
}

QColor ThemedColor::of(const QPalette& surrounding) const { return rule_(surrounding); }

} // namespace mirvak
