#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

class QDBusPendingCallWatcher;

namespace mirvak {

// The application's notifications, through the desktop's notification
// service (org.freedesktop.Notifications). A notification is posted under
// a key: posting the same key again replaces the one shown. The user info
// of each notification stays in this process, by the id the service gave
// it, until the service reports it closed; a click on it ("default"
// action) is reported with that user info.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    struct Content {
        QString key;
        QString title;
        QString body;
        QVariantMap userInfo;
    };

    explicit NotificationCenter(QDBusConnection bus, QObject* parent = nullptr);

    // Whether the service answers: the Linux form of being allowed to post.
    void readAuthorization(std::function<void(bool authorized)> answer);
    // Posts one notification; `completion` learns whether the service took
    // it. A service that does not answer takes nothing.
    void post(const Content& content, std::function<void(bool accepted)> completion = {});
    // Opens the desktop's notification settings when a known settings
    // program is installed; otherwise nothing.
    static void openNotificationSettings();

    // The text the service shows for `text` when it reads bodies as markup.
    static QString escapedForMarkup(const QString& text);

signals:
    void clicked(const QVariantMap& userInfo);

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void withCapabilities(std::function<void(std::optional<QStringList>)> then);

    QDBusConnection bus_;
    std::map<uint, QVariantMap> userInfo_;
    std::map<QString, uint> idsByKey_;
};

} // namespace mirvak
