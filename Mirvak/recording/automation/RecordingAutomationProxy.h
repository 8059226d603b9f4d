#pragma once

#include "Mirvak/recording/automation/AutomationSummarySettings.h"
#include "Mirvak/recording/automation/RecordingAutomationActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace mirvak {

// The application's recording automation as a script's process reaches
// it: each call goes over the session bus (with a 60 s limit, since the
// application's own waits may take longer than the bus's default) and
// its error replies come back as the failures they stand for.
//
// Threading: the thread of its event loop.
class RecordingAutomationProxy : public QObject, public RecordingAutomationActions {
    Q_OBJECT

public:
    explicit RecordingAutomationProxy(QDBusConnection connection, QObject* parent = nullptr);

    // Whether a copy of the application owns the bus name now.
    bool isServed() const;
    // The lookup for RecordingAutomation::waitForActions: this proxy once
    // the application is on the bus.
    std::function<RecordingAutomationActions*()> lookup();

    void status(AutomationCancellation cancellation, Answer<RecorderAutomationSnapshot> answer) override;
    void start(std::optional<std::string> title, std::optional<std::string> microphone,
               std::optional<std::string> window, AutomationCancellation cancellation, Done done) override;
    void pause(AutomationCancellation cancellation, Done done) override;
    void resume(AutomationCancellation cancellation, Done done) override;
    void stop(AutomationCancellation cancellation, Done done) override;
    void markMoment(AutomationCancellation cancellation, Done done) override;
    void microphones(AutomationCancellation cancellation,
                     Answer<std::vector<RecordingMicrophoneEntity>> answer) override;
    void windows(AutomationCancellation cancellation, Answer<std::vector<RecordingWindowEntity>> answer) override;

    // The meeting intents that act through the application.
    void openMeeting(const std::string& meetingID, Done done);
    void summarySettings(bool requireEnabled, Answer<AutomationSummarySettings> answer);
    void requestProcessing(const std::string& meetingID, const std::string& settingsToken, Done done);
    // org.freedesktop.Application.Activate: the running copy brings its main
    // window forward. `done` gets the bus's failure, if any.
    void activate(Done done);

private:
    // Sends the call and hands the reply (or the failure) on.
    void call(const QString& method, const QList<QVariant>& arguments,
              std::function<void(const QDBusMessage& reply, std::exception_ptr failure)> then);
    void callOn(const QString& interface, const QString& method, const QList<QVariant>& arguments,
                std::function<void(const QDBusMessage& reply, std::exception_ptr failure)> then);
    void command(const char* method, Done done);
    template <class Entity>
    void choices(const char* method, Answer<std::vector<Entity>> answer);

    QDBusConnection connection_;
};

} // namespace mirvak
