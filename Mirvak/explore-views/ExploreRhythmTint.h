#pragma once

#include "Mirvak/explore-views/ExploreRhythmRules.h"
#include "Mirvak/ui/Theme.h"

#include <QColor>

namespace mirvak {

// The colour of one of the Rhythm page's named tints in `theme`, at
// `opacity` of its own strength.
QColor exploreRhythmColor(const Theme& theme, ExploreRhythmRules::Tint tint, double opacity = 1.0);

} // namespace mirvak
