#pragma once

// Qt's headers first: moc reads the standard headers that the project's
// pull in only once Qt's have set up the library's configuration.
#include <QWidget>

#include "Mirvak/review/ReviewToolbarContext.h"

#include <filesystem>
#include <functional>

class QToolButton;

namespace mirvak {

class MeetingRenameButton;
class RecorderStore;
class ReviewLinkMenu;

// The meeting's own controls in the main window's toolbar while it is under
// review, one icon-only group built from the review's toolbar record and
// fixed for its life: Rename Meeting…, Upload copy to… (with a recorder
// only), the link menu (shown while the record
// carries the review's link action), Show in File Manager, Export Meeting…
// and Export Clip… (enabled only while a clip can be cut). Each control's
// title is its accessible name and its help its tooltip; none has a
// shortcut.
//
// The export controls only write into the review that published the
// record: the review opens its sheets. A record whose review went acts on
// nothing.
//
// Threading: GUI thread only.
class ReviewToolbarActions : public QWidget {
    Q_OBJECT

public:
    using OpenFolder = std::function<void(const std::filesystem::path&)>;

    // `openFolder` opens the meeting folder; the desktop's handler of
    // folders when empty. Its outcome is not looked at.
    ReviewToolbarActions(ReviewToolbarContext context, RecorderStore* store, OpenFolder openFolder = {},
                         QWidget* parent = nullptr);

    const ReviewToolbarContext& context() const { return context_; }

    // The three actions of the group's own buttons.
    void showInFileManager() const;
    void exportMeeting() const;
    void exportClip() const;

    QToolButton* renameButton() const { return rename_; }
    // None without a recorder.
    QToolButton* uploadButton() const { return upload_; }
    ReviewLinkMenu* linkMenu() const { return link_; }
    QToolButton* showInFileManagerButton() const { return reveal_; }
    QToolButton* exportMeetingButton() const { return exportMeeting_; }
    QToolButton* exportClipButton() const { return exportClip_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The pencil comes in the theme's one-colour form only: drawn in the
    // text colour of the palette, so that it shows on a dark toolbar too.
    void tintRenameIcon();
    QToolButton* addButton(const char* objectName, const char* symbol, const QString& title, const QString& help);

    ReviewToolbarContext context_;
    OpenFolder openFolder_;
    MeetingRenameButton* renameAction_ = nullptr;
    QToolButton* rename_ = nullptr;
    QToolButton* upload_ = nullptr;
    ReviewLinkMenu* link_ = nullptr;
    QToolButton* reveal_ = nullptr;
    QToolButton* exportMeeting_ = nullptr;
    QToolButton* exportClip_ = nullptr;
};

} // namespace mirvak
