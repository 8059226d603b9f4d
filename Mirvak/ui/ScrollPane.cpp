#include "Mirvak/ui/ScrollPane.h"

#include "Mirvak/ui/WallpaperBackground.h"

#include <QChildEvent>
#include <QPointer>
#include <QScrollArea>

namespace mirvak {

namespace {

// Clears each content widget the scroll area takes for the wallpaper. The
// viewport learns of the new child before setWidget turns its filling on,
// so the content is set up once that call has returned.
class WallpaperContent : public QObject {
public:
    explicit WallpaperContent(QScrollArea* area) : QObject(area), area_(area) {
        area->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && watched == area_->viewport()) {
            QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
            QMetaObject::invokeMethod(
                this,
                [this, child] {
                    if (child && area_ && child == area_->widget()) {
                        WallpaperBackground::apply(area_->widget());
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QScrollArea> area_;
};

} // namespace

ScrollPane& ScrollPane::named(const QString& objectName) {
    objectName_ = objectName;
    return *this;
}

ScrollPane& ScrollPane::contentKeepsItsSize() {
    resizesContent_ = false;
    return *this;
}

ScrollPane& ScrollPane::overWallpaper() {
    overWallpaper_ = true;
    return *this;
}

ScrollPane& ScrollPane::horizontalBar(Qt::ScrollBarPolicy policy) {
    horizontal_ = policy;
    return *this;
}

ScrollPane& ScrollPane::verticalBar(Qt::ScrollBarPolicy policy) {
    vertical_ = policy;
    return *this;
}

QScrollArea* ScrollPane::make(QWidget* parent) const {
    auto* area = new QScrollArea(parent);
    setUp(area);
    return area;
}

void ScrollPane::setUp(QScrollArea* area) const {
    if (!objectName_.isEmpty()) {
        area->setObjectName(objectName_);
    }
    area->setFrameShape(QFrame::NoFrame);
    // A pane is no stop of its own for Tab, where a screen reader would
    // announce a nameless pane: the focus goes straight to its controls,
    // the area scrolls each into view, and the page and arrow keys a
    // control leaves unused still reach the area and scroll it.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(resizesContent_);
    area->setHorizontalScrollBarPolicy(horizontal_);
    area->setVerticalScrollBarPolicy(vertical_);
    if (overWallpaper_) {
        WallpaperBackground::applyToScrollArea(area);
        if (area->widget()) {
            WallpaperBackground::apply(area->widget());
        }
        new WallpaperContent(area);
    }
}

} // namespace mirvak
