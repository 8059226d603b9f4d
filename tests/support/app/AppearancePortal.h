#pragma once

// The desktop's settings portal (org.freedesktop.portal.Desktop, its
// Settings interface) on a private bus, for the appearance keys the
// application reads: "color-scheme" (0 none, 1 dark, 2 light) and
// "contrast" (1 raised). It answers Read from a thread of its own, since
// the application reads the keys with blocking calls at start, and sends
// SettingChanged as the desktop does when a key changes. Light and normal
// contrast until a test announces otherwise.
#include "tests/support/qt/PrivateBus.h"

#include <QDBusConnection>
#include <QString>
#include <QThread>

namespace mirvak::test {

// The portal's object: the keys and their Read method.
class AppearanceSettings;

class AppearancePortal {
public:
    explicit AppearancePortal(const PrivateBus& bus);
    ~AppearancePortal();
    AppearancePortal(const AppearancePortal&) = delete;
    AppearancePortal& operator=(const AppearancePortal&) = delete;

    // Whether the portal's name and object are on the bus.
    bool isServing() const { return serving_; }
    // Stores `value` under `key` of the appearance group, then sends the
    // change; false when the signal could not be sent.
    bool announce(const QString& key, uint value);

private:
    QThread thread_;
    AppearanceSettings* settings_ = nullptr;
    QDBusConnection connection_;
    bool serving_ = false;
};

} // namespace mirvak::test
