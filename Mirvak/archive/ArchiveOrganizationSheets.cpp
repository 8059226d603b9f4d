/*
 * Keeps the dialogs on screen in step with the workspace model. The model's change signal runs one
 * handler, which opens a sheet when its flag is set and none is up; the sheet's finished signal
 * then clears the pointer and the flag, ready for the next request. The popover is opened directly
 * by its caller instead and deletes itself on closing, so guarded pointers tell what still exists.
 */
#include "Mirvak/archive/ArchiveOrganizationSheets.h"

#include "Mirvak/archive/ArchiveBrowserRules.h"
#include "Mirvak/archive/ArchiveSaveSearchView.h"
#include "Mirvak/archive/ArchiveSavedSearchesView.h"
#include "Mirvak/archive/ArchiveTagEditor.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

ArchiveOrganizationSheets::ArchiveOrganizationSheets(RecorderStore& store, ArchiveWorkspaceModel& workspace,
                                                     QWidget* host)
    : QObject(host), store_(store), workspace_(workspace), host_(host) {
    connect(&workspace_, &ArchiveWorkspaceModel::changed, this, &ArchiveOrganizationSheets::present);
}

ArchiveTagEditor* ArchiveOrganizationSheets::tagEditor() const { return tagEditor_; }
ArchiveSaveSearchView* ArchiveOrganizationSheets::saveSearchSheet() const { return saveSearch_; }
QFrame* ArchiveOrganizationSheets::savedSearchesPopover() const { return popover_; }
ArchiveSavedSearchesView* ArchiveOrganizationSheets::savedSearches() const { return savedSearches_; }
bool ArchiveOrganizationSheets::isEditorPresented() const { return tagEditor_ || saveSearch_; }

void ArchiveOrganizationSheets::showSavedSearches(QWidget* anchor) {
    // A second call while the popover is up closes it and opens nothing.
    if (popover_) {
        popover_->close();
        return;
    }
    auto* popover = new QFrame(host_, Qt::Popup);
    popover->setObjectName("savedSearchesPopover");
    popover->setAccessibleName("Saved searches");
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Applying the search runs before the close, and the popover may be gone by then; the guard
    // turns null in that case.
    QPointer<QFrame> guard(popover);
    savedSearches_ = new ArchiveSavedSearchesView(
        workspace_,
        [this, guard](const ArchiveSavedSearch& search) {
            ArchiveBrowserRules::applySavedSearch(store_, workspace_, search);
            if (guard) {
                guard->close();
            }
        },
        popover);
    column->addWidget(savedSearches_);
    popover_ = popover;
    popover->adjustSize();
    // The width lines up the right edges, so adjustSize() has to come first: an anchor 100 wide
    // and a popover 260 wide give x = -160, with a gap of 4 below the anchor.
    popover->move(anchor->mapToGlobal(QPoint(anchor->width() - popover->width(), anchor->height() + 4)));
    popover->show();
    // Keyboard users start at "Save Current Search…"; Tab reaches the rows.
    savedSearches_->saveCurrentButton()->setFocus(Qt::PopupFocusReason);
}

void ArchiveOrganizationSheets::present() {
    if (workspace_.tagEntry() && !tagEditor_) {
        auto* sheet = new ArchiveTagEditor(workspace_, *workspace_.tagEntry(), host_);
        tagEditor_ = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            // Cleared by hand because deleteLater() keeps the sheet alive until the event loop
            // runs; a pointer still set would make present() pass over an entry chosen before
            // then.
            tagEditor_ = nullptr;
            sheet->deleteLater();
            workspace_.setTagEntry(std::nullopt);
        });
        sheet->open();
    }
    if (workspace_.showsSaveSearch() && !saveSearch_) {
        if (popover_) {
            popover_->close();
        }
        auto* sheet = new ArchiveSaveSearchView(workspace_, ArchiveBrowserRules::currentSearch(store_, workspace_), host_);
        saveSearch_ = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            saveSearch_ = nullptr;
            sheet->deleteLater();
            workspace_.setShowsSaveSearch(false);
        });
        sheet->open();
    }
}

} // namespace mirvak
