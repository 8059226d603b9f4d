/*
 * Fills the main window's menus and carries out what is chosen in them. refresh() is the centre:
 * when the recorder, its updater, the library start-up or the focused review reports a change, it
 * takes a snapshot with facts(), has the menu functions turn that into entry lists and hands these
 * to syncMenu. The snapshot decides labels, ticks and what is enabled, while the closures from
 * actions() look the recorder or review up again when they run. The menus exist before there is a
 * recorder, so a null store is a normal state throughout. An application-wide event filter settles
 * one key conflict between a menu shortcut and text fields.
 */
#include "Mirvak/shell/ApplicationCommands.h"

#include "Mirvak/onboarding/OnboardingCoordinator.h"
#include "Mirvak/recorder/MirvakUpdater.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/archive/ArchiveCommandKeys.h"
#include "Mirvak/review/ReviewCommandKeys.h"
#include "Mirvak/archive/ArchiveSearchCommands.h"
#include "Mirvak/archive/ArchiveViewModeCommands.h"
#include "Mirvak/archive/GoCommands.h"
#include "Mirvak/shell/MarkMomentMenuButton.h"
#include "Mirvak/archive/MeetingCommands.h"
#include "Mirvak/shell/RecordingLibraryStartup.h"
#include "Mirvak/search-views/QuickOpenCommands.h"
#include "Mirvak/ui/CommandShortcuts.h"
#include "MirvakCore/search/PlaybackSpeed.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>

namespace mirvak {

// Reads the state once, so that menus built from one result agree with each other. A null `store`
// or a value no focused view supplies leaves the matching members at their defaults; the
// hasRecorder, hasPlayback and hasSpeed flags tell such a default from a real reading.
ApplicationCommands::Facts ApplicationCommands::facts(const RecorderStore* store, const FocusedValues& focused) {
    Facts facts;
    facts.reviewNote = static_cast<bool>(focused.value(ReviewKeys::note));
    facts.reviewDeepLink = focused.value(ReviewKeys::deepLink).has_value();
    if (const auto& playback = focused.value(ReviewKeys::playback)) {
        facts.hasPlayback = true;
        facts.playing = playback->isPlaying;
    }
    if (const auto& speed = focused.value(ReviewKeys::playbackSpeed)) {
        facts.hasSpeed = true;
        facts.speed = speed->speed;
        facts.skipsSilence = speed->skipsSilence;
        facts.canSkipSilence = speed->canSkipSilence;
    }
    // The recorder is read only inside this block, so without one facts.recording says nothing
    // about a recording. Entries that need "not recording" therefore test hasRecorder as well.
    if (store) {
        facts.hasRecorder = true;
        facts.recording = store->isRecording();
        facts.windowSelected = store->windowID().has_value();
        facts.canCheckForUpdates = store->updates().canCheckForUpdates();
        facts.canMarkMoment = store->canMarkMoment();
        facts.momentShortcut = store->momentShortcut();
    }
    return facts;
}

namespace {

// Ctrl+Q quits from every window of the application, the settings window
// included.
MenuEntry quitEntry(const std::function<void()>& quit) {
    MenuEntry entry = MenuEntry::item("quit", "Quit Mirvak", true, quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    entry.shortcutContext = Qt::ApplicationShortcut;
    return entry;
}

} // namespace

// About, Settings and Quit stay enabled without a recorder. The update check needs a recorder, an
// updater that is ready and no recording: with hasRecorder and canCheckForUpdates true, it is
// still disabled while recording is true.
std::vector<MenuEntry> ApplicationCommands::applicationMenu(const Facts& facts, const Actions& actions) {
    return {
        MenuEntry::item("about", "About Mirvak", true, actions.about),
        MenuEntry::item("checkForUpdates", "Check for Updates\u2026",
                        facts.hasRecorder && facts.canCheckForUpdates && !facts.recording, actions.checkForUpdates),
        MenuEntry::separator("settingsSeparator"),
        MenuEntry::item("openSettings", "Settings\u2026", true, actions.settings,
                        QKeySequence(CommandShortcuts::settings)),
        MenuEntry::separator("quitSeparator"),
        quitEntry(actions.quit),
    };
}

std::vector<MenuEntry> ApplicationCommands::fileMenu(const Facts& facts, const Actions& actions) {
    // New, Start and Stop are listed at all times and only change their enabled state. With a
    // recorder, no recording and no window chosen, New Recording is enabled while Start and Stop
    // are both disabled; choosing a window enables Start.
    std::vector<MenuEntry> entries{
        MenuEntry::item("newRecording", "New Recording\u2026", facts.hasRecorder && !facts.recording,
                        actions.newRecording, QKeySequence(CommandShortcuts::newRecording)),
        QuickOpenCommands::entry(facts.hasRecorder, actions.quickOpen),
        MenuEntry::item("startRecording", "Start Recording",
                        facts.hasRecorder && !facts.recording && facts.windowSelected, actions.startRecording,
                        QKeySequence(CommandShortcuts::startRecording)),
        MenuEntry::item("stopRecording", "Stop Recording", facts.hasRecorder && facts.recording,
                        actions.stopRecording, QKeySequence(CommandShortcuts::stopRecording)),
    };
    // Unlike the entries above, this one is left out, not disabled, while there is no recorder.
    // Its label and enabled state depend on both a markable moment and a focused review note, so
    // one entry serves the recording and the review.
    if (facts.hasRecorder) {
        entries.push_back(MenuEntry::item("markMoment",
                                          MarkMomentMenuButton::label(facts.canMarkMoment, facts.reviewNote),
                                          MarkMomentMenuButton::enabled(facts.canMarkMoment, facts.reviewNote),
                                          actions.markMoment, MarkMomentMenuButton::shortcut(facts.momentShortcut)));
    }
    return entries;
}

// Both entries depend only on the focused review offering a link, not on a recorder. They are
// returned disabled otherwise, and refresh() places them in the Edit menu.
std::vector<MenuEntry> ApplicationCommands::deepLinkCommands(const Facts& facts, const Actions& actions) {
    return {
        MenuEntry::item("copyLinkToCurrentTime", "Copy Link to Current Time", facts.reviewDeepLink,
                        actions.copyLink, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
        MenuEntry::item("copyMarkdownLinkToCurrentTime", "Copy Markdown Link to Current Time", facts.reviewDeepLink,
                        actions.copyMarkdownLink, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_C)),
    };
}

void ApplicationCommands::newRecording(RecorderStore& store) {
    // Asked again here because the caller's menu entry reflects the last refresh, and a recording
    // may have started since.
    if (store.isRecording()) {
        return;
    }
    store.showNewRecording();
}

// Returns before anything has started: the work is queued on `startup` and runs from its event
// loop, after the current menu handling has unwound. The recorder is looked up only then, so one
// that has gone in the meantime means that nothing happens.
void ApplicationCommands::startRecording(RecordingLibraryStartup& startup) {
    QPointer<RecordingLibraryStartup> weak(&startup);
    QMetaObject::invokeMethod(
        &startup,
        [weak] {
            if (RecorderStore* store = weak ? weak->store() : nullptr) {
                store->startRecordingOfChosenWindow();
            }
        },
        Qt::QueuedConnection);
}

std::vector<MenuEntry> ApplicationCommands::playbackMenu(const Facts& facts, const Actions& actions) {
    // The returned closure holds its own copies of the action and the amount. The outer lambda
    // captures by reference, which is enough while the menu is being built, but an entry is chosen
    // long after `actions` has gone out of scope. Skip Back ends up calling run(-15).
    auto skip = [&](double seconds) { return [run = actions.skip, seconds] { run(seconds); }; };
    // Copies its captures for the same reason as `skip`. The target rate is worked out when the
    // menu is built, so Faster and Slower lead to the neighbours of facts.speed and need a refresh
    // after each speed change to move on by another step.
    auto speed = [&](float rate) { return [run = actions.setSpeed, rate] { run(rate); }; };
    // Ctrl+Alt+Left/Right belong to the window manager on common desktops,
    // so the skips take Ctrl+Shift+arrows; a focused text field keeps those.
    MenuEntry skipSilence = MenuEntry::item("skipSilence", "Skip Silence", facts.hasSpeed && facts.canSkipSilence,
                                            [run = actions.setSkipsSilence, on = facts.skipsSilence] { run(!on); });
    // The tick and the action come from the same snapshot: an entry shown ticked asks for false,
    // an unticked one for true. Without a focused speed control it is never ticked.
    skipSilence.checked = facts.hasSpeed && facts.skipsSilence;
    // Faster and Slower are disabled at the two ends of PlaybackSpeed::steps, and Normal Speed at
    // the normal rate. These are exact float comparisons, so a rate that merely lies close to a
    // step leaves the entry enabled.
    return {
        MenuEntry::item("playPause", facts.hasPlayback && facts.playing ? "Pause" : "Play", facts.hasPlayback,
                        actions.togglePlayback),
        MenuEntry::item("skipBack", "Skip Back 15 Seconds", facts.hasPlayback, skip(-15),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)),
        MenuEntry::item("skipForward", "Skip Forward 15 Seconds", facts.hasPlayback, skip(15),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)),
        MenuEntry::separator("speedSeparator"),
        MenuEntry::item("faster", "Faster", facts.hasSpeed && facts.speed != PlaybackSpeed::steps.back(),
                        speed(PlaybackSpeed::faster(facts.speed)), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Period)),
        MenuEntry::item("slower", "Slower", facts.hasSpeed && facts.speed != PlaybackSpeed::steps.front(),
                        speed(PlaybackSpeed::slower(facts.speed)), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Comma)),
        MenuEntry::item("normalSpeed", "Normal Speed", facts.hasSpeed && facts.speed != PlaybackSpeed::normal,
                        speed(PlaybackSpeed::normal)),
        MenuEntry::separator("silenceSeparator"),
        skipSilence,
    };
}

// The window supplies the bar and the Edit menu; the other menus are made here as children of the
// bar. `startup` is kept by reference and must outlive the refreshes, whereas `focused` may go
// first.
ApplicationCommands::ApplicationCommands(QMenuBar& bar, QMenu& edit, QAction* editAnchor,
                                         RecordingLibraryStartup& startup, FocusedValues& focused, Hooks hooks,
                                         QObject* parent)
    : QObject(parent), startup_(startup), focused_(&focused), hooks_(std::move(hooks)), edit_(&edit),
      editAnchor_(editAnchor) {
    application_ = new QMenu("Mirvak", &bar);
    application_->setObjectName("applicationMenu");
    file_ = new QMenu("&File", &bar);
    file_->setObjectName("fileMenu");
    // Each position is looked up afresh because the first insertion shifts the rest. A bar holding
    // [Edit] becomes [Mirvak, Edit], so value(1) is then Edit and File lands before it: [Mirvak,
    // File, Edit]. On an empty bar value() gives null, and insertMenu appends.
    bar.insertMenu(bar.actions().value(0), application_);
    bar.insertMenu(bar.actions().value(1), file_);
    // After the window's own menu (Edit): View, Go, Meeting, Playback.
    view_ = bar.addMenu("&View");
    view_->setObjectName("viewMenu");
    go_ = bar.addMenu("&Go");
    go_->setObjectName("goMenu");
    meeting_ = bar.addMenu("&Meeting");
    meeting_->setObjectName("meetingMenu");
    playback_ = bar.addMenu("&Playback");
    playback_->setObjectName("playbackMenu");
    // A text field of this window that has the focus keeps Ctrl+Delete.
    qApp->installEventFilter(this);
    // These two signals cover the time before a recorder exists; refresh() adds the recorder's own
    // signals once the start-up has one.
    connect(&focused, &FocusedValues::changed, this, &ApplicationCommands::refresh);
    connect(&startup_, &RecordingLibraryStartup::changed, this, &ApplicationCommands::refresh);
    // Fills the menus now; otherwise they would stay empty until the first change is reported.
    refresh();
}

// Makes closures that hold the start-up and the focused values weakly and copy the hooks, so they
// capture nothing of this object. One chosen after its recorder or review has gone does nothing.
ApplicationCommands::Actions ApplicationCommands::actions() {
    QPointer<RecordingLibraryStartup> startup(&startup_);
    QPointer<FocusedValues> focused = focused_;
    auto store = [startup]() -> RecorderStore* { return startup ? startup->store() : nullptr; };
    Actions actions;
    actions.about = hooks_.about;
    actions.settings = hooks_.settings;
    actions.quit = hooks_.quit;
    actions.quickOpen = hooks_.quickOpen;
    // The same user-initiated check as the sidebar's update button: its
    // failures (no feed in a packaged copy) are shown to the user.
    actions.checkForUpdates = [store] {
        if (RecorderStore* recorder = store()) {
            recorder->updates().checkForUpdates(true);
        }
    };
    actions.newRecording = [store] {
        if (RecorderStore* recorder = store()) {
            newRecording(*recorder);
        }
    };
    actions.startRecording = [startup] {
        if (startup) {
            startRecording(*startup);
        }
    };
    actions.stopRecording = [store] {
        if (RecorderStore* recorder = store()) {
            recorder->stop(false);
        }
    };
    actions.markMoment = [store, focused] {
        if (RecorderStore* recorder = store()) {
            // Stays empty when no review offers a note; the button's code is given the recorder
            // and this function and decides between moment and note.
            std::function<void()> note;
            if (focused && focused->value(ReviewKeys::note)) {
                note = focused->value(ReviewKeys::note)->begin;
            }
            MarkMomentMenuButton::run(*recorder, note);
        }
    };
    // The commands read the focused review again when chosen.
    actions.copyLink = [focused] {
        if (focused && focused->value(ReviewKeys::deepLink)) {
            // Copied before use, so that the time and the link come from the same review even if
            // the focused value is replaced between the two calls.
            const ReviewDeepLinkAction action = *focused->value(ReviewKeys::deepLink);
            action.copyLink(action.now());
        }
    };
    actions.copyMarkdownLink = [focused] {
        if (focused && focused->value(ReviewKeys::deepLink)) {
            const ReviewDeepLinkAction action = *focused->value(ReviewKeys::deepLink);
            action.copyMarkdownLink(action.now());
        }
    };
    // The Playback menu acts on the focused review as it is when chosen.
    actions.togglePlayback = [focused] {
        if (focused && focused->value(ReviewKeys::playback)) {
            focused->value(ReviewKeys::playback)->toggle();
        }
    };
    actions.skip = [focused](double seconds) {
        if (focused && focused->value(ReviewKeys::playback)) {
            focused->value(ReviewKeys::playback)->skip(seconds);
        }
    };
    actions.setSpeed = [focused](float speed) {
        if (focused && focused->value(ReviewKeys::playbackSpeed)) {
            focused->value(ReviewKeys::playbackSpeed)->setSpeed(speed);
        }
    };
    actions.setSkipsSilence = [focused](bool skips) {
        if (focused && focused->value(ReviewKeys::playbackSpeed)) {
            focused->value(ReviewKeys::playbackSpeed)->setSkipsSilence(skips);
        }
    };
    return actions;
}

// Qt sends ShortcutOverride to the focused widget before it triggers a shortcut, which is the
// moment to claim the key. False lets the event take its usual course.
bool ApplicationCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !meeting_) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // The whole combination must match: Ctrl+Shift+Delete, for instance, is not claimed here.
    if (key->keyCombination() != QKeyCombination(Qt::CTRL | Qt::Key_Delete)) {
        return false;
    }
    // The filter sits on the application and so sees events for objects of other windows too, and
    // for some that are not widgets. Those are passed over.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The menus are windows of their own; the bar lives in the main window.
    if (!widget || !meeting_->parentWidget() || widget->window() != meeting_->parentWidget()->window()) {
        return false;
    }
    const auto* line = qobject_cast<QLineEdit*>(widget);
    const auto* text = qobject_cast<QTextEdit*>(widget);
    const auto* plain = qobject_cast<QPlainTextEdit*>(widget);
    // A read-only field cannot use the key for deleting text, so there the menu shortcut still
    // applies.
    const bool editable = (line && !line->isReadOnly()) || (text && !text->isReadOnly()) ||
                          (plain && !plain->isReadOnly());
    if (!editable) {
        return false;
    }
    // Accepted, the key goes to the field instead of the shortcut.
    key->accept();
    // Ends the filtering as well, so the widget does not handle this override event itself; the
    // key press that follows still reaches it.
    return true;
}

void ApplicationCommands::refresh() {
    RecorderStore* store = startup_.store();
    // Connects once, on the first refresh that finds a recorder. Without the test each refresh
    // would add another connection, and every later change would run refresh() more and more
    // often.
    if (store && !following_) {
        following_ = connect(store, &RecorderStore::changed, this, &ApplicationCommands::refresh);
        // The update controller changes on its own (a check starts or ends).
        connect(&store->updates(), &MirvakUpdater::changed, this, &ApplicationCommands::refresh);
    }
    // Comes after the connections above, so the recorder is followed even when there are no
    // focused values to read. The menus then keep their last entries.
    if (!focused_) {
        return;
    }
    const Facts current = facts(store, *focused_);
    const Actions run = actions();
    syncMenu(*application_, applicationMenu(current, run));
    syncMenu(*file_, fileMenu(current, run));
    syncMenu(*playback_, playbackMenu(current, run));
    const ArchiveSearchCommands::Facts search = ArchiveSearchCommands::facts(*focused_);
    // This menu was handed in from outside, so it is tested before use. Link commands and search
    // entries go in as one list, together with the anchor action given at construction.
    if (edit_) {
        std::vector<MenuEntry> editEntries = deepLinkCommands(current, run);
        for (MenuEntry& entry : ArchiveSearchCommands::editEntries(search, focused_)) {
            editEntries.push_back(std::move(entry));
        }
        syncMenu(*edit_, editEntries, editAnchor_);
    }
    std::vector<MenuEntry> viewEntries = ArchiveSearchCommands::viewEntries(search, focused_);
    viewEntries.push_back(MenuEntry::separator("viewTranscriptSeparator"));
    // A missing view mode and one without a getter are treated alike: the entries are built with
    // no current mode.
    const auto& mode = focused_->value(ArchiveKeys::viewMode);
    for (MenuEntry& entry :
         ArchiveViewModeCommands::entries(mode && mode->get ? std::optional(mode->get()) : std::nullopt, focused_)) {
        viewEntries.push_back(std::move(entry));
    }
    syncMenu(*view_, viewEntries);
    QPointer<RecordingLibraryStartup> startup(&startup_);
    // The Go and Meeting entries get this lookup in place of the `store` pointer, so they ask for
    // the recorder when they need it and do not keep one that may have gone.
    auto storeAccess = [startup]() -> RecorderStore* { return startup ? startup->store() : nullptr; };
    syncMenu(*go_, GoCommands::entries(current.hasRecorder, current.recording, storeAccess, hooks_.sectionChosen));
    syncMenu(*meeting_, MeetingCommands::entries(MeetingCommands::facts(store, *focused_), storeAccess, focused_,
                                                 hooks_.meetingTrashed));
}

} // namespace mirvak
