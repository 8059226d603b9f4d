#pragma once

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/settings/GlobalRecordingHotkey.h"
#include "Mirvak/ui/Theme.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace mirvak {

class DeepLinkRouter;
class LiveAssistantWindow;
class PossibleCallSource;
class RecordingIndicatorPanel;
class RecordingTrayIcon;
class OnboardingWindowController;
class WidgetSnapshotPublisher;
class DesktopTrackerNotifier;
class MeetingBriefNotifier;
class NotificationCenter;

// When the first window may be presented: the launch must be a default one
// (not started for a link, a launcher action or at login), the library
// start-up must have ended (with or without a recorder), and nothing
// presented yet. Moves only forward.
struct AppLaunchPresentation {
    std::optional<bool> isDefaultLaunch;
    bool libraryReady = false;
    bool presented = false;
    bool operator==(const AppLaunchPresentation&) const = default;

    // True exactly once, when all three hold; it then records the
    // presentation. Otherwise false, and nothing changes.
    bool claimPresentation() {
        if (isDefaultLaunch != true || !libraryReady || presented) {
            return false;
        }
        presented = true;
        return true;
    }
};

// Brings the first main window (a top-level widget that is not a tool
// window, is visible or minimised, and whose object name begins with
// "main") to the front, restoring it when minimised; runs `fallback` when
// there is none. Answers whether a window was found.
bool bringMainWindowToFront(const std::vector<QWidget*>& windows, const std::function<void()>& fallback);

// The application's delegate: answers launch, reopen (the running copy
// opened again), activation and the quit request, and once the library
// start-up has built the recorder wires every application-wide service to
// it, in a fixed order, exactly once.
//
// Threading: GUI thread only. Actions it hands out hold it and the recorder
// weakly.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // The wiring steps of configure(), in their order.
    enum class ConfigureStep {
        keepStore,
        holdSetupPresentation,
        automationMainWindowAction,
        onboardingWindow,
        launchPresentation,
        updates,
        cloudBackup,
        calendars,
        recordingTrayIcon,
        widgets,
        recordingIndicator,
        liveInsights,
        recordingHotkey,
        detectionHotkey,
        momentShortcut,
        askHotkey,
        momentHotkey,
        keyboardLayout,
        onboarding,
        browserGuide,
        detection,
        processing,
        desktopSearch,
        desktopSearchActivities,
        trackerNotifications,
        meetingBriefs,
        deepLinks,
    };
    // The wind-down steps of a quit, in their order.
    enum class ShutdownStep { cloudBackup, liveAssistant, liveInsights, onboarding, detection, processing };

    // What each step does to the recorder's services. The standard wiring
    // calls what the services offer today; tests record the order.
    class Wiring {
    public:
        virtual ~Wiring() = default;
        virtual void configure(ConfigureStep step, RecorderStore& store, AppDelegate& delegate);
        virtual void shutdown(ShutdownStep step, RecorderStore& store);
    };

    // The recorder's side of a quit. prepareForQuit answers, possibly after
    // waiting for moment and note writes, through its callback: false when
    // the application must stay open (an unsaved draft, a write that did
    // not end). requestStop asks the capture worker to stop, journalling the
    // reason.
    struct QuitOperations {
        std::function<void(RecorderStore&, std::function<void(bool mayQuit)>)> prepareForQuit;
        std::function<void(RecorderStore&, const std::string& reason)> requestStop;
        // Once the recording has stopped: the live assistant ends its work
        // and calls `done` after its last save.
        std::function<void(RecorderStore&, std::function<void()> done)> finishLiveAssistant;
        // Every empty member set to the recorder's own operation.
        QuitOperations completed() const;
    };

    struct Options {
        // The command line; "--show-browser-guide" asks for the guide.
        std::vector<std::string> arguments;
        // MIRVAK_RUNNING_TESTS was "1" at entry (read once by the entry,
        // never from the environment here).
        bool runningTests = false;
        std::shared_ptr<Wiring> wiring;
        QuitOperations quit;
        // The bus the desktop's notification service is asked on; the
        // session bus when absent.
        std::optional<QDBusConnection> notificationBus;
    };

    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    RecorderStore* store() const { return store_.data(); }
    const AppLaunchPresentation& launchPresentation() const { return launchPresentation_; }
    bool runningTests() const { return options_.runningTests; }
    // Keyword-tracker notifications and the router of notification clicks;
    // none while tests run.
    DesktopTrackerNotifier* trackerNotifier() const { return trackerNotifier_; }
    // The desktop's notification service, through which every notification
    // of the application is posted; none while tests run.
    NotificationCenter* notificationCenter() const { return notificationCenter_; }
    // Reminders of upcoming meetings; made always, off while tests run.
    MeetingBriefNotifier* briefNotifier() const { return briefNotifier_; }
    const std::vector<std::string>& arguments() const { return options_.arguments; }

    // Opens a new main window; set by the application object.
    std::function<void()> openMainWindow = [] {};
    // The looks the setup window is made with; set by the application
    // object, which also hands it later changes.
    std::function<Theme()> theme = [] { return Theme{}; };
    std::function<bool()> reduceMotion = [] { return false; };
    // The setup window ("Welcome to Mirvak"), made once the recorder exists
    // and kept (only hidden) for the life of the process.
    OnboardingWindowController* onboardingWindow() const { return onboardingWindow_.get(); }
    void makeOnboardingWindow(RecorderStore& store);
    // The tray icon's status and picture, made with the delegate and
    // attached to the recorder by configure().
    RecordingTrayIcon& recordingTrayIcon() const { return *recordingTrayIcon_; }
    // Where the tray learns of suggested calls; set by the application
    // object (none: never).
    std::function<PossibleCallSource*(RecorderStore&)> possibleCalls = [](RecorderStore&) {
        return static_cast<PossibleCallSource*>(nullptr);
    };
    // The floating recording status: none until the first notice, then
    // kept (and reused) for the rest of the process.
    RecordingIndicatorPanel* recordingIndicatorPanel() const { return recordingIndicatorPanel_.get(); }
    // The recorder's indicator told of a shown notice, or of none: makes
    // the panel on the first notice, aims it at the recorded window and
    // hands it the notice.
    void showRecordingIndicator(const std::optional<RecordingIndicatorNotice>& notice);
    // The widget's status publisher over `store`, replacing the previous one.
    void makeWidgetPublisher(RecorderStore& store);
    // The application's top-level windows, in stacking order; the
    // application object supplies QApplication::topLevelWidgets.
    std::function<std::vector<QWidget*>()> windows = [] { return std::vector<QWidget*>{}; };

    // Launch finished: records whether it was a default launch (false for a
    // link or a start at login) and presents the first window when ready.
    void launchFinished(bool isDefaultLaunch);
    // Marks the start-up as ended (also without a recorder) and presents.
    void setLibraryReady();
    void presentLaunchWindowIfReady();
    // Wires the services to `store`; only the first call while that
    // recorder lives has an effect.
    void configure(RecorderStore& store);
    // The running copy was opened again.
    void reopen();
    // The application became active: permissions granted in the desktop's
    // settings meanwhile are noticed at once.
    void becameActive();
    void activateMainWindow();

    // --- Links and launcher actions ---------------------------------------------
    // The one link router of the process, made on first use; attached to
    // the recorder by configure().
    DeepLinkRouter& deepLinks();
    // A launcher action ("--dock-action <name>" or ActivateAction): runs
    // when the launcher menu, built now, lists it enabled; before the
    // recorder exists it waits for configure() (the latest one is kept).
    void launcherAction(const std::string& name);

    // --- Global hot keys ------------------------------------------------------
    // Registers (or, not wanted, unregisters) the recording, mark-moment and
    // ask hot keys. Every failure is logged; the recording or moment key's
    // failure becomes detection's setup message, else the ask key's. It is
    // kept until the next registration and handed to detection when the
    // coordinator appears later.
    void registerHotkeys(bool wanted);
    // Takes or gives back the moment and ask keys when a recording starts
    // or ends.
    void recordingStateMayHaveChanged();
    // Hides the recording's floating panels ("Live Insights", "Ask About
    // This Call") once the recording they belong to has ended.
    void closeRecordingPanelsWhenRecordingEnds();
    const std::optional<std::string>& lastHotkeyError() const { return lastHotkeyError_; }
    // Shows the kept registration failure as detection's setup message,
    // once the recorder has a detection coordinator.
    void reportHotkeyError();
    // The user's mark-moment shortcut for its global hot key, registered
    // only while global hot keys are wanted. Throws the registration error;
    // the previous binding then stays.
    void applyMomentShortcut(const MomentShortcut& shortcut);
    void recordingHotkeyPressed();
    // The recording key could not start: the reason is told in the main
    // window when it is shown, else by a desktop notification.
    void recordingHotkeyRefused(const std::string& reason);
    void momentHotkeyPressed();
    // During a recording: hides the live assistant's window when it is shown
    // and active, shows it otherwise. Nothing when not recording.
    void askHotkeyPressed();
    // "Ask About This Call…": the live assistant's window, in front.
    void showLiveAssistant();

    // --- Quitting -------------------------------------------------------------
    enum class TerminateReply { now, cancel, later };
    // Every road to quitting (Quit items, Ctrl+Q, termination signals, the
    // session manager) comes here. Emits terminationApproved() once the
    // application may end: at once without a recorder; otherwise after the
    // wind-down, when no capture worker and no moment write remains. A
    // request while a quit is under way is ignored.
    TerminateReply requestQuit();
    bool beginQuit();
    bool isFinishingQuit() const { return finishingQuit_; }

signals:
    // The mark-moment hot key outside a recording while the application is
    // active: the review screen adds a note at its playhead.
    void reviewNoteAtPlayheadRequested();
    void terminationApproved();
    // The quit was refused and the application stays open.
    void terminationCancelled();

private:
    void makeHotkeys();
    bool hotkeysWanted() const;
    // Whether the keys that act on a running recording are taken now.
    bool recordingKeysWanted(bool wanted) const;

    void finishQuit();
    void windDown(bool mayQuit);
    void checkQuitComplete();

    Options options_;
    QPointer<RecorderStore> store_;
    AppLaunchPresentation launchPresentation_;
    bool finishingQuit_ = false;
    // The live assistant's finish during this wind-down: asked, and done.
    bool liveAssistantFinishing_ = false;
    bool liveAssistantFinished_ = false;
    QMetaObject::Connection quitWatch_;
    std::unique_ptr<GlobalRecordingHotkey> hotkey_;
    std::unique_ptr<GlobalRecordingHotkey> momentHotkey_;
    std::unique_ptr<GlobalRecordingHotkey> askHotkey_;
    std::optional<std::string> lastHotkeyError_;
    bool recordingKeysTaken_ = false;
    bool panelsRecording_ = false;
    // One floating window for the application, made on first use over the
    // recorder's live assistant session and kept (closing only hides it).
    LiveAssistantWindow* liveAssistantWindow();
    std::unique_ptr<LiveAssistantWindow> liveAssistantWindow_;
    DesktopTrackerNotifier* trackerNotifier_ = nullptr; // child
    NotificationCenter* notificationCenter_ = nullptr;  // child
    MeetingBriefNotifier* briefNotifier_ = nullptr;     // child
    // Tells a late answer of prepareForQuit from the current negotiation's.
    int quitNegotiation_ = 0;
    std::unique_ptr<DeepLinkRouter> deepLinks_;
    std::optional<std::string> pendingLauncherAction_;
    std::unique_ptr<OnboardingWindowController> onboardingWindow_;
    std::unique_ptr<WidgetSnapshotPublisher> widgetPublisher_;
    std::unique_ptr<RecordingTrayIcon> recordingTrayIcon_;
    std::unique_ptr<RecordingIndicatorPanel> recordingIndicatorPanel_;
};

} // namespace mirvak
