/*
 * Turns an activity into a route and either delivers it or parks it in the single pending_ slot
 * until connect() supplies a live store and an opener.
 */
#include "Mirvak/search/DesktopSearchActivityInbox.h"

#include <utility>

namespace mirvak {

DesktopSearchActivityInbox& DesktopSearchActivityInbox::shared() {
    // Never deleted, so the inbox stays valid even during static destruction.
    static DesktopSearchActivityInbox* const inbox = new DesktopSearchActivityInbox();
    return *inbox;
}

bool DesktopSearchActivityInbox::handle(std::string_view activity, std::string_view text) {
    std::optional<DesktopSearchActivityRoute> route = DesktopSearchActivityRoute::make(activity, text);
    if (!route) {
        return false;
    }
    if (store_ && open_) {
        deliver(*route);
    } else {
        pending_ = std::move(route);
    }
    return true;
}

void DesktopSearchActivityInbox::connect(QObject* store, Open open, std::function<void()> showMainWindow) {
    store_ = store;
    open_ = std::move(open);
    showMainWindow_ = showMainWindow ? std::move(showMainWindow) : std::function<void()>([] {});
    if (pending_ && store_ && open_) {
        // Copied and cleared before delivery, so the route is not delivered twice should open_
        // call connect() again.
        const DesktopSearchActivityRoute route = *pending_;
        pending_.reset();
        deliver(route);
    }
}

void DesktopSearchActivityInbox::deliver(const DesktopSearchActivityRoute& route) {
    showMainWindow_();
    open_(route);
}

} // namespace mirvak
