#include "Mirvak/review/ReviewToolbarActions.h"

#include "Mirvak/cloud-views/MeetingCloudUploadMenu.h"
#include "Mirvak/meeting/MeetingRenameButton.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/review/ReviewLinkMenu.h"
#include "Mirvak/ui/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace mirvak {

namespace {

// Icon-only where the desktop has the symbol; its title otherwise, so the
// control never shows as an empty square.
void iconOnly(QToolButton& button) {
    button.setAutoRaise(true);
    button.setToolButtonStyle(button.icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

} // namespace

ReviewToolbarActions::ReviewToolbarActions(ReviewToolbarContext context, RecorderStore* store,
                                           OpenFolder openFolder, QWidget* parent)
    : QWidget(parent), context_(std::move(context)),
      openFolder_(openFolder ? std::move(openFolder) : OpenFolder(&FileManagerReveal::openFolder)) {
    setObjectName("reviewToolbarActions");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    renameAction_ = new MeetingRenameButton(store, context_.entry, this);
    renameAction_->setToolTip("Rename Meeting");
    rename_ = new QToolButton(this);
    rename_->setObjectName("reviewToolbarRename");
    rename_->setDefaultAction(renameAction_);
    rename_->setAccessibleName(renameAction_->text());
    tintRenameIcon();
    iconOnly(*rename_);
    row->addWidget(rename_);

    upload_ = MeetingCloudUploadMenu::toolButton(context_.entry, store, this);
    if (upload_) {
        row->addWidget(upload_);
    }

    // The toolbar lies outside the review: the link menu is handed the
    // review's action instead of finding it.
    link_ = new ReviewLinkMenu(this);
    link_->setObjectName("reviewToolbarLinkMenu");
    link_->setAction(context_.link);
    link_->setAutoRaise(true);
    row->addWidget(link_);

    reveal_ = addButton("reviewToolbarShowInFileManager", "folder", "Show in File Manager",
                        "Show this meeting's files in the file manager");
    connect(reveal_, &QToolButton::clicked, this, &ReviewToolbarActions::showInFileManager);
    exportMeeting_ = addButton("reviewToolbarExportMeeting", "square.and.arrow.up", "Export Meeting\u2026",
                               "Export media, transcript, and notes");
    connect(exportMeeting_, &QToolButton::clicked, this, &ReviewToolbarActions::exportMeeting);
    exportClip_ = addButton("reviewToolbarExportClip", "scissors", "Export Clip\u2026",
                            "Export an audio or video clip of the 60 seconds around the playhead");
    exportClip_->setEnabled(context_.canExportClip);
    connect(exportClip_, &QToolButton::clicked, this, &ReviewToolbarActions::exportClip);
}

QToolButton* ReviewToolbarActions::addButton(const char* objectName, const char* symbol, const QString& title,
                                             const QString& help) {
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setIcon(SymbolIcon::icon(symbol));
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(help);
    iconOnly(*button);
    layout()->addWidget(button);
    return button;
}

void ReviewToolbarActions::tintRenameIcon() {
    const QPixmap pencil = SymbolIcon::tinted("pencil", 16, devicePixelRatioF(), palette().color(QPalette::ButtonText));
    if (!pencil.isNull()) {
        renameAction_->setIcon(QIcon(pencil));
    }
}

void ReviewToolbarActions::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        tintRenameIcon();
    }
}

void ReviewToolbarActions::showInFileManager() const {
    openFolder_(context_.entry.directory);
}

void ReviewToolbarActions::exportMeeting() const {
    context_.setShowsExport(true);
}

void ReviewToolbarActions::exportClip() const {
    if (!context_.canExportClip) {
        return;
    }
    // A new request (a new id) on every press, so the sheet opens afresh.
    context_.setClipRequest(context_.clipAroundPlayhead());
}

} // namespace mirvak
