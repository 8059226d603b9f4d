#include "Mirvak/ui/ScrollWheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace mirvak {

void ScrollWheelGuard::install(QScrollArea* area) { new ScrollWheelGuard(area); }

// Watched through the application, so that fields added to the content
// later (rows shown as data arrives) are covered too; the filter only looks
// at two kinds of event.
ScrollWheelGuard::ScrollWheelGuard(QScrollArea* area) : QObject(area), area_(area) {
    qApp->installEventFilter(this);
    // Fields already polished see no further polish event.
    if (QWidget* content = area_->widget()) {
        for (QWidget* field : content->findChildren<QWidget*>()) {
            if (guarded(field) == field && field->focusPolicy() == Qt::WheelFocus) {
                field->setFocusPolicy(Qt::StrongFocus);
            }
        }
    }
}

bool ScrollWheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // A wheel would otherwise hand the field the focus before anyone
        // could ask whether it has it.
        if (QWidget* field = guarded(watched); field && field->focusPolicy() == Qt::WheelFocus) {
            field->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    QWidget* field = guarded(watched);
    if (!field || field->hasFocus() || field->isAncestorOf(QApplication::focusWidget())) {
        return false;
    }
    QCoreApplication::sendEvent(area_->verticalScrollBar(), event);
    return true;
}

QWidget* ScrollWheelGuard::guarded(QObject* watched) const {
    if (!watched->isWidgetType()) {
        return nullptr;
    }
    QWidget* content = area_->widget();
    for (auto* widget = static_cast<QWidget*>(watched); widget && widget != content; widget = widget->parentWidget()) {
        // A nested list's own scroll bar keeps its wheel; a slider (the
        // seek bar) does not, since a seek moves playback under the user.
        const bool slider = qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget);
        if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) || slider) {
            return content && content->isAncestorOf(widget) ? widget : nullptr;
        }
    }
    return nullptr;
}

} // namespace mirvak
