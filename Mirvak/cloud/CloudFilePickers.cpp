/*
 * Builds the two file choosers and reports the user's pick through a callback. The pickers from
 * `standard` create a configured dialog and hand it to `present`, which shows it and returns at
 * once; the answer comes later from the dialog's `finished` signal.
 */
#include "Mirvak/cloud/CloudFilePickers.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace mirvak {

namespace {

// Shows `dialog` over its window without blocking; it deletes itself once
// answered.
void present(QFileDialog* dialog, CloudFilePickers::Chosen chosen) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is also the context object, so the connection ends with it. The selection is read
    // inside the handler, while the dialog still exists.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        // A cancelled dialog can still have a selection, so the result code is looked at first; an
        // empty path counts as no choice too.
        if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty()) {
            chosen(std::nullopt);
            return;
        }
        chosen(std::filesystem::path(files.front().toStdString()));
    });
    dialog->open();
}

} // namespace

QFileDialog* CloudFilePickers::folderDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, "Choose a synced folder for copies of finalized meetings.", QDir::homePath());
    dialog->setObjectName("cloudFolderDialog");
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

QFileDialog* CloudFilePickers::clientFileDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(
        parent,
        "Import the JSON downloaded for your Google OAuth Desktop app client. Mirvak stores it in this computer’s "
        "keyring.",
        QDir::homePath());
    dialog->setObjectName("cloudClientFileDialog");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

CloudFilePickers CloudFilePickers::standard() {
    CloudFilePickers pickers;
    // The active window is looked up at each call, not when the pickers are made. With none active
    // the dialog simply has no parent.
    pickers.chooseFolder = [](Chosen chosen) {
        present(folderDialog(QApplication::activeWindow()), std::move(chosen));
    };
    pickers.chooseClientFile = [](Chosen chosen) {
        present(clientFileDialog(QApplication::activeWindow()), std::move(chosen));
    };
    return pickers;
}

} // namespace mirvak
