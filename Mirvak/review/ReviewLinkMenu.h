#pragma once

#include <QToolButton>

class QMenu;

namespace mirvak {

// The review toolbar's "Copy link" button: an icon that drops down the
// review's link copies. It takes the link action of the review that holds
// it and shows nothing outside a review.
class ReviewLinkMenu : public QToolButton {
    Q_OBJECT

public:
    explicit ReviewLinkMenu(QWidget* parent = nullptr);
    QMenu* linkMenu() const { return menu_; }
    // Looks for the review's action again and rebuilds the items.
    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    QMenu* menu_ = nullptr;
};

} // namespace mirvak
