#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

#include <exception>

namespace mirvak {

// How the recording automation is spoken on the session bus: the
// application serves the interface beside org.freedesktop.Application on
// its object, scripts and the widget call it.
struct RecordingAutomationBus {
    static constexpr const char* serviceName = "local.mirvak.Recorder";
    static constexpr const char* objectPath = "/local/mirvak/Recorder";
    static constexpr const char* interfaceName = "local.mirvak.RecordingAutomation";
    static constexpr const char* refusedError = "local.mirvak.RecordingAutomation.Error.Refused";
    static constexpr const char* unavailableError = "local.mirvak.RecordingAutomation.Error.Unavailable";
    static constexpr const char* cancelledError = "local.mirvak.RecordingAutomation.Error.Cancelled";
    // The waits of one request together exceed the bus's default 25 s.
    static constexpr int callTimeoutMilliseconds = 60'000;

    // One element of Microphones() and Windows(): (id, name).
    struct Choice {
        QString id;
        QString name;
    };

    // Registers the marshalling of Choice and its list; call before the
    // first call or export.
    static void registerTypes();
    // The error name and text a failure is sent back as.
    static std::pair<QString, QString> errorReply(std::exception_ptr failure);
    // The failure an error reply stands for.
    static std::exception_ptr failureOf(const QString& errorName, const QString& text);
};

QDBusArgument& operator<<(QDBusArgument& argument, const RecordingAutomationBus::Choice& choice);
const QDBusArgument& operator>>(const QDBusArgument& argument, RecordingAutomationBus::Choice& choice);

} // namespace mirvak

Q_DECLARE_METATYPE(mirvak::RecordingAutomationBus::Choice)
