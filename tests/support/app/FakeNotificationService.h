#pragma once

// A stand-in for the desktop's notification service
// (org.freedesktop.Notifications) for tests on a private bus: it records
// each Notify call, and the test sends the signals the desktop sends on a
// click or close. Serve it from a thread of its own, so that the
// application's calls to it are answered while the test's thread waits.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <vector>

namespace mirvak::test {

struct NotifyCall {
    QString application;
    uint replaces = 0;
    QString icon;
    QString title;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationService(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

    std::vector<NotifyCall> calls() {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

public slots:
    QStringList GetCapabilities() { return capabilities_; }
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& title,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        QMutexLocker lock(&mutex_);
        calls_.push_back({application, replaces, icon, title, body, actions, hints, timeout});
        return replaces != 0 ? replaces : ++lastID_;
    }

private:
    QStringList capabilities_;
    QMutex mutex_;
    std::vector<NotifyCall> calls_;
    uint lastID_ = 40;
};

// Sends one of the service's signals from `from`.
inline void sendSignal(QDBusConnection& from, const QString& name, const QVariantList& arguments) {
    QDBusMessage signal =
        QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", name);
    signal.setArguments(arguments);
    ASSERT_TRUE(from.send(signal));
}

} // namespace mirvak::test
