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
// reaches it only through the next snapshot. While no copy of the
// application owns the name, the call waits for one (100 checks 100 ms
// apart) before it fails as unavailable. A failed call shows nothing and
// writes one line to standard error.
//
// The application's signal WidgetTimelinesChanged on that interface (what
// the widget shows changed) arrives as `timelinesChanged`.
class RecordingAutomationClient : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "local.mirvak.Recorder";
    static constexpr const char* objectPath = "/local/mirvak/Recorder";
    static constexpr const char* interfaceName = "local.mirvak.RecordingAutomation";
    static constexpr const char* unavailableText =
        "Mirvak's recording library is unavailable. Open Mirvak and finish setup, then try again.";
    static constexpr int nameWaitLimit = 100;
    static constexpr int nameWaitStepMilliseconds = 100;

    explicit RecordingAutomationClient(QDBusConnection connection, QObject* parent = nullptr);

    void run(RecorderWidgetIntent intent);

signals:
    // After a call failed, with the line written to standard error.
    void failed(const QString& message);
    void timelinesChanged();

private slots:
    void widgetTimelinesChanged(const QString& kind);

private:
    bool applicationOnBus() const;
    void call(const QString& method, int checks);
    void fail(const QString& method, const QString& reason);

    QDBusConnection connection_;
};

} // namespace mirvak
