#pragma once

#include "Mirvak/review/ReviewToolbarContext.h"
#include "Mirvak/shell/MainToolbarContents.h"

#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QUndoStack;

namespace mirvak {

class ArchiveSearchField;
class RecorderStore;
class MeetingCollectionsMenu;
class ReviewToolbarActions;
class RecorderCollectionsStore;
class UndoStackRegistrar;
struct ArchiveEntry;

// The main window's toolbar, rebuilt from MainToolbarContents on every
// change of the recorder: back to the archive, the review screen's own
// actions, Move to Trash, the transcript toggle, New Recording and, at the
// right while the archive lists meetings or a collection, the archive
// search field, whose focus it offers to the Find command. A move to the
// Trash registers its undo on the window's undo stack.
//
// The review's own actions are one group built from the review's latest
// toolbar record; it is rebuilt only when a changed record arrives, and
// exists only while that record's meeting is the one selected.
class MainToolbar : public QToolBar {
    Q_OBJECT

public:

    MainToolbar(RecorderStore& store, QUndoStack* undoStack, QWidget* parent = nullptr);
    ~MainToolbar() override;

    const MainToolbarContents& contents() const { return contents_; }
    QAction* backAction() const { return back_; }
    QAction* trashAction() const { return trash_; }
    // The reviewed meeting's "Collections" button and its menu.
    QAction* collectionsAction() const { return collections_; }
    MeetingCollectionsMenu* collectionsMenu() const { return collectionsMenu_; }
    QAction* transcriptAction() const { return transcript_; }
    QAction* newRecordingAction() const { return newRecording_; }
    // The archive search field; none while the window has no search.
    ArchiveSearchField* searchField() const { return searchField_; }
    bool showsReviewTranscript() const;
    // The record the review screen published last, absent included.
    void setReviewToolbarContext(std::optional<ReviewToolbarContext> context);
    const std::optional<ReviewToolbarContext>& reviewToolbarContext() const { return reviewToolbar_; }
    // The group of the review's own actions, while it is shown.
    ReviewToolbarActions* reviewActions() const;
    // How often that group was built (a playing review builds none).
    int reviewActionsBuilds() const { return reviewActionsBuilds_; }
    void refresh();

    // Flips "review.showsTranscript".
    void toggleTranscript();
    // Starts the move of the reviewed meeting to the Trash; once it has
    // moved, `meetingTrashed` is told (the window tells the user and puts
    // the keyboard on the list, as for the Meeting menu's command).
    void moveToTrash();
    std::function<void(const ArchiveEntry& trashed)> meetingTrashed;
    // Leaves the review or the archive for the new-recording screen, then
    // tells `newRecordingChosen` (the window puts the keyboard on that
    // screen: the button pressed goes away with the page it stood on).
    void newRecording();
    std::function<void()> newRecordingChosen;

private:
    std::optional<ArchiveEntry> reviewedEntry() const;
    void updateSearchField();
    void publishSearchFocus();
    void updateReviewActions();

    RecorderStore& store_;
    std::shared_ptr<UndoStackRegistrar> undo_;
    MainToolbarContents contents_;
    std::optional<ReviewToolbarContext> reviewToolbar_;
    // Owned by its toolbar action.
    QPointer<ReviewToolbarActions> reviewActions_;
    QAction* reviewActionsAction_ = nullptr;
    // A record arrived since the group was built.
    bool reviewActionsStale_ = false;
    int reviewActionsBuilds_ = 0;
    QAction* back_ = nullptr;
    QAction* trash_ = nullptr;
    RecorderCollectionsStore* collectionsStore_ = nullptr;
    MeetingCollectionsMenu* collectionsMenu_ = nullptr;
    QAction* collections_ = nullptr;
    QAction* transcript_ = nullptr;
    QAction* newRecording_ = nullptr;
    QAction* spacer_ = nullptr;
    ArchiveSearchField* searchField_ = nullptr;
    QAction* searchAction_ = nullptr;
};

} // namespace mirvak
