#include "Mirvak/ui/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace mirvak {

void KeyboardContextMenu::install(QObject* owner) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(new KeyboardContextMenu(owner));
    }
}

bool KeyboardContextMenu::open(QWidget* control) {
    if (!control || !control->isEnabled()) {
        return false;
    }
    const QPoint at = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at), Qt::NoModifier);
    request.ignore();
    // Qt hands an ignored request on to the control's parents.
    QApplication::sendEvent(control, &request);
    return request.isAccepted();
}

bool KeyboardContextMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool shiftF10 = key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    // The Menu key is taken here too, whatever the platform makes of it:
    // the filter keeps the key press, so the menu opens once.
    const bool menuKey = key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
    if (!shiftF10 && !menuKey) {
        return false;
    }
    // A key press reaches the filter once for each widget it is offered
    // to: only the focused one's opens.
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != QApplication::focusWidget()) {
        return false;
    }
    open(widget);
    return true;
}

} // namespace mirvak
