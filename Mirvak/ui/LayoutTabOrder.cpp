#include "Mirvak/ui/LayoutTabOrder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <unordered_set>

namespace mirvak::LayoutTabOrder {
namespace {

class Walk {
public:
    std::vector<QWidget*> controls;

    void children(QWidget* parent) {
        if (QLayout* layout = parent->layout()) {
            items(layout);
        }
        for (QObject* child : parent->children()) {
            if (child->isWidgetType()) {
                widget(static_cast<QWidget*>(child));
            }
        }
    }

private:
    std::unordered_set<QWidget*> seen_;

    static bool takesTab(const QWidget* widget) {
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    }

    void widget(QWidget* widget) {
        if (!seen_.insert(widget).second || widget->isWindow()) {
            return;
        }
        QWidget* proxy = widget->focusProxy();
        const bool handsOn = proxy && widget->isAncestorOf(proxy);
        // One whose focus lands outside it (a scroll area's viewport) is
        // no stop of its own; what it holds still is.
        if (takesTab(widget) && !proxy) {
            controls.push_back(widget);
        } else if (takesTab(widget) && handsOn) {
            controls.push_back(widget);
            return; // its proxy inside keeps to it
        }
        children(widget);
    }

    void items(QLayout* layout) {
        std::vector<QLayoutItem*> ordered;
        for (int index = 0; index < layout->count(); ++index) {
            ordered.push_back(layout->itemAt(index));
        }
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> cells;
            for (int index = 0; index < grid->count(); ++index) {
                int row = 0;
                int column = 0;
                int rows = 0;
                int columns = 0;
                grid->getItemPosition(index, &row, &column, &rows, &columns);
                cells.push_back({{row, column}, grid->itemAt(index)});
            }
            std::stable_sort(cells.begin(), cells.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            ordered.clear();
            for (const auto& cell : cells) {
                ordered.push_back(cell.second);
            }
        } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
            const bool reversed =
                box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop;
            if (reversed) {
                std::reverse(ordered.begin(), ordered.end());
            }
        }
        for (QLayoutItem* item : ordered) {
            if (!item) {
                continue;
            }
            if (QWidget* placed = item->widget()) {
                widget(placed);
            } else if (QLayout* nested = item->layout()) {
                items(nested);
            }
        }
    }
};

// Re-applies after the layout passes of its root, one queued apply for
// every burst of them, and when the focus comes inside it: a row made in a
// scroll area of the root may change no layout the root has.
class Follower : public QObject {
public:
    explicit Follower(QWidget* root) : QObject(root), root_(root) {
        root->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && root_->isAncestorOf(now)) {
                schedule();
            }
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == root_ && event->type() == QEvent::LayoutRequest) {
            schedule();
        }
        return false;
    }

private:
    void schedule() {
        if (pending_) {
            return;
        }
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            apply(root_);
        });
    }

    QWidget* root_;
    bool pending_ = false;
};

} // namespace

std::vector<QWidget*> controls(QWidget* root) {
    Walk walk;
    walk.children(root);
    return std::move(walk.controls);
}

void apply(QWidget* root) {
    const std::vector<QWidget*> ordered = controls(root);
    for (std::size_t index = 1; index < ordered.size(); ++index) {
        QWidget::setTabOrder(ordered[index - 1], ordered[index]);
    }
}

QWidget* nearestOutside(QWidget* root, const QWidget* leaving) {
    const std::vector<QWidget*> ordered = controls(root);
    auto inside = [leaving](const QWidget* control) { return control == leaving || leaving->isAncestorOf(control); };
    auto takes = [&](const QWidget* control) {
        return !inside(control) && control->isVisible() && control->isEnabled();
    };
    std::size_t first = ordered.size();
    std::size_t last = 0;
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        if (inside(ordered[index])) {
            first = std::min(first, index);
            last = index;
        }
    }
    if (first == ordered.size()) {
        return nullptr;
    }
    for (std::size_t index = last + 1; index < ordered.size(); ++index) {
        if (takes(ordered[index])) {
            return ordered[index];
        }
    }
    for (std::size_t index = first; index-- > 0;) {
        if (takes(ordered[index])) {
            return ordered[index];
        }
    }
    return nullptr;
}

void follow(QWidget* root) {
    new Follower(root);
    apply(root);
}

} // namespace mirvak::LayoutTabOrder
