/*
 * Translates between C++ failures and D-Bus errors, and between Choice and its form on the bus.
 * The adaptor sends failures through errorReply and the proxy turns them back with failureOf, so
 * the two must agree on the error names.
 */
#include "Mirvak/recording/automation/RecordingAutomationBus.h"

#include "Mirvak/recording/automation/RecordingAutomationUnavailable.h"
#include "MirvakCore/archive/library/CatalogError.h"

#include <QDBusError>
#include <QDBusMetaType>

namespace mirvak {

void RecordingAutomationBus::registerTypes() {
    qDBusRegisterMetaType<Choice>();
    qDBusRegisterMetaType<QList<Choice>>();
}

// `failure` must not be null, since rethrowing a null pointer is undefined; replyDone checks
// first. Rethrowing is how the type held inside is found.
std::pair<QString, QString> RecordingAutomationBus::errorReply(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RecordingAutomationUnavailable& error) {
        return {unavailableError, QString::fromStdString(error.description())};
    } catch (const CancellationError& error) {
        return {cancelledError, QString::fromUtf8(error.what())};
    } catch (...) {
        return {refusedError, QString::fromStdString(describe(failure))};
    }
}

// Only unavailability and cancellation regain their own type, with their own standard text.
// Everything else, a refusal or a timeout alike, becomes a CatalogError carrying the received
// text.
std::exception_ptr RecordingAutomationBus::failureOf(const QString& errorName, const QString& text) {
    if (errorName == QLatin1String(unavailableError) || errorName == QDBusError::errorString(QDBusError::ServiceUnknown)) {
        // No copy of the application on the bus, or it left while answering.
        return std::make_exception_ptr(RecordingAutomationUnavailable());
    }
    if (errorName == QLatin1String(cancelledError)) {
        return std::make_exception_ptr(CancellationError());
    }
    return std::make_exception_ptr(CatalogError::invalid(text.toStdString()));
}

QDBusArgument& operator<<(QDBusArgument& argument, const RecordingAutomationBus::Choice& choice) {
    argument.beginStructure();
    argument << choice.id << choice.name;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order operator<< writes them: both are strings, so a swap would go
// unnoticed.
const QDBusArgument& operator>>(const QDBusArgument& argument, RecordingAutomationBus::Choice& choice) {
    argument.beginStructure();
    argument >> choice.id >> choice.name;
    argument.endStructure();
    return argument;
}

} // namespace mirvak
