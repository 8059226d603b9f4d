#pragma once

#include "Mirvak/ui/FlowLayout.h"

namespace mirvak {

// The Explore pages' chips and badges flow in rows like words (names,
// terms, tags): the shared flow layout.
using ExploreFlowLayout = FlowLayout;

} // namespace mirvak
