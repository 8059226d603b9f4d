#pragma once

#include <QString>
#include <Qt>

class QScrollArea;
class QWidget;

namespace mirvak {

// How a screen's scroll area is set up. Most panes scroll one column that
// follows the width of the window: no frame, the content resized with the
// viewport, no horizontal bar, a vertical bar as needed. No pane takes the
// focus itself (its controls do, and it scrolls them into view). The setters name
// what a pane does otherwise, so that a caller writes only its difference:
//
//     scroll_ = ScrollPane().named("dashboardScroll").verticalBar(Qt::ScrollBarAlwaysOn).make(this);
class ScrollPane {
public:
    ScrollPane& named(const QString& objectName);
    // For content drawn at a size of its own (a grid, a fixed page): the
    // viewport does not resize it.
    ScrollPane& contentKeepsItsSize();
    ScrollPane& horizontalBar(Qt::ScrollBarPolicy policy);
    ScrollPane& verticalBar(Qt::ScrollBarPolicy policy);
    // For a pane of the main window, which the user's wallpaper lies
    // behind: while it shows, neither the viewport nor the content paints a
    // background. QScrollArea::setWidget turns the content's background
    // filling on, so the content is cleared again each time one is set.
    ScrollPane& overWallpaper();

    // A scroll area so set up, a child of `parent`, still without content.
    QScrollArea* make(QWidget* parent) const;
    // Sets `area` up so (a view that is itself the scroll area).
    void setUp(QScrollArea* area) const;

private:
    QString objectName_;
    bool resizesContent_ = true;
    Qt::ScrollBarPolicy horizontal_ = Qt::ScrollBarAlwaysOff;
    Qt::ScrollBarPolicy vertical_ = Qt::ScrollBarAsNeeded;
    bool overWallpaper_ = false;
};

} // namespace mirvak
