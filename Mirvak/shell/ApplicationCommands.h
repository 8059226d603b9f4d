#pragma once

#include "Mirvak/recorder/MomentShortcut.h"
#include "Mirvak/ui/MenuEntry.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace mirvak {

struct ArchiveEntry;
class FocusedValues;
class RecorderStore;
class RecordingLibraryStartup;

// The menu bar of one main window, built from one command model:
//
//   Mirvak  About Mirvak, Check for Updates…, Settings… (Ctrl+,),
//           Quit Mirvak (Ctrl+Q)
//   File    New Recording… (Ctrl+N), Quick Open… (Ctrl+K),
//           Start Recording (Ctrl+Shift+R),
//           Stop Recording (Ctrl+Alt+R), Mark Moment / Add Note at
//           Playhead (the user's moment shortcut; only with a recorder)
//   Edit    (the window's undo items), Copy Link to Current Time
//           (Ctrl+Shift+C), Copy Markdown Link to Current Time
//           (Ctrl+Alt+Shift+C), then the find commands
//           (ArchiveSearchCommands)
//   View    the transcript toggle, the archive's presentations
//           (ArchiveViewModeCommands)
//   Go      the archive's sections and Explore pages (GoCommands)
//   Meeting the reviewed meeting's commands (MeetingCommands)
//   Playback  Play/Pause, Skip Back 15 Seconds (Ctrl+Shift+Left), Skip
//           Forward 15 Seconds (Ctrl+Shift+Right), Faster (Ctrl+Alt+.),
//           Slower (Ctrl+Alt+,), Normal Speed, Skip Silence (a toggle);
//           acting on the review of the window
//
// Enabling follows the recorder (every changed()) and the window's focused
// values (the review publishes into them). Menus open on screen stay open
// while they update. Command sets of other screens add menus of their own
// later; absent ones leave no menu.
//
// Threading: GUI thread only.
class ApplicationCommands : public QObject {
    Q_OBJECT

public:
    // What the enabling rules read.
    struct Facts {
        bool hasRecorder = false;
        bool recording = false;      // RecorderStore::isRecording: a worker, a pause or a reserved start
        bool windowSelected = false; // a meeting window is chosen for recording
        bool canCheckForUpdates = false;
        bool canMarkMoment = false;
        bool reviewNote = false;     // the focused review can add a note at its playhead
        bool reviewDeepLink = false; // the focused review serves the link commands
        MomentShortcut momentShortcut;
        // The focused review's playback and speed commands.
        bool hasPlayback = false;
        bool playing = false;
        bool hasSpeed = false;
        float speed = 1;
        bool skipsSilence = false;
        bool canSkipSilence = false;
        bool operator==(const Facts&) const = default;
    };
    static Facts facts(const RecorderStore* store, const FocusedValues& focused);

    // What the items do.
    struct Actions {
        std::function<void()> about;
        std::function<void()> checkForUpdates;
        std::function<void()> settings;
        std::function<void()> quit;
        std::function<void()> newRecording;
        std::function<void()> quickOpen;
        std::function<void()> startRecording;
        std::function<void()> stopRecording;
        std::function<void()> markMoment;
        std::function<void()> copyLink;
        std::function<void()> copyMarkdownLink;
        std::function<void()> togglePlayback;
        std::function<void(double)> skip;
        std::function<void(float)> setSpeed;
        std::function<void(bool)> setSkipsSilence;
    };

    static std::vector<MenuEntry> applicationMenu(const Facts& facts, const Actions& actions);
    static std::vector<MenuEntry> fileMenu(const Facts& facts, const Actions& actions);
    static std::vector<MenuEntry> deepLinkCommands(const Facts& facts, const Actions& actions);
    static std::vector<MenuEntry> playbackMenu(const Facts& facts, const Actions& actions);

    // "New Recording…" as the menus run it: while nothing records, no
    // meeting selected, the archive closed and onboarding dismissed, so that
    // every main window shows its new-recording screen. Opens no window.
    static void newRecording(RecorderStore& store);
    // "Start Recording" on a later turn of the event loop, with the
    // recorder's current options; an incomplete setup opens the recording
    // setup. The recorder reports failures itself.
    static void startRecording(RecordingLibraryStartup& startup);

    struct Hooks {
        std::function<void()> about;
        std::function<void()> settings;
        std::function<void()> quit;
        std::function<void()> quickOpen;
        // A section of the Go menu was chosen.
        std::function<void()> sectionChosen;
        // Move to Trash moved the reviewed meeting; its row in the Trash.
        std::function<void(const ArchiveEntry& trashed)> meetingTrashed;
    };
    // Fills `bar` (its Edit menu is `edit`, whose items after `editAnchor`
    // become the link commands) and follows the recorder and `focused`.
    ApplicationCommands(QMenuBar& bar, QMenu& edit, QAction* editAnchor, RecordingLibraryStartup& startup,
                        FocusedValues& focused, Hooks hooks, QObject* parent = nullptr);

    QMenu* applicationMenuWidget() const { return application_; }
    QMenu* fileMenuWidget() const { return file_; }
    QMenu* playbackMenuWidget() const { return playback_; }
    QMenu* viewMenuWidget() const { return view_; }
    QMenu* goMenuWidget() const { return go_; }
    QMenu* meetingMenuWidget() const { return meeting_; }
    // Reads the recorder and the focused values again.
    void refresh();

protected:
    // Ctrl+Delete (Move to Trash) stays "delete word" in a text field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Actions actions();

    RecordingLibraryStartup& startup_;
    QPointer<FocusedValues> focused_;
    Hooks hooks_;
    QMenu* application_ = nullptr;
    QMenu* file_ = nullptr;
    QMenu* playback_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* go_ = nullptr;
    QMenu* meeting_ = nullptr;
    QPointer<QMenu> edit_;
    QPointer<QAction> editAnchor_;
    QMetaObject::Connection following_;
};

} // namespace mirvak
