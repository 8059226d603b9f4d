#include "Mirvak/ui/SelectOnPress.h"

#include <QEvent>
#include <QLabel>

namespace mirvak {

SelectOnPress::SelectOnPress(QLabel* label) : QObject(label) {
    label->installEventFilter(this);
}

void SelectOnPress::install(QLabel* label) {
    label->setCursor(Qt::IBeamCursor);
    new SelectOnPress(label);
}

bool SelectOnPress::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* label = static_cast<QLabel*>(watched);
        label->removeEventFilter(this);
        label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
        deleteLater();
    }
    // The press goes on to the label, whose text control now starts the
    // selection with it.
    return false;
}

} // namespace mirvak
