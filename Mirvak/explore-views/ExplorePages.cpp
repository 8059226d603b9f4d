#include "Mirvak/explore-views/ExplorePages.h"

#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExploreTrackersView.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/PlainPage.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <string>

namespace mirvak {

QWidget* makeExplorePage(ExploreFeature feature, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         const Theme& theme, QWidget* parent) {
    // A page not built yet breaks out to its plain page.
    switch (feature) {
    case ExploreFeature::people:
        break;
    case ExploreFeature::topics:
        break;
    case ExploreFeature::series:
        break;
    case ExploreFeature::rediscover:
        break;
    case ExploreFeature::questions:
        break;
    case ExploreFeature::decisions:
        break;
    case ExploreFeature::trackers:
        return new ExploreTrackersView(theme, store, std::move(snapshot),
                                       {store.readNotificationAuthorization, store.openNotificationSettings}, parent);
    case ExploreFeature::glossary:
        return new ExploreGlossaryView(theme, store, std::move(snapshot), parent);
    case ExploreFeature::quotes:
        break;
    case ExploreFeature::rhythm:
        break;
    }
    return makePlainPage(std::string(exploreFeatureTitle(feature)), parent);
}

bool updateExplorePage(ExploreFeature feature, QWidget* page, std::shared_ptr<const ExploreSnapshot> snapshot) {
    if (feature == ExploreFeature::glossary) {
        auto* glossary = qobject_cast<ExploreGlossaryView*>(page);
        return glossary && glossary->setSnapshot(std::move(snapshot));
    }
    if (feature == ExploreFeature::trackers) {
        auto* trackers = qobject_cast<ExploreTrackersView*>(page);
        if (trackers) {
            trackers->setSnapshot(std::move(snapshot));
        }
        return trackers != nullptr;
    }
    return false;
}

} // namespace mirvak
