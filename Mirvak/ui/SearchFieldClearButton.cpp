#include "Mirvak/ui/SearchFieldClearButton.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace mirvak {

void enableNamedClearButton(QLineEdit& field, const QString& name) {
    field.setClearButtonEnabled(true);
    // Qt's clear action, shown by a tool button of the field's own.
    QAction* clear = field.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    if (!clear) {
        return;
    }
    clear->setText(name);
    clear->setToolTip(name);
    for (QToolButton* button : field.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->defaultAction() == clear) {
            button->setAccessibleName(name);
        }
    }
}

} // namespace mirvak
