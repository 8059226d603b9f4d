#pragma once

#include "Mirvak/ui/MnemonicText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QString>

namespace mirvak {

// From now on `button` is described by `Description`, an accessible
// description of our own taking the button, in place of Qt's (a
// description made before gives way at once). The buttons a description
// serves carry its `Description::installedProperty`.
template <typename Description>
void installButtonDescription(QAbstractButton* button) {
    static const bool installed = [] {
        QAccessible::installFactory(+[](const QString&, QObject* object) -> QAccessibleInterface* {
            // Asked with the most derived class first, so this description
            // wins over Qt's for every button installed.
            if (object && object->isWidgetType() && object->property(Description::installedProperty).toBool()) {
                if (auto* described = qobject_cast<QAbstractButton*>(object)) {
                    return new Description(described);
                }
            }
            return nullptr;
        });
        return true;
    }();
    (void)installed;
    button->setProperty(Description::installedProperty, true);
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(button);
    if (described && !dynamic_cast<Description*>(described)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
    }
}

// A button's name as a screen reader says it: its accessible name, else
// its text without the mnemonic; empty when it has neither.
inline QString buttonAccessibleName(const QAbstractButton* button) {
    const QString name = button->accessibleName();
    return name.isEmpty() ? mnemonicTextAsRead(button->text()) : name;
}

} // namespace mirvak
