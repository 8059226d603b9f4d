/*
 * Turns each request into an asynchronous D-Bus call and its reply into the result or failure the
 * caller expects. Public methods pack their arguments and pass through `call` to callOn, which
 * sends the message and later hands the reply to a closure that unpacks it. Values are read by
 * position, so they must match the outputs of the adaptor's slots. Cancellations are not sent
 * over: the application ends a request's waits when this process leaves the bus.
 */
#include "Mirvak/recording/automation/RecordingAutomationProxy.h"

#include "Mirvak/recording/automation/RecordingAutomationBus.h"

#include "MirvakCore/archive/library/store/CatalogError.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

namespace mirvak {

RecordingAutomationProxy::RecordingAutomationProxy(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
    RecordingAutomationBus::registerTypes();
}

// Asks the bus daemon and blocks until it answers. The result holds only for that moment: if the
// application leaves afterwards, the next call fails as unavailable.
bool RecordingAutomationProxy::isServed() const {
    // interface() is null without a connection to a bus daemon, so this has to come before the
    // question below.
    if (!connection_.isConnected() || connection_.interface() == nullptr) {
        return false;
    }
    const QDBusReply<bool> registered =
        connection_.interface()->isServiceRegistered(QString::fromLatin1(RecordingAutomationBus::serviceName));
    // An error from the daemon counts as not served.
    return registered.isValid() && registered.value();
}

// The name is looked up afresh each time the function is called, so repeated calls notice the
// application arriving. The function holds a plain `this` and must not be used after the proxy is
// destroyed.
std::function<RecordingAutomationActions*()> RecordingAutomationProxy::lookup() {
    return [this]() -> RecordingAutomationActions* { return isServed() ? this : nullptr; };
}

void RecordingAutomationProxy::call(const QString& method, const QList<QVariant>& arguments,
                                    std::function<void(const QDBusMessage&, std::exception_ptr)> then) {
    callOn(QString::fromLatin1(RecordingAutomationBus::interfaceName), method, arguments, std::move(then));
}

// Every request ends up here. `then` is called once from the event loop, with a null failure on
// success. The watcher is a child of the proxy, so destroying the proxy first means `then` is not
// called at all.
void RecordingAutomationProxy::callOn(const QString& interface, const QString& method,
                                      const QList<QVariant>& arguments,
                                      std::function<void(const QDBusMessage&, std::exception_ptr)> then) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(RecordingAutomationBus::serviceName),
                                                          QString::fromLatin1(RecordingAutomationBus::objectPath),
                                                          interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(message, RecordingAutomationBus::callTimeoutMilliseconds), this);
    // Connecting after the call was sent misses nothing: the watcher emits `finished` from the
    // event loop even if the reply is already there.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                // The watcher is still emitting, so it cannot be deleted on the spot. Scheduling
                // it first covers both ways out of this closure.
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                // A timeout or a lost connection also arrives as an error message, so this one
                // check covers them along with the application's own refusals.
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    then(reply, RecordingAutomationBus::failureOf(reply.errorName(), reply.errorMessage()));
                    return;
                }
                then(reply, nullptr);
            });
}

// For methods without arguments or results: the content of the reply is ignored and only the
// failure, null on success, is passed on.
void RecordingAutomationProxy::command(const char* method, Done done) {
    call(QString::fromLatin1(method), {},
         [done = std::move(done)](const QDBusMessage&, std::exception_ptr failure) { done(failure); });
}

void RecordingAutomationProxy::status(AutomationCancellation, Answer<RecorderAutomationSnapshot> answer) {
    call(QStringLiteral("Status"), {}, [answer = std::move(answer)](const QDBusMessage& reply, std::exception_ptr f) {
        if (f) {
            answer({}, f);
            return;
        }
        const QList<QVariant> values = reply.arguments();
        // The count is checked before any indexing. A reply with two values and one with an
        // unknown state name both give nullopt, and so end in the same error below.
        const auto state = values.size() == 3 ? recorderAutomationState(values[0].toString().toStdString())
                                              : std::nullopt;
        if (!state) {
            answer({}, std::make_exception_ptr(CatalogError::invalid("Mirvak answered with a status it cannot read.")));
            return;
        }
        answer({*state, clampedElapsedSeconds(values[1].toDouble()), values[2].toString().toStdString()}, nullptr);
    });
}

// Only the inputs that are present get a key, because the adaptor reads a missing key as an absent
// input. A title "Standup" alone sends a map with just "title"; an empty but present title is sent
// as "". The keys must be spelled as the adaptor's Start looks them up.
void RecordingAutomationProxy::start(std::optional<std::string> title, std::optional<std::string> microphone,
                                     std::optional<std::string> window, AutomationCancellation, Done done) {
    QVariantMap inputs;
    if (title) {
        inputs.insert(QStringLiteral("title"), QString::fromStdString(*title));
    }
    if (microphone) {
        inputs.insert(QStringLiteral("microphone"), QString::fromStdString(*microphone));
    }
    if (window) {
        inputs.insert(QStringLiteral("window"), QString::fromStdString(*window));
    }
    call(QStringLiteral("Start"), {inputs},
         [done = std::move(done)](const QDBusMessage&, std::exception_ptr failure) { done(failure); });
}

// The names given to `command` are those of the adaptor's slots, which QtDBus exports as they are
// spelled; renaming a slot means changing the text here too.
void RecordingAutomationProxy::pause(AutomationCancellation, Done done) { command("PauseRecording", std::move(done)); }
void RecordingAutomationProxy::resume(AutomationCancellation, Done done) {
    command("ResumeRecording", std::move(done));
}
void RecordingAutomationProxy::stop(AutomationCancellation, Done done) { command("StopRecording", std::move(done)); }
void RecordingAutomationProxy::markMoment(AutomationCancellation, Done done) {
    command("MarkMoment", std::move(done));
}

// Fetches a list of (id, name) pairs and makes an Entity of each, in the order received. Entity
// must be constructible from the two strings in that order.
template <class Entity>
void RecordingAutomationProxy::choices(const char* method, Answer<std::vector<Entity>> answer) {
    call(QString::fromLatin1(method), {},
         [answer = std::move(answer)](const QDBusMessage& reply, std::exception_ptr failure) {
             if (failure) {
                 answer({}, failure);
                 return;
             }
             QList<RecordingAutomationBus::Choice> listed;
             // Stays empty if the reply has no argument, so that case is answered as an empty list
             // and not as a failure.
             if (!reply.arguments().isEmpty()) {
                 // QtDBus leaves an array of structures undecoded inside a QDBusArgument;
                 // extracting it here runs the operator>> of Choice for each element.
                 reply.arguments().first().value<QDBusArgument>() >> listed;
             }
             std::vector<Entity> entities;
             for (const auto& choice : listed) {
                 entities.push_back({choice.id.toStdString(), choice.name.toStdString()});
             }
             answer(std::move(entities), nullptr);
         });
}

void RecordingAutomationProxy::microphones(AutomationCancellation,
                                           Answer<std::vector<RecordingMicrophoneEntity>> answer) {
    choices<RecordingMicrophoneEntity>("Microphones", std::move(answer));
}

void RecordingAutomationProxy::windows(AutomationCancellation, Answer<std::vector<RecordingWindowEntity>> answer) {
    choices<RecordingWindowEntity>("Windows", std::move(answer));
}

void RecordingAutomationProxy::openMeeting(const std::string& meetingID, Done done) {
    call(QStringLiteral("OpenMeeting"), {QString::fromStdString(meetingID)},
         [done = std::move(done)](const QDBusMessage&, std::exception_ptr failure) { done(failure); });
}

// The token in the answer is the one to pass to requestProcessing, so this call comes first.
void RecordingAutomationProxy::summarySettings(bool requireEnabled, Answer<AutomationSummarySettings> answer) {
    call(QStringLiteral("SummarySettings"), {requireEnabled},
         [answer = std::move(answer)](const QDBusMessage& reply, std::exception_ptr failure) {
             if (failure) {
                 answer({}, failure);
                 return;
             }
             const QList<QVariant> values = reply.arguments();
             // Only the number of values is checked; the conversions below turn a value of an
             // unexpected type into false or an empty string.
             if (values.size() != 4) {
                 answer({}, std::make_exception_ptr(
                                CatalogError::invalid("Mirvak answered with summary settings it cannot read.")));
                 return;
             }
             // Consent flag, destination, key description, token: the order in which the adaptor's
             // SummarySettings writes them.
             answer({values[0].toBool(), values[1].toString().toStdString(), values[2].toString().toStdString(),
                     values[3].toString().toStdString()},
                    nullptr);
         });
}

void RecordingAutomationProxy::requestProcessing(const std::string& meetingID, const std::string& settingsToken,
                                                 Done done) {
    call(QStringLiteral("RequestProcessing"), {QString::fromStdString(meetingID), QString::fromStdString(settingsToken)},
         [done = std::move(done)](const QDBusMessage&, std::exception_ptr failure) { done(failure); });
}

// Goes to the same service and object as the other calls but to a different interface, hence
// callOn. The empty map is the one argument Activate takes, its platform data.
void RecordingAutomationProxy::activate(Done done) {
    callOn(QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"), {QVariantMap()},
           [done = std::move(done)](const QDBusMessage&, std::exception_ptr failure) { done(failure); });
}

} // namespace mirvak
