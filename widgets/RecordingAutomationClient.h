#pragma once

// Qt's headers first: moc cannot parse the standard library's <concepts>
// (reached through the core's headers) unless a Qt header came before.
#include <QDBusConnection>
#include <QObject>

#include "widgets/RecorderWidgetIntent.h"

namespace mirvak {

// Runs the widget's intents through the application's recording automation
// on the session bus: a method without arguments on
//
//   service    local.mirvak.Recorder
//   object     /local/mirvak/Recorder
//   interface  local.mirvak.RecordingAutomation
//
// The call is asynchronous: the widget does not wait for its outcome, which
// reaches it only through the next snapshot. A failed call (no application
// on the bus, an error reply) shows nothing and writes one line to standard
// error.
class RecordingAutomationClient : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "local.mirvak.Recorder";
    static constexpr const char* objectPath = "/local/mirvak/Recorder";
    static constexpr const char* interfaceName = "local.mirvak.RecordingAutomation";

    explicit RecordingAutomationClient(QDBusConnection connection, QObject* parent = nullptr);

    void run(RecorderWidgetIntent intent);

signals:
    // After a call failed, with the line written to standard error.
    void failed(const QString& message);

private:
    QDBusConnection connection_;
};

} // namespace mirvak
