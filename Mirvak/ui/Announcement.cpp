#include "Mirvak/ui/Announcement.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace mirvak {

void Announcement::announce(QWidget* shownIn, const QString& text) {
    if (!shownIn) {
        return;
    }
    shownIn->setAccessibleName(text);
    // Qt 6.4 has no announcement event of its own; an alert on the widget
    // that shows the text is what screen readers speak as it appears.
    QAccessibleEvent alert(shownIn, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace mirvak
