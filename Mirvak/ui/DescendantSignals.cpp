/*
 * Walks the whole subtree, since findChildren recurses by default, and disconnects each
 * descendant's signals aimed at the receiver.
 */
#include "Mirvak/ui/DescendantSignals.h"

#include <QObject>

namespace mirvak {

void disconnectDescendantsFrom(QObject& receiver) {
    for (QObject* descendant : receiver.findChildren<QObject*>()) {
        QObject::disconnect(descendant, nullptr, &receiver, nullptr);
    }
}

} // namespace mirvak
