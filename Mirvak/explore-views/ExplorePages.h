#pragma once

#include "Mirvak/explore/ExploreFeature.h"

#include <memory>

class QWidget;

namespace mirvak {

class RecorderStore;
struct ExploreSnapshot;
struct Theme;

// The page widget of one Explore page over `snapshot`, made afresh: the one
// place that knows which widget draws which page.
QWidget* makeExplorePage(ExploreFeature feature, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         const Theme& theme, QWidget* parent);
// Hands a newer snapshot to `page`, made by makeExplorePage for `feature`,
// so that its search, selection and filters stay; false when the page
// cannot take it and must be made again.
bool updateExplorePage(ExploreFeature feature, QWidget* page, std::shared_ptr<const ExploreSnapshot> snapshot);
// Hands the window's theme to `page`, made by makeExplorePage for
// `feature`, after the desktop turned dark or light or the user chose
// another theme: the page draws its colours again and keeps its search,
// selection and report.
void setExplorePageTheme(ExploreFeature feature, QWidget* page, const Theme& theme);

} // namespace mirvak
