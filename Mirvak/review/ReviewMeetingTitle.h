#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/meeting/MeetingRenameModel.h"

#include <QPointer>

#include <optional>
#include <string>

class QAbstractButton;
class QLabel;
class QPushButton;
class QProgressBar;
class QVBoxLayout;

namespace mirvak {

class InlineMeetingTitleField;
class ProblemLabel;
class RecorderStore;

// The meeting's title at the top of the review, in large bold type, that
// turns into an inline editor while the meeting is being renamed. It
// renames nothing itself: it follows the recorder's pending rename (the
// editor is open exactly while that is this meeting) and hands a validated
// title to the recorder's rename, which rewrites the manifest.
//
// Showing: a flat button with the title (or plain text without a
// recorder); clicking it asks the recorder to begin the rename. Editing:
// the field, Save and Cancel, a busy indicator while saving and one
// problem line: the validation message of the typed title, else the last
// failed save's. Return saves a changed valid title and closes the editor
// on an unchanged one; Escape and Cancel close it, except while saving.
// Leaving the review clears a pending rename of this meeting. While the
// editor is open a `MeetingRenameModel` holds the rename's state and rules.
//
// Threading: GUI thread only.
class ReviewMeetingTitle : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* saveFailurePrefix = MeetingRenameModel::failurePrefix;

    ReviewMeetingTitle(ArchiveEntry entry, RecorderStore* store, QWidget* parent = nullptr);
    ~ReviewMeetingTitle() override;

    // The entry as the review now has it (a new title after a save).
    void setEntry(ArchiveEntry entry);
    // Opens or closes the editor for the recorder's pending rename.
    void pendingRenameChanged(const std::optional<std::string>& meetingID);
    // Save or Return.
    void commit();
    // Cancel, Escape, and after a successful save.
    void endEditing();

    bool isEditing() const { return rename_ != nullptr; }
    bool isSaving() const { return rename_ && rename_->isSaving(); }
    // Save is possible: not saving, not saved, a valid title that differs
    // from the original once trimmed.
    bool canSave() const;
    // The problem line's text; none when it is hidden.
    std::optional<std::string> problem() const;

    QAbstractButton* titleButton() const { return button_; }
    QLabel* titleText() const { return text_; }
    InlineMeetingTitleField* editor() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void openRename();
    void closeRename();
    void buildEditor();
    void destroyEditor();
    void save();
    void refresh();
    void releasePendingRename();

    ArchiveEntry entry_;
    QPointer<RecorderStore> store_;
    // The open editor's rename, a child of this title; none while showing.
    MeetingRenameModel* rename_ = nullptr;
    std::optional<std::string> pendingShown_;

    QVBoxLayout* column_ = nullptr;
    QAbstractButton* button_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* editorBox_ = nullptr;
    InlineMeetingTitleField* field_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* busy_ = nullptr;
    ProblemLabel* problemLine_ = nullptr;
};

} // namespace mirvak
