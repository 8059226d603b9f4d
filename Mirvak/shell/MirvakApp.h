#pragma once

#include "Mirvak/search-views/PaletteReviewContext.h"
#include "Mirvak/calendar-views/MeetingBriefWindow.h"
#include "Mirvak/shell/AppDelegate.h"
#include "Mirvak/shell/MainWindowSlots.h"
#include "Mirvak/shell/TrayMenu.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/shell/SettingsWindow.h"
#include "Mirvak/ui/Theme.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace mirvak {

class ApplicationSettings;
class CommandPalettePresenter;
class DesktopAppearance;
class MainWindow;
class PossibleCallSource;
class SingleInstance;
class RecordingLibraryPreparing;
class UserDefaults;
class WallpaperSetting;

// The interactive application: the delegate, the one library start-up, the
// main windows and the tray icon. Closing the last window leaves it running
// while the tray icon shows, the way back to it. Without a tray icon the
// user could reach a hidden application only by starting it again, so
// there the user's closing of the last window quits it the ordinary way;
// while a meeting records that window is minimised instead, so that the
// recording is neither ended by a window nor out of reach.
// The launch runs once, whether or not a tray exists: the start-up prepares
// the library, then the delegate is configured (or, when the start-up
// failed, the main window opens on its problem).
class MirvakApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::vector<std::string> arguments;
        bool runningTests = false;
        std::shared_ptr<UserDefaults> defaults;                  // the standard file when empty
        std::shared_ptr<RecordingLibraryPreparing> preparation;  // the standard one when empty
        RecordingLibraryStartup::StoreFactory makeStore;         // the standard recorder when empty
        MainWindowSlots screens;
        // The settings panes; "General" is the application's own when empty.
        SettingsPanes settingsPanes;
        AppDelegate::Options delegate;
        // Whether a tray can show the icon; QSystemTrayIcon's answer when
        // absent.
        std::optional<bool> trayAvailable;
        // The desktop's appearance; asked of the desktop's settings portal
        // (and followed as it changes) when absent.
        std::optional<Theme::Scheme> scheme;
        std::optional<bool> increasedContrast;
        // The bus the settings portal is asked on; the session bus when
        // absent.
        std::optional<QDBusConnection> desktopBus;
        // Whether to leave animations out; the desktop's setting when absent.
        std::optional<bool> reduceMotion;
    };

    explicit MirvakApp(Options options, QObject* parent = nullptr);
    ~MirvakApp() override;

    // The launch: the tray icon when wanted, the launch presentation, the
    // library start-up. Call once, with the event loop about to run.
    void launch();
    // What later copies hand over: "show yourself", links (to the link
    // router, in order) and launcher actions (to the delegate).
    void follow(SingleInstance& instance);

    AppDelegate& delegate() { return *delegate_; }
    RecordingLibraryStartup& startup() { return *startup_; }
    ApplicationSettings& settings() { return *settings_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // Whether the desktop shows the tray icon now: it is wanted and a tray
    // can show it.
    bool trayIconShown() const;
    QMenu* trayMenu() const { return trayMenu_; }
    Theme theme() const { return theme_; }
    // The wallpaper behind the main windows, installed for every window.
    WallpaperSetting& wallpaper() const { return *wallpaper_; }
    bool reduceMotion() const { return reduceMotion_; }
    // A new main window, shown.
    MainWindow* openMainWindow();
    std::vector<MainWindow*> mainWindows() const;
    // The one settings window, opened or brought forward.
    SettingsWindow* openSettingsWindow();
    SettingsWindow* settingsWindow() const { return settingsWindow_; }
    // The one "Meeting Brief" window, opened or brought forward; none
    // while the library is not ready.
    MeetingBriefWindow* openMeetingBriefWindow();
    MeetingBriefWindow* meetingBriefWindow() const { return briefWindow_; }
    // Quick Open…: opens the command palette in a main window (opening one
    // when none can show it), or closes it.
    void quickOpen(PaletteReviewContext review);
    CommandPalettePresenter& palette() const { return *palette_; }

    // Whether the launch is the plain start of the application (not for a
    // link, not at login).
    static bool isDefaultLaunch(const std::vector<std::string>& arguments);

protected:
    // Follows the user's closing of windows for the last one's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTray();
    // Tells the recorder whether the tray icon shows, for the texts that
    // say where the controls are.
    void tellTrayState();
    // Whether a window the user works in (not a panel or a menu) shows,
    // minimised or not, besides `closing`.
    static bool windowsLeft(const QWidget* closing = nullptr);
    // After the user closed what was the last window: quits when no window
    // came in its place once the closing is over (`confirming`: the turn
    // after, so that a window that hands over to another has shown it).
    void checkWindowsLeft(bool confirming);
    void updateTrayMenu();
    TrayMenu::Services trayServices(RecorderStore& store);
    // The meeting the tray's brief names. The menu is built again on every
    // change of the recorder (a running recording changes it several times
    // a second), and the nearest meeting is a pass over every calendar
    // event: it is worked out again only when the calendar changed, the
    // minute turned or the horizon differs.
    std::optional<CalendarEvent> trayBrief(RecorderStore& store, Date now, double horizon);
    PossibleCallSource* trayCallSource(RecorderStore& store);
    void followDesktopAppearance();
    void applyTheme();
    void launchFinished();
    // Gives the window's ready content its palette host (once).
    void attachPalette(MainWindow& window);

    Options options_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<RecordingLibraryStartup> startup_;
    ApplicationSettings* settings_ = nullptr;
    WallpaperSetting* wallpaper_ = nullptr;
    DesktopAppearance* appearance_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    Theme theme_;
    bool reduceMotion_ = false;
    bool launched_ = false;
    bool windowsCheckPending_ = false;
    QMetaObject::Connection storeFollowing_;
    const RecorderStore* trayCallsStore_ = nullptr;
    PossibleCallSource* trayCalls_ = nullptr;
    struct TrayBrief {
        const RecorderStore* store = nullptr; // none: nothing known
        std::int64_t minute = 0;
        double horizon = 0;
        std::optional<CalendarEvent> next;
    };
    TrayBrief trayBrief_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<MeetingBriefWindow> briefWindow_;
    CommandPalettePresenter* palette_ = nullptr;
};

// The interactive role: builds the QApplication, claims the single-instance
// name, and runs the event loop. Answers the process's exit status.
int runInteractiveApplication(int argc, char** argv, const std::vector<std::string>& arguments, bool runningTests);

} // namespace mirvak
