#pragma once

#include "Mirvak/explore/ExploreFeature.h"

#include <memory>

class QWidget;

namespace mirvak {

class RecorderStore;
struct ExploreSnapshot;
struct Theme;

// The page widget of one Explore page over `snapshot`, made afresh: the one
// place that knows which widget draws which page. A page that is not built
// yet is a plain page with its title.
QWidget* makeExplorePage(ExploreFeature feature, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         const Theme& theme, QWidget* parent);

} // namespace mirvak
