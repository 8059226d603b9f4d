#include "widgets/RecordingAutomationClient.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdio>

namespace mirvak {

RecordingAutomationClient::RecordingAutomationClient(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {}

void RecordingAutomationClient::run(RecorderWidgetIntent intent) {
    const QString method = QString::fromUtf8(automationMethod(intent).data(),
                                             static_cast<qsizetype>(automationMethod(intent).size()));
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (!reply.isError()) {
            return;
        }
        const QString message = QStringLiteral("MirvakWidgets: %1 failed: %2").arg(method, reply.error().message());
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        emit failed(message);
    });
}

} // namespace mirvak
