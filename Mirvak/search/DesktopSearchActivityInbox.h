#pragma once

#include "Mirvak/search/DesktopSearchActivityRoute.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string_view>

namespace mirvak {

// Where activities handed back by the desktop's search arrive (a later
// copy's "--search-activity", the running copy's ActivateAction, this
// copy's own command line). Until the recorder is connected the latest
// route waits in `pending`; from then on each is carried out at once: the
// main window comes forward, then the recorder opens the route.
//
// Threading: GUI thread only.
class DesktopSearchActivityInbox {
public:
    // Carries a route out on the recorder; answers whether it could.
    using Open = std::function<bool(const DesktopSearchActivityRoute&)>;

    // The application's one inbox, made on first use.
    static DesktopSearchActivityInbox& shared();

    // True when the activity made a route (carried out now or kept
    // pending), false when it is not one of ours; nothing is shown then.
    bool handle(std::string_view activity, std::string_view text);
    // The recorder (held weakly through `store`), how it opens a route, and
    // the main-window action; delivers a pending route. Replaces earlier
    // values. While `store` is gone, routes wait again.
    void connect(QObject* store, Open open, std::function<void()> showMainWindow);

    const std::optional<DesktopSearchActivityRoute>& pending() const { return pending_; }

private:
    void deliver(const DesktopSearchActivityRoute& route);

    std::optional<DesktopSearchActivityRoute> pending_;
    QPointer<QObject> store_;
    Open open_;
    std::function<void()> showMainWindow_ = [] {};
};

} // namespace mirvak
