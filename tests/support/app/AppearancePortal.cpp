#include "tests/support/app/AppearancePortal.h"

#include "tests/support/qt/ServingThread.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QVariant>

#include <map>

namespace mirvak::test {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");

} // namespace

class AppearanceSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    void set(const QString& key, uint value) {
        QMutexLocker lock(&mutex_);
        values_[key] = value;
    }

public slots:
    // The portal answers a variant inside a variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        QMutexLocker lock(&mutex_);
        const auto found = values_.find(key);
        if (group != appearanceGroup || found == values_.end()) {
            return QDBusVariant(QVariant());
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(found->second))));
    }

private:
    QMutex mutex_;
    std::map<QString, uint> values_{{"color-scheme", 2}, {"contrast", 0}};
};

AppearancePortal::AppearancePortal(const PrivateBus& bus) : connection_(bus.connect("portal")) {
    thread_.start();
    settings_ = new AppearanceSettings;
    settings_->moveToThread(&thread_);
    serving_ = connection_.registerService(portalService) &&
               connection_.registerObject(portalPath, settings_, QDBusConnection::ExportAllSlots);
}

AppearancePortal::~AppearancePortal() {
    connection_.unregisterObject(portalPath);
    endServingThread(thread_, settings_);
}

bool AppearancePortal::announce(const QString& key, uint value) {
    settings_->set(key, value);
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
    signal << appearanceGroup << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
    return connection_.send(signal);
}

} // namespace mirvak::test

#include "AppearancePortal.moc"
