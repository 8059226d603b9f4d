#pragma once

#include "Mirvak/ui/Announcement.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>
#include <QWidget>

#include <optional>

namespace mirvak::test {

// The text told to screen readers as a notice beside `widget`
// (Announcement::announce), or nothing while none shows.
inline std::optional<QString> toldBeside(QWidget* widget) {
    QWidget* node = Announcement::node(widget);
    if (!node || !node->isVisible()) {
        return std::nullopt;
    }
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(node);
    return told ? std::optional(told->text(QAccessible::Name)) : std::nullopt;
}

} // namespace mirvak::test
