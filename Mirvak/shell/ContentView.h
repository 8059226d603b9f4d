#pragma once

#include "Mirvak/archive/ArchiveViewMode.h"
#include "Mirvak/shell/MainWindowMode.h"
#include "Mirvak/shell/MainWindowSlots.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QSplitter;
class QVBoxLayout;

namespace mirvak {

class ArchiveProblemsView;
class DelayedLoadingPresence;
class ArchiveSidebarView;
class PossibleCallSidebarView;
class SidebarUpdateButton;
class RecorderStore;
class RetainedSizeLayout;
class ReviewToolbarPreference;

// The root of the main window: a sidebar of the archive's sections and a
// detail column of layers (archive pane, search field, review or recording
// screen) chosen by MainWindowMode from the recorder on every change. The
// archive pane stays built, hidden, while a meeting is under review, and is
// torn down only for the recording screens.
class ContentView : public QWidget {
    Q_OBJECT

public:
    ContentView(RecorderStore& store, MainWindowSlots screens, QWidget* parent = nullptr);
    ~ContentView() override;

    const MainWindowMode& mode() const { return mode_; }
    // How often the archive pane has been built (for the benchmark and
    // tests: switching between review and archive builds none).
    int archivePaneBuilds() const { return archivePaneBuilds_; }
    QWidget* archivePane() const { return archivePane_; }
    QWidget* meetingLayer() const { return meetingLayer_; }
    ArchiveProblemsView* problemsView() const { return problemsView_; }
    // The toolbar record the review of the meeting layer publishes.
    ReviewToolbarPreference* reviewToolbar() const { return reviewToolbar_; }
    RetainedSizeLayout* retainedLayout() const { return retainedLayout_; }
    ArchiveSidebarView* sidebar() const { return sidebar_; }
    PossibleCallSidebarView* possibleCallCard() const { return possibleCallCard_; }
    // Shown while an update is available; runs a user-initiated check.
    SidebarUpdateButton* updateButton() const;
    // The archive's view mode: the setting "archive.viewMode", read once
    // here and written at once on every change (the browser's picker and
    // the menu commands go through here).
    ArchiveViewMode viewMode() const { return viewMode_; }
    void setViewMode(ArchiveViewMode mode);
    // Redraws from the recorder now (normally once per event-loop turn).
    void refresh();
    // Once the archive's section shows again (after the next refresh),
    // the focus goes into it, as to a screen a command opened.
    void focusSectionWhenShown();
    // Once the recording screen shows (New Recording from the toolbar, whose
    // button goes away with the page it stood on), the focus goes to its
    // first control, so that the keyboard is not left nowhere.
    void focusRecordingWhenShown();

signals:
    void titleChanged(const QString& title, const QString& subtitle);
    void viewModeChanged(ArchiveViewMode mode);

private:
    void scheduleRefresh();
    void updateArchivePane();
    void updateMeetingLayer();
    void buildArchivePane();
    void destroyArchivePane();
    // The archive's focused values: its view mode and its organisation
    // sheets; `force` publishes the mode again (the menu re-reads it).
    void publishArchiveValues(bool force = false);

    RecorderStore& store_;
    MainWindowSlots screens_;
    MainWindowMode mode_;

    QSplitter* splitter_ = nullptr;
    ArchiveSidebarView* sidebar_ = nullptr;
    ArchiveViewMode viewMode_ = ArchiveViewMode::timeline;
    PossibleCallSidebarView* possibleCallCard_ = nullptr;
    QWidget* titleHeader_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* layers_ = nullptr;

    QWidget* archiveHost_ = nullptr;
    RetainedSizeLayout* retainedLayout_ = nullptr;
    QWidget* archivePane_ = nullptr;
    QVBoxLayout* archiveColumn_ = nullptr;
    ArchiveProblemsView* problemsView_ = nullptr;
    // "Updating archive" while the collections and the Trash load.
    DelayedLoadingPresence* updatingArchive_ = nullptr;
    QWidget* organizationProblems_ = nullptr;
    std::vector<std::string> shownOrganizationProblems_;
    QWidget* sectionView_ = nullptr;
    std::optional<ArchiveSection> sectionShown_;
    int archivePaneBuilds_ = 0;

    QWidget* meetingLayer_ = nullptr;
    ReviewToolbarPreference* reviewToolbar_ = nullptr;
    // What the meeting layer shows: a review's meeting id, or the recording
    // screen in its idle or recording state.
    std::string meetingLayerKey_;
    bool refreshScheduled_ = false;
    bool sectionFocusPending_ = false;
    bool recordingFocusPending_ = false;
};

} // namespace mirvak
