/*
 * Exports a QObject on the bus as the tray's watcher and keeps a list of what registers with it.
 * Calls from applications arrive as slots that append to two parallel lists under a mutex, and the
 * readers return copies taken under the same mutex. The tool tip query goes the other way: it asks
 * an item for a property and unpacks the answer by hand.
 */
#include "tests/support/app/StatusNotifierWatcher.h"

#include "tests/support/qt/ProcessEvents.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace mirvak::test {

bool StatusNotifierWatcher::serve(QDBusConnection bus) {
    // The object is registered before the name, so an application that sees the name appear
    // already finds the object behind it.
    return bus.registerObject("/StatusNotifierWatcher", this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService("org.kde.StatusNotifierWatcher");
}

QStringList StatusNotifierWatcher::registeredItems() const {
    QMutexLocker locked(&lock_);
    return items_;
}

QStringList StatusNotifierWatcher::senders() const {
    QMutexLocker locked(&lock_);
    return senders_;
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
    {
        // Released before the signal below: a directly connected slot that reads the lists would
        // otherwise deadlock on this non-recursive mutex.
        QMutexLocker locked(&lock_);
        items_.append(service);
        // message() describes the D-Bus call being handled, so this slot relies on being called
        // over the bus.
        senders_.append(message().service());
    }
    emit StatusNotifierItemRegistered(service);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

std::string StatusNotifierWatcher::toolTipTitle(QDBusConnection& bus, const QString& service) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                                      "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    // Asked without blocking: the application may be asking the host
    // (this process) something at the same time.
    QDBusPendingCall pending = bus.asyncCall(get, 10000);
    processEventsUntil([&] { return pending.isFinished(); });
    const QDBusMessage answer = pending.reply();
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return "(no answer: " + answer.errorMessage().toStdString() + ")";
    }
    const QDBusArgument tip = answer.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> iconName;
    tip.beginArray();
    // The pixmaps are not wanted, but arguments can only be read in order and the title comes
    // after them.
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        tip.beginStructure();
        tip >> width >> height >> bytes;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title.toStdString();
}

} // namespace mirvak::test
