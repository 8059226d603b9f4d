/*
 * Each slot here answers its D-Bus call by hand, some time after the slot itself has returned. The
 * slot copies its arguments and goes through answerLater, which holds back the automatic reply and
 * watches the caller, then starts an operation on the automation. The operation's callback first
 * calls `answered` to end the watch, then sends either values or, through replyDone, an empty or
 * error reply. Callbacks hold the adaptor through a QPointer, because it may be destroyed while an
 * operation is still under way.
 */
#include "Mirvak/recording/automation/RecordingAutomationAdaptor.h"

#include "Mirvak/recording/automation/MeetingProcessingIntents.h"
#include "Mirvak/recording/automation/RecordingAutomation.h"

#include <QDBusServiceWatcher>
#include <QPointer>

namespace mirvak {

namespace {

// Tells an absent key from an empty text: without "title" the result is nullopt, while "title" set
// to "" gives an engaged empty string. A value that QVariant cannot turn into text also arrives as
// an empty string.
std::optional<std::string> input(const QVariantMap& inputs, const char* key) {
    const auto found = inputs.constFind(QString::fromLatin1(key));
    if (found == inputs.constEnd()) {
        return std::nullopt;
    }
    return found->toString().toStdString();
}

} // namespace

// `automation` is kept by reference and used by the slots, so it must outlive the adaptor. The
// automation's signal is chained to the adaptor's own, which QtDBus then emits on the bus.
RecordingAutomationAdaptor::RecordingAutomationAdaptor(QObject* object, RecordingAutomation& automation,
                                                       QDBusConnection connection)
    : QDBusAbstractAdaptor(object), automation_(automation), connection_(std::move(connection)) {
    RecordingAutomationBus::registerTypes();
    connect(&automation, &RecordingAutomation::widgetTimelinesChanged, this,
            &RecordingAutomationAdaptor::WidgetTimelinesChanged);
}

// `run` is called before this returns, so its closure may use `this` directly. Whatever it passes
// on to the automation may be called much later and must not.
void RecordingAutomationAdaptor::answerLater(
    const QDBusMessage& message,
    const std::function<void(AutomationCancellation, std::function<void()> answered)>& run) {
    // Without this QtDBus would send the slot's return value and output parameters as the reply as
    // soon as the slot returns.
    message.setDelayedReply(true);
    AutomationCancellation cancellation;
    // A script stopped with Ctrl+C leaves the bus: its waits end.
    auto* watcher = new QDBusServiceWatcher(message.service(), connection_,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    // For a received message, service() is the sender's unique bus name, so this fires when that
    // one connection goes away, not when some other script does.
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher, [cancellation] { cancellation.cancel(); });
    // The watcher is a child of the adaptor and may already have been deleted with it when the
    // answer comes; the guard is null then.
    QPointer<QDBusServiceWatcher> guard(watcher);
    run(cancellation, [guard] {
        if (guard) {
            // Deferred rather than immediate, since the answer may come from inside the watcher's
            // own signal, when cancelling makes the operation finish at once.
            guard->deleteLater();
        }
    });
}

// Ends a request that has no values to return: a null `failure` sends an empty reply, which the
// caller reads as success. Any other failure is sent as an error name and text. Slots that return
// values also come here for their failures.
void RecordingAutomationAdaptor::replyDone(const QDBusMessage& message, std::exception_ptr failure) {
    if (failure) {
        const auto [name, text] = RecordingAutomationBus::errorReply(failure);
        connection_.send(message.createErrorReply(name, text));
    } else {
        connection_.send(message.createReply());
    }
}

void RecordingAutomationAdaptor::Start(const QVariantMap& inputs, const QDBusMessage& message) {
    const auto title = input(inputs, "title");
    const auto microphone = input(inputs, "microphone");
    const auto window = input(inputs, "window");
    QPointer<RecordingAutomationAdaptor> self(this);
    // The inputs are captured by value because `inputs` and the locals are gone once the slot
    // returns, while the start may still be waiting.
    answerLater(message, [this, self, message, title, microphone, window](AutomationCancellation cancellation,
                                                                          std::function<void()> answered) {
        automation_.start(title, microphone, window, cancellation, [self, message, answered](std::exception_ptr f) {
            // Comes before the check of `self`, so the watch is ended on every path. The reply
            // itself needs the adaptor's connection and is dropped when the adaptor is gone.
            answered();
            if (self) {
                self->replyDone(message, f);
            }
        });
    });
}

// The empty map leaves title, microphone and window all absent.
void RecordingAutomationAdaptor::StartRecording(const QDBusMessage& message) { Start({}, message); }

// Shared by the operations that take nothing but a cancellation and report only success or
// failure. The member pointer selects which one runs; an operation with inputs needs its own slot,
// as Start does.
void RecordingAutomationAdaptor::command(const QDBusMessage& message,
                                         void (RecordingAutomation::*operation)(AutomationCancellation,
                                                                                RecordingAutomationActions::Done)) {
    QPointer<RecordingAutomationAdaptor> self(this);
    answerLater(message, [this, self, message, operation](AutomationCancellation cancellation,
                                                          std::function<void()> answered) {
        (automation_.*operation)(cancellation, [self, message, answered](std::exception_ptr failure) {
            answered();
            if (self) {
                self->replyDone(message, failure);
            }
        });
    });
}

void RecordingAutomationAdaptor::PauseRecording(const QDBusMessage& message) {
    command(message, &RecordingAutomation::pause);
}

void RecordingAutomationAdaptor::ResumeRecording(const QDBusMessage& message) {
    command(message, &RecordingAutomation::resume);
}

void RecordingAutomationAdaptor::StopRecording(const QDBusMessage& message) {
    command(message, &RecordingAutomation::stop);
}

void RecordingAutomationAdaptor::MarkMoment(const QDBusMessage& message) {
    command(message, &RecordingAutomation::markMoment);
}

// QtDBus treats the return value and the non-const references as outputs, so the signature
// announces three values: state, elapsed seconds, title. What is put in them here is not sent,
// because the reply is delayed; the callback builds the real one.
QString RecordingAutomationAdaptor::Status(const QDBusMessage& message, double& elapsedSeconds, QString& title) {
    elapsedSeconds = 0;
    title.clear();
    QPointer<RecordingAutomationAdaptor> self(this);
    answerLater(message, [this, self, message](AutomationCancellation cancellation, std::function<void()> answered) {
        automation_.status(cancellation, [self, message, answered](RecorderAutomationSnapshot snapshot,
                                                                   std::exception_ptr failure) {
            answered();
            if (!self) {
                return;
            }
            if (failure) {
                self->replyDone(message, failure);
                return;
            }
            // The values go out in the order of the declared outputs.
            // RecordingAutomationProxy::status reads them by position and refuses a reply that
            // does not have exactly three.
            QDBusMessage reply = message.createReply();
            reply << QString::fromUtf8(rawValue(snapshot.state).data(), rawValue(snapshot.state).size())
                  << snapshot.elapsedSeconds << QString::fromStdString(snapshot.title);
            self->connection_.send(reply);
        });
    });
    // A placeholder to satisfy the signature; the delayed reply carries the state.
    return {};
}

namespace {

// Builds the reply for a list of any entity with string `id` and `name`, keeping the list's order.
// An empty list still produces one argument, an empty array, rather than a reply without
// arguments.
template <class Entity>
QDBusMessage choicesReply(const QDBusMessage& message, const std::vector<Entity>& entities) {
    QList<RecordingAutomationBus::Choice> choices;
    for (const Entity& entity : entities) {
        choices.append({QString::fromStdString(entity.id), QString::fromStdString(entity.name)});
    }
    QDBusMessage reply = message.createReply();
    // Wrapping the list in a QVariant works on the bus only because registerTypes has registered
    // both Choice and its list.
    reply << QVariant::fromValue(choices);
    return reply;
}

} // namespace

// Same course as `command`, but for operations that answer with a list. On failure the entities
// are ignored and only the error is sent.
template <class Entity>
void RecordingAutomationAdaptor::answerChoices(
    const QDBusMessage& message,
    void (RecordingAutomation::*list)(AutomationCancellation,
                                      RecordingAutomationActions::Answer<std::vector<Entity>>)) {
    QPointer<RecordingAutomationAdaptor> self(this);
    answerLater(message, [this, self, message, list](AutomationCancellation cancellation,
                                                     std::function<void()> answered) {
        (automation_.*list)(cancellation, [self, message, answered](std::vector<Entity> entities,
                                                                    std::exception_ptr failure) {
            answered();
            if (!self) {
                return;
            }
            if (failure) {
                self->replyDone(message, failure);
                return;
            }
            self->connection_.send(choicesReply(message, entities));
        });
    });
}

// The return type is what gives QtDBus the announced signature, an array of (id, name) structures;
// the empty list returned is not sent.
QList<RecordingAutomationBus::Choice> RecordingAutomationAdaptor::Microphones(const QDBusMessage& message) {
    answerChoices<RecordingMicrophoneEntity>(message, &RecordingAutomation::microphones);
    return {};
}

QList<RecordingAutomationBus::Choice> RecordingAutomationAdaptor::Windows(const QDBusMessage& message) {
    answerChoices<RecordingWindowEntity>(message, &RecordingAutomation::windows);
    return {};
}

void RecordingAutomationAdaptor::OpenMeeting(const QString& meetingID, const QDBusMessage& message) {
    QPointer<RecordingAutomationAdaptor> self(this);
    const std::string id = meetingID.toStdString();
    answerLater(message, [this, self, message, id](AutomationCancellation cancellation,
                                                   std::function<void()> answered) {
        automation_.openMeeting(id, cancellation, [self, message, answered](std::exception_ptr failure) {
            answered();
            if (self) {
                self->replyDone(message, failure);
            }
        });
    });
}

// Four outputs in this order: the returned consent flag, destination, key description and token.
// As in Status, the values set before returning only fill the signature.
bool RecordingAutomationAdaptor::SummarySettings(bool requireEnabled, const QDBusMessage& message, QString& destination,
                                                 QString& keyDescription, QString& settingsToken) {
    destination.clear();
    keyDescription.clear();
    settingsToken.clear();
    QPointer<RecordingAutomationAdaptor> self(this);
    answerLater(message, [this, self, message, requireEnabled](AutomationCancellation cancellation,
                                                               std::function<void()> answered) {
        automation_.recorderStore(cancellation, [self, message, answered, requireEnabled](RecorderStore* store,
                                                                                          std::exception_ptr failure) {
            // The watch can end here already, since the rest of the work is done within this
            // callback and there is nothing left to cancel.
            answered();
            if (!self) {
                return;
            }
            AutomationSummarySettings settings;
            // `store` is dereferenced only when no failure was reported, so recorderStore has to
            // give a non-null store in that case.
            if (!failure) {
                try {
                    settings = MeetingProcessingIntents::describe(
                        MeetingProcessingIntents::summarySettingsForAutomation(*store, requireEnabled));
                } catch (...) {
                    // An exception is turned into the same kind of failure as one from
                    // recorderStore, so both leave through the error reply below. If it escaped,
                    // no reply would be sent and the caller would wait until its time limit.
                    failure = std::current_exception();
                }
            }
            if (failure) {
                self->replyDone(message, failure);
                return;
            }
            QDBusMessage reply = message.createReply();
            reply << settings.askConsent << QString::fromStdString(settings.destination)
                  << QString::fromStdString(settings.keyDescription) << QString::fromStdString(settings.settingsToken);
            self->connection_.send(reply);
        });
    });
    return false;
}

// Works in two steps: obtain the store, then ask for the processing with the token. The
// cancellation is given only to the first, so a caller that leaves ends the wait for the store but
// does not withdraw a request already made.
void RecordingAutomationAdaptor::RequestProcessing(const QString& meetingID, const QString& settingsToken,
                                                   const QDBusMessage& message) {
    QPointer<RecordingAutomationAdaptor> self(this);
    const std::string id = meetingID.toStdString();
    const std::string token = settingsToken.toStdString();
    answerLater(message, [this, self, message, id, token](AutomationCancellation cancellation,
                                                          std::function<void()> answered) {
        automation_.recorderStore(cancellation, [self, message, answered, id, token](RecorderStore* store,
                                                                                     std::exception_ptr failure) {
            // One closure ends the request for both steps. Unlike in SummarySettings, `answered`
            // waits inside it, because requestMeetingProcessing reports its outcome through a
            // callback.
            const auto reply = [self, message, answered](std::exception_ptr outcome) {
                answered();
                if (self) {
                    self->replyDone(message, outcome);
                }
            };
            if (failure) {
                reply(failure);
                return;
            }
            MeetingProcessingIntents::requestMeetingProcessing(*store, id, token, reply);
        });
    });
}

} // namespace mirvak
