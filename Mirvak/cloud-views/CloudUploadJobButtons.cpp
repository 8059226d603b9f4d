/*
 * Keeps real push buttons lying over the button places of the rows a list view shows. Model
 * changes and filtered events go through schedule(), which folds a burst of them into one sync()
 * on the next turn of the event loop; scrolling calls sync() directly. sync() finds the rows in
 * view, takes buttons over from made_ by job id and button kind, makes the missing ones and
 * discards the rest. A click ends in press(), which looks the job up again by its id, since rows
 * may have moved since the button was made.
 */
#include "Mirvak/cloud-views/CloudUploadJobButtons.h"

#include "Mirvak/cloud-views/CloudUploadJobListModel.h"

#include <QEvent>
#include <algorithm>
#include <QListView>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>

namespace mirvak {

CloudUploadJobButtons::CloudUploadJobButtons(QListView* list, CloudUploadJobListModel* model)
    : QObject(list), list_(list), model_(model) {
    layer_ = new QWidget(list_->parentWidget());
    layer_->setObjectName("cloudUploadButtons");
    layer_->setAccessibleName("Upload actions");
    layer_->hide();
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(model_, &QAbstractItemModel::modelReset, this, &CloudUploadJobButtons::schedule);
    connect(model_, &QAbstractItemModel::dataChanged, this, &CloudUploadJobButtons::schedule);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &CloudUploadJobButtons::schedule);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &CloudUploadJobButtons::schedule);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &CloudUploadJobButtons::schedule);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CloudUploadJobButtons::sync);
    schedule();
}

CloudUploadJobButtons::~CloudUploadJobButtons() {
    // The layer is a child of the list's parent, not of this object, so it would outlive it. If
    // that parent has already destroyed it, the QPointer is null and the delete does nothing.
    delete layer_;
}

std::vector<QPushButton*> CloudUploadJobButtons::buttons() const {
    return order_;
}

void CloudUploadJobButtons::schedule() {
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    // After the list has laid the changed rows out.
    QTimer::singleShot(0, this, [this] {
        // Cleared before sync(), so that a change arriving during the pass can queue another one.
        scheduled_ = false;
        sync();
    });
}

bool CloudUploadJobButtons::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        // The filter sits on each button as well; the moves and shows that sync() causes there
        // must not schedule a further pass.
        if (watched == list_ || watched == list_->viewport()) {
            schedule();
        }
        break;
    case QEvent::FocusIn:
        // A button reached with Tab brings its whole row into view (and the
        // buttons of the row after it into being).
        for (const auto& [key, button] : made_) {
            if (button == watched) {
                for (int row = 0; row < model_->rowCount(); ++row) {
                    if (model_->jobAt(row).id == key.first) {
                        // scrollTo() can move the scroll bar, which runs sync() and replaces made_
                        // while the outer loop stands in it. Both loops are left right after,
                        // before the map's iterator is used again.
                        list_->scrollTo(model_->index(row), QAbstractItemView::EnsureVisible);
                        break;
                    }
                }
                break;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CloudUploadJobButtons::placeLayer() {
    QWidget* viewport = list_->viewport();
    QWidget* parent = layer_->parentWidget();
    if (parent != list_->parentWidget()) {
        layer_->setParent(list_->parentWidget());
        parent = layer_->parentWidget();
    }
    if (parent) {
        // With the layer exactly over the viewport, the rectangles from visualRect() serve as
        // button geometry unchanged.
        layer_->setGeometry(QRect(viewport->mapTo(parent, QPoint(0, 0)), viewport->size()));
    }
    layer_->raise();
}

void CloudUploadJobButtons::sync() {
    if (!layer_) {
        return;
    }
    placeLayer();
    std::map<Key, QPointer<QPushButton>> next;
    std::vector<QPushButton*> order;
    QRegion region;
    if (list_->isVisible()) {
        const QWidget* viewport = list_->viewport();
        const int count = model_->rowCount();
        int first = -1;
        int last = -1;
        for (int row = 0; row < count; ++row) {
            const QRect rect = list_->visualRect(model_->index(row));
            if (rect.isEmpty() || rect.bottom() < 0) {
                continue;
            }
            if (rect.top() >= viewport->height()) {
                break;
            }
            first = first < 0 ? row : first;
            last = row;
        }
        if (first >= 0) {
            // One row more at each end, within the model: rows 4 to 7 in view of 20 become 3 to 8,
            // while rows 0 to 19 stay as they are.
            first = std::max(0, first - 1);
            last = std::min(count - 1, last + 1);
        }
        const QFont font = list_->font();
        // With no row in view first and last are both -1, and without the test on first the loop
        // would ask jobAt() for row -1.
        for (int row = first; first >= 0 && row <= last; ++row) {
            const CloudUploadJob& job = model_->jobAt(row);
            const std::vector<CloudUploadJobDelegate::Button> kinds = CloudUploadJobDelegate::buttons(job);
            const std::vector<QRect> rects =
                CloudUploadJobDelegate::buttonRects(job, list_->visualRect(model_->index(row)), font);
            for (std::size_t at = 0; at < kinds.size(); ++at) {
                const Key key{job.id, kinds[at]};
                QPointer<QPushButton> button;
                if (auto found = made_.find(key); found != made_.end() && found->second) {
                    button = found->second;
                    // Taken out of made_, so that what is left there after the loop is exactly the
                    // set of buttons to discard.
                    made_.erase(found);
                } else {
                    button = new QPushButton(CloudUploadJobDelegate::title(kinds[at]), layer_);
                    button->setAutoDefault(false);
                    button->installEventFilter(this);
                    connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
                }
                // Done for reused buttons too, as the font, the title or the row's place may have
                // changed since the last pass.
                button->setFont(font);
                button->setAccessibleDescription(QString::fromStdString(job.meetingTitle));
                button->setGeometry(rects[at]);
                button->show();
                region += rects[at];
                order.push_back(button);
                next.emplace(key, button);
            }
        }
    }
    // The rows gone from view, or whose job no longer has that button.
    for (auto& [key, button] : made_) {
        if (button) {
            button->hide();
            // sync() can run inside a button's own focus event, by way of scrollTo(), so the
            // button is only hidden now and freed later from the event loop.
            button->deleteLater();
        }
    }
    made_ = std::move(next);
    order_ = std::move(order);
    if (order_.empty()) {
        // An empty region passed to setMask() would mean no mask at all, and the layer would then
        // cover the whole list.
        layer_->hide();
        return;
    }
    // Input only where a button is: a click beside one reaches the row.
    layer_->setMask(region);
    layer_->show();
    QWidget* previous = list_;
    for (QPushButton* button : order_) {
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
}

void CloudUploadJobButtons::press(const Key& key) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        const CloudUploadJob& job = model_->jobAt(row);
        if (job.id != key.first) {
            continue;
        }
        const std::vector<CloudUploadJobDelegate::Button> kinds = CloudUploadJobDelegate::buttons(job);
        // The job may have changed phase since the button was laid out: a press on "Retry" for a
        // job that is no longer failed does nothing.
        if (std::find(kinds.begin(), kinds.end(), key.second) != kinds.end() && pressed) {
            const CloudUploadJob chosen = job;
            pressed(key.second, chosen);
        }
        return;
    }
}

} // namespace mirvak
