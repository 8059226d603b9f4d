#include "Mirvak/ui/FocusKeeper.h"

#include <QApplication>
#include <QWidget>

namespace mirvak {

FocusKeeper::FocusKeeper(QWidget* control, QWidget* handedTo) : QObject(control), handedTo_(handedTo) {}

void FocusKeeper::setEnabled(QWidget* control, bool enabled) {
    if (!control || control->isEnabled() == enabled) {
        return;
    }
    auto* kept = control->findChild<FocusKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    if (!enabled) {
        const bool focused = control->hasFocus();
        control->setEnabled(false);
        if (focused && !kept) {
            new FocusKeeper(control, QApplication::focusWidget());
        }
        return;
    }
    control->setEnabled(true);
    if (!kept) {
        return;
    }
    QWidget* now = QApplication::focusWidget();
    if (control->isVisible() && (!now || now == kept->handedTo_.data())) {
        control->setFocus(Qt::OtherFocusReason);
    }
    delete kept;
}

} // namespace mirvak
