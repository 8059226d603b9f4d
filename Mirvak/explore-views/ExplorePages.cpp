#include "Mirvak/explore-views/ExplorePages.h"

#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/PlainPage.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <string>

namespace mirvak {

QWidget* makeExplorePage(ExploreFeature feature, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         const Theme& theme, QWidget* parent) {
    (void)store;
    (void)snapshot;
    (void)theme;
    switch (feature) {
    case ExploreFeature::people:
    case ExploreFeature::topics:
    case ExploreFeature::series:
    case ExploreFeature::rediscover:
    case ExploreFeature::questions:
    case ExploreFeature::decisions:
    case ExploreFeature::trackers:
    case ExploreFeature::glossary:
    case ExploreFeature::quotes:
    case ExploreFeature::rhythm:
        break;
    }
    return makePlainPage(std::string(exploreFeatureTitle(feature)), parent);
}

} // namespace mirvak
