#include "Mirvak/shell/MainToolbar.h"

#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/archive/ArchiveTrashButton.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/ui/CommandShortcuts.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/archive/UndoStackRegistrar.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QAction>
#include <QSizePolicy>
#include <QToolButton>
#include <QUndoStack>

namespace mirvak {

MainToolbar::MainToolbar(RecorderStore& store, QUndoStack* undoStack, QWidget* parent)
    : QToolBar(parent), store_(store), undo_(std::make_shared<UndoStackRegistrar>(undoStack)) {
    setObjectName("mainToolbar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));

    back_ = addAction(SymbolIcon::icon("chevron.left"), QString(), this, [this] { store_.showArchive(); });
    back_->setObjectName("backToArchive");
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer_ = addWidget(spacer);
    // The reviewed meeting's collections, beside Move to Trash.
    collectionsStore_ = new RecorderCollectionsStore(store_, this);
    collectionsMenu_ = new MeetingCollectionsMenu(collectionsStore_, std::nullopt, this);
    auto* collectionsButton = new QToolButton(this);
    collectionsButton->setObjectName("meetingCollections");
    collectionsButton->setMenu(collectionsMenu_);
    collectionsButton->setPopupMode(QToolButton::InstantPopup);
    collectionsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    collectionsButton->setIcon(collectionsMenu_->icon());
    collectionsButton->setText("Collections");
    collections_ = addWidget(collectionsButton);
    trash_ = addAction(SymbolIcon::icon("trash"), "Move to Trash", this, &MainToolbar::moveToTrash);
    trash_->setObjectName("moveToTrash");
    trash_->setToolTip("Move this meeting to Mirvak’s Trash. You can undo this or restore it from Trash.");
    transcript_ = addAction(SymbolIcon::icon("sidebar.right"), QString(), this, &MainToolbar::toggleTranscript);
    transcript_->setObjectName("transcriptToggle");
    transcript_->setCheckable(true);
    transcript_->setShortcut(QKeySequence(CommandShortcuts::toggleTranscript));
    newRecording_ = addAction(SymbolIcon::icon("plus"), "New Recording", this, &MainToolbar::newRecording);
    newRecording_->setObjectName("newRecording");

    connect(&store_, &RecorderStore::changed, this, &MainToolbar::refresh);
    connect(&ReviewSettings::of(store_), &ReviewSettings::changed, this, &MainToolbar::refresh);
    refresh();
}

MainToolbar::~MainToolbar() = default;

bool MainToolbar::showsReviewTranscript() const {
    return ReviewSettings::of(store_).showsTranscript();
}

void MainToolbar::setReviewToolbarMeetingID(std::optional<std::string> meetingID) {
    reviewToolbarMeetingID_ = std::move(meetingID);
    refresh();
}

std::optional<ArchiveEntry> MainToolbar::reviewedEntry() const {
    if (!store_.selection()) {
        return std::nullopt;
    }
    for (const ArchiveEntry& entry : store_.entries()) {
        if (entry.meeting.id() == *store_.selection()) {
            return entry;
        }
    }
    return std::nullopt;
}

void MainToolbar::refresh() {
    contents_ = MainToolbarContents::of(
        MainToolbarContents::inputsOf(store_, showsReviewTranscript(), reviewToolbarMeetingID_));
    back_->setVisible(contents_.reviewGroup);
    back_->setText(QString::fromStdString(contents_.backLabel));
    back_->setToolTip(QString::fromStdString(contents_.backHelp));
    trash_->setVisible(contents_.reviewGroup);
    const std::optional<ArchiveEntry> reviewed = contents_.reviewGroup ? reviewedEntry() : std::nullopt;
    collections_->setVisible(reviewed.has_value());
    if (reviewed) {
        collectionsMenu_->setEntry(*reviewed);
    }
    if (contents_.reviewGroup) {
        trash_->setEnabled(reviewed && ArchiveTrashButton::allows(store_, *reviewed));
    }
    transcript_->setVisible(contents_.reviewGroup);
    transcript_->setText(QString::fromStdString(contents_.transcriptLabel));
    transcript_->setToolTip(QString::fromStdString(contents_.transcriptHelp));
    transcript_->setChecked(showsReviewTranscript());
    newRecording_->setVisible(contents_.newRecordingShown);
    newRecording_->setEnabled(contents_.newRecordingEnabled);
    newRecording_->setToolTip(QString::fromStdString(contents_.newRecordingHelp));
    // Nothing to show on the new-recording screen: no empty bar.
    setVisible(contents_.reviewGroup || contents_.newRecordingShown);
}

void MainToolbar::toggleTranscript() {
    ReviewSettings::of(store_).setShowsTranscript(!showsReviewTranscript());
}

void MainToolbar::moveToTrash() {
    const std::optional<ArchiveEntry> entry = reviewedEntry();
    if (!entry) {
        return;
    }
    // The registrar outlives this toolbar until the move has ended.
    std::shared_ptr<UndoStackRegistrar> undo = undo_;
    store_.moveToTrash(*entry, undo.get(), [undo] {});
}

void MainToolbar::newRecording() {
    if (store_.isRecording()) {
        return;
    }
    store_.setSelection(std::nullopt);
    store_.setArchivePresented(false);
    store_.onboarding().dismiss();
}

} // namespace mirvak
