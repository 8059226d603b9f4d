#include "tests/Mirvak/shell/desktop/StatusNotifierWatcher.h"

#include <QDBusMessage>

namespace mirvak::test {

bool StatusNotifierWatcher::serve(QDBusConnection bus) {
    return bus.registerObject("/StatusNotifierWatcher", this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService("org.kde.StatusNotifierWatcher");
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
    items_.append(service);
    senders_.append(message().service());
    emit StatusNotifierItemRegistered(service);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

} // namespace mirvak::test
