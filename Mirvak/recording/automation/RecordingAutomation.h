#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/recording/automation/AutomationPoll.h"
#include "Mirvak/recording/automation/RecordingAutomationActions.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace mirvak {

// The one gate through which everything outside the recording screens
// drives the recorder: scripts (`Mirvak intent`), the widget's buttons and
// the widget's status. Each request waits for the recorder store, makes
// its checks, gives one command and waits, by polling every 100 ms, until
// the recorder has really reached the state asked for. Only one start,
// pause, resume or stop runs at a time; another is refused, never queued.
// Every refusal is a short sentence the caller shows as it stands.
//
// Threading: GUI thread only; waits never block it.
class RecordingAutomation : public QObject, public RecordingAutomationActions {
    Q_OBJECT

public:
    // Reads the elapsed time of the recording in `folder` (paused: the
    // recorded length) and answers on the GUI thread.
    using ElapsedReader = std::function<void(RecorderStore& store, const std::filesystem::path& folder, bool paused,
                                             Answer<double> answer)>;

    static constexpr int storeWaitLimit = 100;
    static constexpr int transitionWaitLimit = 200;

    explicit RecordingAutomation(QObject* parent = nullptr);
    ~RecordingAutomation() override;

    // The application's instance, made on first use, kept for the process.
    static RecordingAutomation& shared();

    // The process-wide registration slot: empty until library start-up has
    // built the recorder. It holds the automation weakly.
    static void setCurrent(RecordingAutomation* automation);
    static RecordingAutomationActions* current();
    // Waits (up to 100 checks 100 ms apart) for the slot to be filled and
    // answers with what it holds, or RecordingAutomationUnavailable.
    static void registeredActions(AutomationCancellation cancellation, Answer<RecordingAutomationActions*> answer,
                                  AutomationPoll::Sleeper sleeper = AutomationPoll::timerSleeper());
    // The same wait over any lookup (a script's process looks for the
    // application on the bus).
    static void waitForActions(std::function<RecordingAutomationActions*()> lookup,
                               AutomationCancellation cancellation, Answer<RecordingAutomationActions*> answer,
                               AutomationPoll::Sleeper sleeper = AutomationPoll::timerSleeper());

    void setRecorder(RecorderStore* recorder);
    RecorderStore* recorder() const { return recorder_.data(); }
    void setPresentMainWindow(std::function<void()> present) { presentMainWindow_ = std::move(present); }
    void setReadElapsed(ElapsedReader reader) { readElapsed_ = std::move(reader); }
    // Tests sleep without time passing.
    void setSleeper(AutomationPoll::Sleeper sleeper) { sleeper_ = std::move(sleeper); }
    bool commandInFlight() const { return commandInFlight_; }

    // Waits (up to 100 checks 100 ms apart) for the recorder store.
    void recorderStore(AutomationCancellation cancellation, Answer<RecorderStore*> answer);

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
    // Shows the meeting in the main window and brings the window forward.
    void openMeeting(std::string id, AutomationCancellation cancellation, Done done);

    // Tells the widget to reload what it shows (the bus signal
    // WidgetTimelinesChanged).
    void reloadWidgetTimelines(const std::string& kind) { emit widgetTimelinesChanged(QString::fromStdString(kind)); }

    // The reader the application uses: the manifest, read on the store's
    // catalog service.
    ElapsedReader manifestElapsedReader();
    // Digits only with an optional leading plus sign, within 32 bits.
    static std::optional<std::uint32_t> windowNumber(const std::string& text);

signals:
    void widgetTimelinesChanged(const QString& kind);

private:
    enum class Command { stop,
                         resume,
                         pause };

    // Takes the in-flight flag, or refuses at once; `done` clears it.
    bool admit(Done& done);
    void perform(Command command, AutomationCancellation cancellation, Done done);
    void refreshSources(RecorderStore& store, AutomationCancellation cancellation, Done done);
    // The recorder's sources refreshed, then listed by `list` (given null
    // when the store went meanwhile): what the microphone and window
    // queries answer.
    template <class Entity>
    void refreshedSources(AutomationCancellation cancellation, Answer<std::vector<Entity>> answer,
                          std::vector<Entity> (*list)(const RecorderStore* store));
    void waitForTransition(RecorderStore& store, AutomationCancellation cancellation, std::function<bool()> reached,
                           Done done);
    static RecorderAutomationState stateOf(const RecorderStore& store);
    // The deep link of the meeting, once the store has read the library.
    void showMeeting(RecorderStore& store, const std::string& id, const Done& done);

    QPointer<RecorderStore> recorder_;
    bool commandInFlight_ = false;
    std::function<void()> presentMainWindow_;
    ElapsedReader readElapsed_;
    AutomationPoll::Sleeper sleeper_ = AutomationPoll::timerSleeper();
};

} // namespace mirvak
