#include "Mirvak/archive/ArchiveWorkspaceSheet.h"

#include "Mirvak/archive/ArchiveWorkspaceModel.h"
#include "Mirvak/archive/ArchiveWorkspaceRecoveryView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mirvak {

ArchiveWorkspaceSheet::ArchiveWorkspaceSheet(ArchiveWorkspaceModel& workspace, const QString& saveTitle,
                                             QWidget* parent)
    : QDialog(parent), workspace_(workspace) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(440);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("sheetCancel");
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(saveTitle, this);
    save_->setObjectName("sheetSave");
    save_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &ArchiveWorkspaceSheet::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

void ArchiveWorkspaceSheet::finish() {
    recovery_ = new ArchiveWorkspaceRecoveryView(workspace_, this);
    column_->addWidget(recovery_);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column_->addLayout(buttons);
    connect(&workspace_, &ArchiveWorkspaceModel::changed, this, [this] {
        cancel_->setEnabled(!workspace_.isSaving());
        refresh();
        fitHeight();
    });
    refresh();
    fitHeight();
}

void ArchiveWorkspaceSheet::fitHeight() {
    // The width is fixed; the height follows the rows shown (the problem
    // lines come and go), once the layout has taken them in.
    QMetaObject::invokeMethod(
        this, [this] { fitNow(); }, Qt::QueuedConnection);
}

void ArchiveWorkspaceSheet::fitNow() {
    layout()->activate();
    const int height = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    resize(width(), std::max(height, minimumSizeHint().height()));
}

void ArchiveWorkspaceSheet::showEvent(QShowEvent* event) {
    // Sized before the window manager frames it, so that it never maps at
    // one height and shrinks afterwards.
    fitNow();
    QDialog::showEvent(event);
}

void ArchiveWorkspaceSheet::reject() {
    // A running save must settle inside the sheet that started it.
    if (workspace_.isSaving()) {
        return;
    }
    QDialog::reject();
}

void ArchiveWorkspaceSheet::closeEvent(QCloseEvent* event) {
    if (workspace_.isSaving()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace mirvak
