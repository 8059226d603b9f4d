#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <string>

namespace mirvak::test {

// The desktop's tray host as a test sees it: serves
// org.kde.StatusNotifierWatcher on a bus and records which items register
// (the bus name of the application that registered each). A test whose
// application runs in its own process serves it on the test's thread; one
// with the application in-process moves it to a thread of its own first
// (the application asks it with blocking calls). The lists are read under
// a lock, so either works.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)

public:
    // Claims the watcher's name on `bus`; false when that failed.
    bool serve(QDBusConnection bus);

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredItems() const;
    // Bus names of the applications whose item registered, in order.
    QStringList senders() const;

    // The title of the tool tip of the item at `service`: the third field
    // of its (icon name, icon pixmaps, title, text) structure; a text in
    // parentheses when the item does not answer.
    static std::string toolTipTitle(QDBusConnection& bus, const QString& service);

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex lock_;
    QStringList items_;
    QStringList senders_;
};

} // namespace mirvak::test
