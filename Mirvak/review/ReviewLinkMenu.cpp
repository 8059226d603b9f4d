/*
 * Keeps a copy-link button and its menu in step with one ReviewDeepLinkAction. refresh() does the
 * work, using the action given to setAction or else the one found through ReviewDeepLinkModifier;
 * it runs on construction, on a parent change and before the menu opens.
 */
#include "Mirvak/review/ReviewLinkMenu.h"

#include "Mirvak/review/DeepLinkCopyItems.h"
#include "Mirvak/review/ReviewDeepLinkModifier.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QMenu>

namespace mirvak {

ReviewLinkMenu::ReviewLinkMenu(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
    setObjectName("reviewLinkMenu");
    setText("Copy link");
    setAccessibleName("Copy link");
    setToolTip("Copy a mirvak:// link to this moment (Ctrl+Shift+C)");
    const QIcon icon = SymbolIcon::icon("link");
    if (!icon.isNull()) {
        setIcon(icon);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ReviewLinkMenu::refresh);
    refresh();
}

void ReviewLinkMenu::setAction(std::optional<ReviewDeepLinkAction> action) {
    // Ends the lookup for good, so passing none hides the button even inside a review.
    explicitAction_ = true;
    action_ = std::move(action);
    refresh();
}

void ReviewLinkMenu::refresh() {
    std::optional<ReviewDeepLinkAction> action = action_;
    if (!explicitAction_) {
        ReviewDeepLinkModifier* modifier = ReviewDeepLinkModifier::find(this);
        action = modifier ? std::optional(modifier->action()) : std::nullopt;
    }
    setVisible(action.has_value());
    syncMenu(*menu_, action ? DeepLinkCopyItems::reviewLinkMenu(*action) : std::vector<MenuEntry>{});
}

bool ReviewLinkMenu::event(QEvent* event) {
    // A new parent can place the button inside another review, whose modifier then supplies the
    // action.
    if (event->type() == QEvent::ParentChange) {
        refresh();
    }
    return QToolButton::event(event);
}

} // namespace mirvak
