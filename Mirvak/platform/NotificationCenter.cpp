#include "Mirvak/platform/NotificationCenter.h"

#include "Mirvak/platform/DesktopSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace mirvak {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString desktopEntry = QStringLiteral("local.mirvak.Recorder");
// A service that has not answered by then is treated as absent.
constexpr int callTimeout = 5000;

} // namespace

NotificationCenter::NotificationCenter(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    if (bus_.isConnected()) {
        // Only the service's own signals count: another peer on the bus
        // must not be able to fake a click.
        bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
        bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                     SLOT(notificationClosed(uint, uint)));
    }
}

void NotificationCenter::withCapabilities(std::function<void(std::optional<QStringList>)> then) {
    if (!bus_.isConnected()) {
        then(std::nullopt);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "GetCapabilities");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [then = std::move(then)](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        QDBusPendingReply<QStringList> reply = *done;
        if (reply.isError()) {
            then(std::nullopt);
        } else {
            then(reply.value());
        }
    });
}

void NotificationCenter::readAuthorization(std::function<void(bool)> answer) {
    withCapabilities([answer = std::move(answer)](std::optional<QStringList> capabilities) {
        answer(capabilities.has_value());
    });
}

QString NotificationCenter::escapedForMarkup(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'&') {
            result += QStringLiteral("&amp;");
        } else if (character == u'<') {
            result += QStringLiteral("&lt;");
        } else if (character == u'>') {
            result += QStringLiteral("&gt;");
        } else {
            result += character;
        }
    }
    return result;
}

void NotificationCenter::post(const Content& content, std::function<void(bool)> completion) {
    withCapabilities([this, content, completion = std::move(completion)](std::optional<QStringList> capabilities) {
        if (!capabilities) {
            if (completion) {
                completion(false);
            }
            return;
        }
        // A body the service reads as markup would lose "<…>" and "&…;".
        const QString body = capabilities->contains("body-markup") ? escapedForMarkup(content.body) : content.body;
        const auto earlier = idsByKey_.find(content.key);
        const uint replaces = earlier == idsByKey_.end() ? 0 : earlier->second;
        QVariantMap hints;
        hints.insert("desktop-entry", desktopEntry);
        hints.insert("suppress-sound", true);
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Notify");
        call << QStringLiteral("Mirvak") << replaces << desktopEntry << content.title << body
             << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << -1;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, content, replaces, completion](QDBusPendingCallWatcher* done) {
                    done->deleteLater();
                    QDBusPendingReply<uint> reply = *done;
                    const bool accepted = !reply.isError();
                    if (accepted) {
                        if (replaces != 0 && replaces != reply.value()) {
                            userInfo_.erase(replaces);
                        }
                        userInfo_[reply.value()] = content.userInfo;
                        idsByKey_[content.key] = reply.value();
                    }
                    if (completion) {
                        completion(accepted);
                    }
                });
    });
}

void NotificationCenter::actionInvoked(uint id, const QString& action) {
    const auto found = userInfo_.find(id);
    if (action != QStringLiteral("default") || found == userInfo_.end()) {
        return;
    }
    emit clicked(found->second);
}

void NotificationCenter::notificationClosed(uint id, uint reason) {
    (void)reason;
    // A click also closes the notification; the click is delivered first.
    userInfo_.erase(id);
    for (auto it = idsByKey_.begin(); it != idsByKey_.end();) {
        it = it->second == id ? idsByKey_.erase(it) : std::next(it);
    }
}

void NotificationCenter::openNotificationSettings() { DesktopSettings::open(DesktopSettings::Panel::notifications); }

} // namespace mirvak
