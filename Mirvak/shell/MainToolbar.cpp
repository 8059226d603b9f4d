#include "Mirvak/shell/MainToolbar.h"

#include "Mirvak/archive/ArchiveSearchField.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/archive/ArchiveCommandKeys.h"
#include "Mirvak/shell/MainWindowMode.h"
#include "Mirvak/catalog/MeetingCollectionsMenu.h"
#include "Mirvak/archive/ArchiveTrashButton.h"
#include "Mirvak/archive/RecorderCollectionsStore.h"
#include "Mirvak/review/ReviewSettings.h"
#include "Mirvak/review/ReviewToolbarActions.h"
#include "Mirvak/ui/CheckableButtonAccessible.h"
#include "Mirvak/ui/CommandShortcuts.h"
#include "Mirvak/ui/SymbolIcon.h"
#include "Mirvak/meeting/UndoStackRegistrar.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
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
    if (auto* button = qobject_cast<QAbstractButton*>(widgetForAction(transcript_))) {
        CheckableButtonAccessible::install(button);
    }
    newRecording_ = addAction(SymbolIcon::icon("plus"), "New Recording", this, &MainToolbar::newRecording);
    newRecording_->setObjectName("newRecording");
    // The bar makes the buttons of its actions take no focus; Tab must
    // reach them as it reaches the bar's own widgets and the review's.
    for (QAction* action : {back_, trash_, transcript_, newRecording_}) {
        if (QWidget* button = widgetForAction(action)) {
            button->setFocusPolicy(Qt::TabFocus);
        }
    }

    connect(&store_, &RecorderStore::changed, this, &MainToolbar::refresh);
    connect(&ReviewSettings::of(store_), &ReviewSettings::changed, this, &MainToolbar::refresh);
    // An organisation sheet of the browser takes the search focus away.
    if (FocusedValues* focused = FocusedValues::of(parent)) {
        connect(focused, &FocusedValues::changed, this, &MainToolbar::publishSearchFocus);
    }
    // As tall on every screen as with the search field, its tallest item:
    // the bar holds the window's content at one height from page to page.
    QAction* probe = addWidget(new QLineEdit(this));
    setMinimumHeight(sizeHint().height());
    removeAction(probe);
    delete probe;
    refresh();
}

MainToolbar::~MainToolbar() = default;

bool MainToolbar::showsReviewTranscript() const {
    return ReviewSettings::of(store_).showsTranscript();
}

void MainToolbar::setReviewToolbarContext(std::optional<ReviewToolbarContext> context) {
    reviewToolbar_ = std::move(context);
    reviewActionsStale_ = true;
    refresh();
}

ReviewToolbarActions* MainToolbar::reviewActions() const {
    return reviewActions_;
}

void MainToolbar::updateReviewActions() {
    if (!contents_.reviewActions) {
        // Never left standing for another meeting.
        delete reviewActionsAction_;
        reviewActionsAction_ = nullptr;
        delete reviewActions_.data(); // normally gone with its action
        return;
    }
    if (reviewActions_ && !reviewActionsStale_) {
        return;
    }
    // A control of the old group that holds the keyboard focus hands it to
    // its counterpart in the new one: otherwise a new record arriving while
    // the user tabs through the bar drops the focus out of the window.
    QString focusedName;
    if (QWidget* focused = QApplication::focusWidget(); reviewActions_ && reviewActions_->isAncestorOf(focused)) {
        focusedName = focused->objectName();
    }
    delete reviewActionsAction_;
    delete reviewActions_.data();
    reviewActions_ = new ReviewToolbarActions(*reviewToolbar_, &store_, {}, this);
    reviewActionsAction_ = insertWidget(collections_, reviewActions_);
    reviewActionsStale_ = false;
    ++reviewActionsBuilds_;
    // Tab goes through the group where it stands in the bar, after Back
    // and before Collections, not where its making put it in the window's
    // chain (after all of the review, or at the chain's end once rebuilt).
    QWidget* previous = widgetForAction(back_);
    for (QWidget* control : reviewActions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (previous && (control->focusPolicy() & Qt::TabFocus)) {
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
    if (QWidget* collections = widgetForAction(collections_); previous && collections) {
        QWidget::setTabOrder(previous, collections);
    }
    // Shown by the bar's layout, now rather than at its next pass: a hidden
    // control takes no focus, and Tab pressed on Back before that pass
    // would skip the whole group.
    if (layout()) {
        layout()->activate();
    }
    if (!focusedName.isEmpty()) {
        if (auto* counterpart = reviewActions_->findChild<QWidget*>(focusedName)) {
            counterpart->setFocus(Qt::OtherFocusReason);
        }
    }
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
    contents_ = MainToolbarContents::of(MainToolbarContents::inputsOf(
        store_, showsReviewTranscript(),
        reviewToolbar_ ? std::optional(reviewToolbar_->entry.meeting.id()) : std::nullopt));
    updateReviewActions();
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
    updateSearchField();
    // The bar stays also where it holds nothing (the new-recording screen):
    // leaving would move the whole window's content up by its height.
}

void MainToolbar::updateSearchField() {
    const bool wanted = MainWindowMode::of(MainWindowMode::inputsOf(store_)).searchField;
    if (wanted && !searchField_) {
        searchField_ = new ArchiveSearchField(store_, this);
        searchAction_ = addWidget(searchField_);
        connect(searchField_, &ArchiveSearchField::focusChanged, this, &MainToolbar::publishSearchFocus);
    } else if (!wanted && searchField_) {
        // The field and its focus leave; the store keeps its search text.
        if (FocusedValues* focused = FocusedValues::of(this)) {
            focused->withdraw(this);
        }
        // Later, not now: callers may hold the application's top-level
        // widgets, the field's suggestion list among them, across this.
        removeAction(searchAction_);
        searchField_->suggestionsPopup()->hide();
        searchAction_->deleteLater();
        searchAction_ = nullptr;
        searchField_ = nullptr;
    }
    if (searchField_) {
        searchField_->refresh();
        publishSearchFocus();
    }
}

void MainToolbar::publishSearchFocus() {
    FocusedValues* focused = FocusedValues::of(this);
    if (!focused) {
        return;
    }
    const bool offered = searchField_ && ArchiveSearchField::canPublishSearchFocus(
                                             store_.pendingRenameEntry().has_value(),
                                             store_.pendingNewCollectionEntry().has_value(),
                                             focused->value(ArchiveKeys::organizationEditorPresented));
    const bool published = focused->value(ArchiveKeys::searchFocus).has_value();
    if (offered == published) {
        return;
    }
    if (!offered) {
        focused->withdraw(this);
        return;
    }
    QPointer<MainToolbar> self(this);
    focused->publish(ArchiveKeys::searchFocus,
                     this, ArchiveSearchFocus{[self] { return self && self->searchField_ && self->searchField_->hasFocus(); }, [self](bool focus) {
                                     if (!self || !self->searchField_) {
                                         return;
                                     }
                                     if (focus) {
                                         self->searchField_->setFocus(Qt::ShortcutFocusReason);
                                         self->searchField_->selectAll();
                                     } else {
                                         self->searchField_->clearFocus();
                                     } }});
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
    QPointer<MainToolbar> self(this);
    store_.moveToTrash(
        *entry, undo.get(), [undo] {}, [self](const ArchiveEntry& trashed) {
        if (self && self->meetingTrashed) {
            self->meetingTrashed(trashed);
        } });
}

void MainToolbar::newRecording() {
    if (store_.isRecording()) {
        return;
    }
    store_.setSelection(std::nullopt);
    store_.setArchivePresented(false);
    store_.onboarding().dismiss();
    if (newRecordingChosen) {
        newRecordingChosen();
    }
}

} // namespace mirvak
