#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/Uuid.h"

#include <QFrame>

#include <optional>

class QLabel;
class QToolButton;

namespace mirvak {

class DeepLinkRouter;

// The banner over the top edge of a main window's content that shows the
// link router's notice, with a Dismiss button. Without a notice it is
// hidden and takes no space. Each new notice (a new id, even with the same
// text) is announced to assistive technology again.
//
// It places itself in its parent: centred, at most 520 pixels wide, 16
// from the sides, over the content, which does not move: 12 below the top
// edge, or 12 below the labels and controls that head the content there
// (a page's title, its count, the buttons beside them), which it never
// lies over.
class DeepLinkNoticeBanner : public QFrame {
    Q_OBJECT

public:
    DeepLinkNoticeBanner(DeepLinkRouter& router, Theme theme, QWidget* parent);

    QLabel* messageLabel() const { return message_; }
    QToolButton* dismissButton() const { return dismiss_; }
    void setTheme(Theme theme);
    // Reads the router's notice again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    DeepLinkRouter& router_;
    Theme theme_;
    QLabel* icon_ = nullptr;
    QLabel* message_ = nullptr;
    QToolButton* dismiss_ = nullptr;
    std::optional<Uuid> shownID_;
};

} // namespace mirvak
