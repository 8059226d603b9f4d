/*
 * Carries the keyboard focus across a disable and enable pair in a keeper object parented to the
 * control. setEnabled() creates it after disabling, finds it again as a direct child when
 * enabling, and then deletes it.
 */
#include "Mirvak/ui/FocusKeeper.h"

#include <QApplication>
#include <QWidget>

namespace mirvak {

FocusKeeper::FocusKeeper(QWidget* control, QWidget* held, QWidget* handedTo)
    : QObject(control), held_(held), handedTo_(handedTo) {}

void FocusKeeper::setEnabled(QWidget* control, bool enabled) {
    if (!control || control->isEnabled() == enabled) {
        return;
    }
    auto* kept = control->findChild<FocusKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    if (!enabled) {
        // The control itself or a control inside it (a whole page held off).
        QWidget* held = QApplication::focusWidget();
        const bool focused = held && (held == control || control->isAncestorOf(held));
        // Disabling moves the focus, so the holder is read before this call and the widget that
        // received it after.
        control->setEnabled(false);
        if (focused && !kept) {
            new FocusKeeper(control, held, QApplication::focusWidget());
        }
        return;
    }
    control->setEnabled(true);
    if (!kept) {
        return;
    }
    QWidget* now = QApplication::focusWidget();
    // held_ is null if the inner widget was deleted meanwhile; the control itself then stands in.
    QWidget* back = kept->held_ ? kept->held_.data() : control;
    if (back->isVisible() && back->isEnabled() && (!now || now == kept->handedTo_.data())) {
        back->setFocus(Qt::OtherFocusReason);
    }
    delete kept;
}

} // namespace mirvak
