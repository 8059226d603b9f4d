#pragma once

#include "Mirvak/recording/automation/AutomationCancellation.h"
#include "Mirvak/recording/automation/RecordingAutomationActions.h"
#include "Mirvak/recording/automation/RecordingAutomationBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <functional>

namespace mirvak {

class RecordingAutomation;

// The application's recording automation on the session bus, served on
// the object that answers org.freedesktop.Application (create it as that
// object's child before the object is registered). Every method replies
// later, once the automation has answered; a caller that leaves the bus
// cancels its request's waits (a command already given stays given).
//
// Threading: GUI thread; calls arrive there.
class RecordingAutomationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.mirvak.RecordingAutomation")

public:
    RecordingAutomationAdaptor(QObject* object, RecordingAutomation& automation, QDBusConnection connection);

public slots:
    // Keys "title", "microphone" and "window", each a string; an absent key
    // is an absent input.
    void Start(const QVariantMap& inputs, const QDBusMessage& message);
    void StartRecording(const QDBusMessage& message);
    void PauseRecording(const QDBusMessage& message);
    void ResumeRecording(const QDBusMessage& message);
    void StopRecording(const QDBusMessage& message);
    void MarkMoment(const QDBusMessage& message);
    QString Status(const QDBusMessage& message, double& elapsedSeconds, QString& title);
    QList<RecordingAutomationBus::Choice> Microphones(const QDBusMessage& message);
    QList<RecordingAutomationBus::Choice> Windows(const QDBusMessage& message);
    void OpenMeeting(const QString& meetingID, const QDBusMessage& message);
    // The summary settings a processing request would go out under:
    // whether the user must consent, the destination and key texts of the
    // question, and the token RequestProcessing takes back. With
    // `requireEnabled` (a summary is asked for) summaries must be on.
    bool SummarySettings(bool requireEnabled, const QDBusMessage& message, QString& destination,
                         QString& keyDescription, QString& settingsToken);
    // Transcription (and a summary, when summaries are on) of the meeting,
    // refused when the settings no longer match the token.
    void RequestProcessing(const QString& meetingID, const QString& settingsToken, const QDBusMessage& message);

signals:
    // What the widget shows changed: it reloads. `kind` is the widget's
    // kind, "MirvakRecorder".
    void WidgetTimelinesChanged(const QString& kind);

private:
    // Holds the reply back, cancels when the caller leaves, and hands the
    // request's cancellation and a one-shot "answered" to `run`.
    void answerLater(const QDBusMessage& message,
                     const std::function<void(AutomationCancellation, std::function<void()> answered)>& run);
    void replyDone(const QDBusMessage& message, std::exception_ptr failure);
    // Microphones() and Windows(): the automation's list as (id, name) pairs.
    template <class Entity>
    void answerChoices(const QDBusMessage& message,
                       void (RecordingAutomation::*list)(AutomationCancellation,
                                                         RecordingAutomationActions::Answer<std::vector<Entity>>));
    void command(const QDBusMessage& message,
                 void (RecordingAutomation::*operation)(AutomationCancellation, RecordingAutomationActions::Done));

    RecordingAutomation& automation_;
    QDBusConnection connection_;
};

} // namespace mirvak
