#pragma once

#include "Mirvak/shell/MainToolbarContents.h"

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
class RecorderCollectionsStore;
class UndoStackRegistrar;
struct ArchiveEntry;

// The main window's toolbar, rebuilt from MainToolbarContents on every
// change of the recorder: back to the archive, the review screen's own
// actions, Move to Trash, the transcript toggle, New Recording and, at the
// right while the archive lists meetings or a collection, the archive
// search field, whose focus it offers to the Find command. A move to the
// Trash registers its undo on the window's undo stack.
class MainToolbar : public QToolBar {
    Q_OBJECT

public:

    // `reviewActions` builds the review screen's own actions for a meeting;
    // absent until that screen publishes them.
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
    // The meeting whose actions the review screen published last.
    void setReviewToolbarMeetingID(std::optional<std::string> meetingID);
    void refresh();

    // Flips "review.showsTranscript".
    void toggleTranscript();
    // Starts the move of the reviewed meeting to the Trash.
    void moveToTrash();
    // Leaves the review or the archive for the new-recording screen.
    void newRecording();

private:
    std::optional<ArchiveEntry> reviewedEntry() const;
    void updateSearchField();
    void publishSearchFocus();

    RecorderStore& store_;
    std::shared_ptr<UndoStackRegistrar> undo_;
    MainToolbarContents contents_;
    std::optional<std::string> reviewToolbarMeetingID_;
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
