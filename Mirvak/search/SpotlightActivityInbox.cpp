/*
 * Turns an activity and its text into a route and hands it to the connected callbacks, or keeps it
 * until connect supplies them. handle returns true in both cases and false only when no route can
 * be made.
 */
#include "Mirvak/search/SpotlightActivityInbox.h"

#include <utility>

namespace mirvak {

SpotlightActivityInbox& SpotlightActivityInbox::shared() {
    static SpotlightActivityInbox* const inbox = new SpotlightActivityInbox();
    return *inbox;
}

bool SpotlightActivityInbox::handle(std::string_view activity, std::string_view text) {
    std::optional<SpotlightActivityRoute> route = SpotlightActivityRoute::make(activity, text);
    if (!route) {
        return false;
    }
    if (store_ && open_) {
        deliver(*route);
    } else {
        // At most one route waits; a newer one replaces it.
        pending_ = std::move(route);
    }
    return true;
}

void SpotlightActivityInbox::connect(QObject* store, Open open, std::function<void()> showMainWindow) {
    store_ = store;
    open_ = std::move(open);
    showMainWindow_ = showMainWindow ? std::move(showMainWindow) : std::function<void()>([] {});
    if (pending_ && store_ && open_) {
        const SpotlightActivityRoute route = *pending_;
        // Cleared first, so a connect call made during delivery cannot deliver it twice.
        pending_.reset();
        deliver(route);
    }
}

void SpotlightActivityInbox::deliver(const SpotlightActivityRoute& route) {
    showMainWindow_();
    open_(route);
}

} // namespace mirvak
