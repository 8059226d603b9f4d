/*
 * Turns an intent into an asynchronous D-Bus call and relays the application's change signal.
 * run() picks the method name, and call() re-enters itself through a timer until the service name
 * is owned, then sends. A name that never appears and an error reply both end in fail(); success
 * emits nothing. Progress lives in the lambdas' captures, so several runs can be pending
 * independently.
 */
#include "widgets/RecordingAutomationClient.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QTimer>

#include <cstdio>

namespace mirvak {

RecordingAutomationClient::RecordingAutomationClient(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
    // From whichever copy owns the name now or later.
    connection_.connect(QString(), objectPath, interfaceName, QStringLiteral("WidgetTimelinesChanged"), this,
                        SLOT(widgetTimelinesChanged(QString)));
}

// Connected by its SLOT() string, so a rename here still compiles but the connection then fails at
// run time.
void RecordingAutomationClient::widgetTimelinesChanged(const QString& kind) {
    if (kind == QLatin1String("MirvakRecorder")) {
        emit timelinesChanged();
    }
}

bool RecordingAutomationClient::applicationOnBus() const {
    if (!connection_.isConnected() || connection_.interface() == nullptr) {
        return false;
    }
    // An error reply counts as not registered, so call() keeps polling instead of failing at once.
    const QDBusReply<bool> registered = connection_.interface()->isServiceRegistered(QString::fromLatin1(serviceName));
    return registered.isValid() && registered.value();
}

void RecordingAutomationClient::run(RecorderWidgetIntent intent) {
    const QString method = QString::fromUtf8(automationMethod(intent).data(),
                                             static_cast<qsizetype>(automationMethod(intent).size()));
    call(method, 0);
}

void RecordingAutomationClient::call(const QString& method, int checks) {
    if (!applicationOnBus()) {
        // The application may be starting: wait for it as long as the
        // application itself waits for its library.
        if (checks + 1 >= nameWaitLimit) {
            fail(method, QString::fromLatin1(unavailableText));
            return;
        }
        QTimer::singleShot(nameWaitStepMilliseconds, this, [this, method, checks] { call(method, checks + 1); });
        return;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    // The application's own waits may take longer than the bus's default.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, 60'000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* finished) {
        // Deferred because the watcher is still emitting this signal.
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError()) {
            fail(method, reply.error().message());
        }
    });
}

void RecordingAutomationClient::fail(const QString& method, const QString& reason) {
    const QString message = QStringLiteral("MirvakWidgets: %1 failed: %2").arg(method, reason);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    emit failed(message);
}

} // namespace mirvak
