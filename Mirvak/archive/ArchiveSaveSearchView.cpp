/*
 * Asks for a name and hands a copy of the given search, with that name, to the workspace model as
 * a change. Typing runs refresh, which decides whether the save button is enabled, and save relies
 * on that same button state. The model reports back through a callback, and only a successful save
 * closes the sheet.
 */
#include "Mirvak/archive/ArchiveSaveSearchView.h"

#include "Mirvak/ui/TextStyle.h"

#include "Mirvak/archive/ArchiveWorkspaceLooks.h"
#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "MirvakCore/platform/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

ArchiveSaveSearchView::ArchiveSaveSearchView(ArchiveWorkspaceModel& workspace, ArchiveSavedSearch search,
                                             QWidget* parent)
    : ArchiveWorkspaceSheet(workspace, "Save Search", parent), search_(std::move(search)) {
    setObjectName("archiveSaveSearchView");
    setWindowTitle("Save this search");
    auto* heading = new QLabel("Save this search", this);
    heading->setFont(textFont(font(), TextStyle::title2, QFont::Bold));
    auto* explanation = ArchiveWorkspaceLooks::secondaryLabel(
        "Return to this query, search mode, collection, and filters in one click.", this);
    name_ = new QLineEdit(this);
    name_->setObjectName("savedSearchName");
    name_->setAccessibleName("Search name");
    name_->setPlaceholderText("Search name");
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column()->addWidget(heading);
    column()->addWidget(explanation);
    column()->addWidget(name_);
    finish();
    name_->setFocus();
}

void ArchiveSaveSearchView::refresh() {
    const ArchiveWorkspaceModel& model = workspace();
    name_->setEnabled(!model.isSaving());
    // A name of spaces alone trims to nothing and keeps the button off, as does a model that is
    // saving or not yet loaded.
    saveButton()->setEnabled(!text::trimmed(name_->text().toStdString()).empty() && !model.isSaving() &&
                             model.isLoaded());
}

void ArchiveSaveSearchView::save() {
    // Repeats the button's rule for a call that does not come from a click on it.
    if (!saveButton()->isEnabled()) {
        return;
    }
    ArchiveSavedSearch named = search_;
    named.name = name_->text().toStdString(); // the core trims it
    // The result may arrive after the sheet has been destroyed; the guarded pointer is then null
    // and the callback does nothing.
    QPointer<ArchiveSaveSearchView> self(this);
    workspace().apply(ArchiveWorkspaceChange::saveSearch(std::move(named)), [self](bool saved) {
        if (self && saved) {
            self->accept();
        }
    });
}

} // namespace mirvak
