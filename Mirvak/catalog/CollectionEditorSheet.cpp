/*
 * Builds a small fixed-width dialog around one line edit and keeps its controls in step with the
 * store. Typing and the store's `changed()` both end in refresh(), which reads the text and the
 * pending flag afresh, so neither is cached here. Closing goes through reject() or closeEvent(),
 * and both ask pending() first. Save does not close the dialog: the owner reads name() and decides
 * when the sheet goes away.
 */
#include "Mirvak/catalog/CollectionEditorSheet.h"

#include "Mirvak/catalog/CollectionsStore.h"
#include "Mirvak/catalog/CollectionsViewRules.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvak {

CollectionEditorSheet::CollectionEditorSheet(CollectionsStore& store, bool renaming, const QString& name,
                                             QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName("collectionEditor");
    setWindowTitle(renaming ? "Rename collection" : "New collection");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);

    title_ = new QLabel(renaming ? "Rename collection" : "New collection", this);
    title_->setObjectName("collectionEditorTitle");
    QFont headline = title_->font();
    headline.setWeight(QFont::DemiBold);
    title_->setFont(headline);
    column->addWidget(title_);

    field_ = new QLineEdit(name, this);
    field_->setObjectName("collectionName");
    field_->setPlaceholderText("Collection name");
    column->addWidget(field_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("collectionEditorCancel");
    // A push button in a dialog is auto-default unless told otherwise, so Cancel would become the
    // default while it has the focus and Return would press it.
    cancel_->setAutoDefault(false);
    save_ = new QPushButton("Save", this);
    save_->setObjectName("collectionEditorSave");
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &CollectionEditorSheet::reject);
    connect(save_, &QPushButton::clicked, this, &CollectionEditorSheet::saveRequested);
    // Return in the field reaches the dialog, which clicks Save, the default
    // button, only while it is enabled.
    connect(field_, &QLineEdit::textChanged, this, &CollectionEditorSheet::refresh);
    connect(&store_, &CollectionsStore::changed, this, &CollectionEditorSheet::refresh);
    // No signal has fired yet, so the first state is set by hand: an empty starting name opens
    // with Save disabled.
    refresh();
    field_->setFocus();
}

QString CollectionEditorSheet::name() const {
    return field_->text();
}

bool CollectionEditorSheet::pending() const {
    return store_.collectionMutationPending();
}

void CollectionEditorSheet::refresh() {
    const bool busy = pending();
    field_->setEnabled(!busy);
    cancel_->setEnabled(!busy);
    // Blanks count as no name: "  " keeps Save disabled even when the store is idle.
    save_->setEnabled(CollectionsViewRules::saveEnabled(field_->text().toStdString(), busy));
}

void CollectionEditorSheet::reject() {
    // Escape, Cancel and the window's close all end here.
    if (pending()) {
        return;
    }
    QDialog::reject();
}

void CollectionEditorSheet::closeEvent(QCloseEvent* event) {
    if (pending()) {
        event->ignore();
        return;
    }
    // For a visible dialog the base handler calls reject(), so an ordinary close ends with the
    // Rejected result.
    QDialog::closeEvent(event);
}

} // namespace mirvak
