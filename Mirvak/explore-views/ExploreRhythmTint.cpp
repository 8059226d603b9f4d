/*
 * Turns the page's named tints into theme colours at a given opacity, with orange taken from the
 * concern role and green from success. Accent leaves the switch, so the last return also answers
 * for a value outside the enum.
 */
#include "Mirvak/explore-views/ExploreRhythmTint.h"

#include "Mirvak/ui/TextStyle.h"

namespace mirvak {

QColor exploreRhythmColor(const Theme& theme, ExploreRhythmRules::Tint tint, double opacity) {
    switch (tint) {
    case ExploreRhythmRules::Tint::secondary:
        return roleColor(theme, ColorRole::secondaryText, opacity);
    case ExploreRhythmRules::Tint::orange:
        return roleColor(theme, ColorRole::concern, opacity);
    case ExploreRhythmRules::Tint::green:
        return roleColor(theme, ColorRole::success, opacity);
    case ExploreRhythmRules::Tint::accent:
        break;
    }
    return Theme::toQColor(theme.accent(), opacity);
}

} // namespace mirvak
