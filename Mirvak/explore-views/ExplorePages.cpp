/*
 * Switches over the feature map each Explore page to its widget type: one builds the page, one
 * gives it a newer snapshot and one gives it a theme. Between these calls the page travels as a
 * plain QWidget, so later calls must name the feature it was built for, and a checked cast finds
 * the concrete type again. A mismatch answers false for a snapshot and does nothing for a theme.
 * No page is remembered here; the caller keeps the pointer and the feature together.
 */
#include "Mirvak/explore-views/ExplorePages.h"

#include "Mirvak/explore-views/ExploreDecisionsView.h"
#include "Mirvak/explore-views/ExploreGlossaryView.h"
#include "Mirvak/explore-views/ExplorePeopleView.h"
#include "Mirvak/explore-views/ExploreQuestionsView.h"
#include "Mirvak/explore-views/ExploreRhythmView.h"
#include "Mirvak/explore-views/ExploreTopicsView.h"
#include "Mirvak/explore-views/ExploreRediscoverView.h"
#include "Mirvak/explore-views/ExploreSeriesView.h"
#include "Mirvak/explore-views/ExploreQuotesView.h"
#include "Mirvak/explore-views/ExploreTrackersView.h"
#include "Mirvak/explore/ExploreModel.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/ui/PlainPage.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <string>

namespace mirvak {

namespace {

// A page redraws when the user's Explore state changes, whoever changed it
// (this page, another page, or an undo step of the window).
template <class Page>
QWidget* followingUserState(RecorderStore& store, Page* page) {
    // The page is also the connection's context object, so Qt drops the connection when the page
    // is destroyed and the captured pointer is not used after that. Without it, a change of state
    // after the page was replaced would call into a deleted widget.
    QObject::connect(&store.explore(), &ExploreModel::userStateChanged, page, [page] { page->refresh(); });
    return page;
}

// Hands a newer snapshot to the page shown, when it is of type `Page`.
template <class Page>
bool handOver(QWidget* page, std::shared_ptr<const ExploreSnapshot> snapshot) {
    // The cast gives null both for a null page and for a page of another type. The snapshot is
    // moved only after it succeeded, and a false result tells the caller to build the page again.
    auto* typed = qobject_cast<Page*>(page);
    if (!typed) {
        return false;
    }
    typed->setSnapshot(std::move(snapshot));
    return true;
}

// Hands the theme to the page shown, when it is of type `Page`.
template <class Page>
void retheme(QWidget* page, const Theme& theme) {
    // A page of another type, such as the plain fallback page, is skipped without a report, since
    // a theme change has no result to return.
    if (auto* typed = qobject_cast<Page*>(page)) {
        typed->setTheme(theme);
    }
}

} // namespace

// The snapshot is moved in whichever single branch runs, so no case may fall through into another.
// The caller gets a raw pointer; with a parent given to the widget, Qt's parent-child ownership
// deletes it.
QWidget* makeExplorePage(ExploreFeature feature, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         const Theme& theme, QWidget* parent) {
    // Every feature has its page; a value outside the enumeration (a
    // corrupted cast) falls through to a plain page with its title.
    switch (feature) {
    case ExploreFeature::people:
        return new ExplorePeopleView(theme, store, std::move(snapshot), nullptr, parent);
    case ExploreFeature::topics:
        return new ExploreTopicsView(theme, store, std::move(snapshot), nullptr, parent);
    case ExploreFeature::series:
        // Series, questions, decisions and quotes are wrapped so that a change of user state
        // refreshes them. The other pages are returned as built, with no such connection made
        // here.
        return followingUserState(store, new ExploreSeriesView(theme, store, std::move(snapshot), parent));
    case ExploreFeature::rediscover:
        return new ExploreRediscoverView(theme, store, std::move(snapshot), parent);
    case ExploreFeature::questions:
        return followingUserState(store, new ExploreQuestionsView(theme, store, std::move(snapshot), parent));
    case ExploreFeature::decisions:
        return followingUserState(store, new ExploreDecisionsView(theme, store, std::move(snapshot), parent));
    case ExploreFeature::trackers:
        return new ExploreTrackersView(theme, store, std::move(snapshot),
                                       {store.readNotificationAuthorization, store.openNotificationSettings}, parent);
    case ExploreFeature::glossary:
        return new ExploreGlossaryView(theme, store, std::move(snapshot), parent);
    case ExploreFeature::quotes:
        return followingUserState(store, new ExploreQuotesView(theme, store, std::move(snapshot), parent));
    case ExploreFeature::rhythm:
        return new ExploreRhythmView(theme, store, std::move(snapshot), parent);
    }
    // The switch has no default, which lets a compiler that checks enumerations point out a
    // feature added without a page.
    return makePlainPage(std::string(exploreFeatureTitle(feature)), parent);
}

bool updateExplorePage(ExploreFeature feature, QWidget* page, std::shared_ptr<const ExploreSnapshot> snapshot) {
    switch (feature) {
    case ExploreFeature::glossary: {
        auto* glossary = qobject_cast<ExploreGlossaryView*>(page);
        // This page's setSnapshot answers whether it took the snapshot, and that answer is passed
        // on, unlike in handOver, which reports true once the type fits. The null test must stay
        // first, as && then skips the call for a page of another type.
        return glossary && glossary->setSnapshot(std::move(snapshot));
    }
    case ExploreFeature::people:
        return handOver<ExplorePeopleView>(page, std::move(snapshot));
    case ExploreFeature::questions:
        return handOver<ExploreQuestionsView>(page, std::move(snapshot));
    case ExploreFeature::decisions:
        return handOver<ExploreDecisionsView>(page, std::move(snapshot));
    case ExploreFeature::rhythm: {
        auto* rhythm = qobject_cast<ExploreRhythmView*>(page);
        // The rhythm page can also refuse a snapshot, so it needs its own cast instead of
        // handOver.
        return rhythm && rhythm->setSnapshot(std::move(snapshot));
    }
    case ExploreFeature::topics:
        return handOver<ExploreTopicsView>(page, std::move(snapshot));
    case ExploreFeature::rediscover:
        return handOver<ExploreRediscoverView>(page, std::move(snapshot));
    case ExploreFeature::series:
        return handOver<ExploreSeriesView>(page, std::move(snapshot));
    case ExploreFeature::quotes:
        return handOver<ExploreQuotesView>(page, std::move(snapshot));
    case ExploreFeature::trackers:
        return handOver<ExploreTrackersView>(page, std::move(snapshot));
    default:
        // A value outside the enumeration got a plain page, which has no snapshot to replace, so
        // the caller is told to make it again.
        return false;
    }
}

// A feature needs a case here as well as in the two functions above; without one its page would
// keep the old colours, and no result would tell the caller.
void setExplorePageTheme(ExploreFeature feature, QWidget* page, const Theme& theme) {
    switch (feature) {
    case ExploreFeature::people:
        retheme<ExplorePeopleView>(page, theme);
        break;
    case ExploreFeature::topics:
        retheme<ExploreTopicsView>(page, theme);
        break;
    case ExploreFeature::series:
        retheme<ExploreSeriesView>(page, theme);
        break;
    case ExploreFeature::rediscover:
        retheme<ExploreRediscoverView>(page, theme);
        break;
    case ExploreFeature::questions:
        retheme<ExploreQuestionsView>(page, theme);
        break;
    case ExploreFeature::decisions:
        retheme<ExploreDecisionsView>(page, theme);
        break;
    case ExploreFeature::trackers:
        retheme<ExploreTrackersView>(page, theme);
        break;
    case ExploreFeature::glossary:
        retheme<ExploreGlossaryView>(page, theme);
        break;
    case ExploreFeature::quotes:
        retheme<ExploreQuotesView>(page, theme);
        break;
    case ExploreFeature::rhythm:
        retheme<ExploreRhythmView>(page, theme);
        break;
    }
}

} // namespace mirvak
