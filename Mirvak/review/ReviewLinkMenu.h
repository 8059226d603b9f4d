#pragma once

#include "Mirvak/review/ReviewDeepLinkAction.h"

#include <QToolButton>

#include <optional>

class QMenu;

namespace mirvak {

// The review toolbar's "Copy link" button: an icon that drops down the
// review's link copies. Inside a review it takes the link action of the
// review that holds it; outside one (the window's toolbar) it is handed
// the action explicitly. With no action it shows nothing.
class ReviewLinkMenu : public QToolButton {
    Q_OBJECT

public:
    explicit ReviewLinkMenu(QWidget* parent = nullptr);
    QMenu* linkMenu() const { return menu_; }
    // Uses `action` from now on instead of looking for the review's; none
    // hides the button.
    void setAction(std::optional<ReviewDeepLinkAction> action);
    // Looks for the review's action again and rebuilds the items.
    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    QMenu* menu_ = nullptr;
    bool explicitAction_ = false;
    std::optional<ReviewDeepLinkAction> action_;
};

} // namespace mirvak
