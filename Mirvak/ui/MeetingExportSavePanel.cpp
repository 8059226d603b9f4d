#include "Mirvak/ui/MeetingExportSavePanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

#include <tuple>
#include <utility>
#include <vector>

namespace mirvak {

namespace {

// Qt's own dialog lays its fields out in one grid; the message goes into a
// new first row spanning it. A desktop dialog has no such grid and shows
// the title alone.
void showMessage(QFileDialog& dialog, const QString& message) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid || message.isEmpty()) {
        return;
    }
    std::vector<std::tuple<QLayoutItem*, int, int, int, int>> items;
    while (grid->count() > 0) {
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        grid->getItemPosition(0, &row, &column, &rows, &columns);
        items.emplace_back(grid->takeAt(0), row, column, rows, columns);
    }
    const int width = grid->columnCount();
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("exportSavePanelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, width);
    for (auto& [item, row, column, rows, columns] : items) {
        grid->addItem(item, row + 1, column, rows, columns);
    }
}

} // namespace

// One call of `choose` while its dialog is shown: the caller's completion
// and the hook that turns a stop into a cancelled dialog.
struct MeetingExportSavePanel::Pending {
    Done done;
    QPointer<QFileDialog> dialog;
    std::unique_ptr<std::stop_callback<std::function<void()>>> hook;
};

MeetingExportSavePanel::MeetingExportSavePanel(QWidget* parent, MakePanel makePanel)
    : QObject(parent), parent_(parent), makePanel_(makePanel ? std::move(makePanel) : MakePanel(standardPanel)) {}

MeetingExportSavePanel::~MeetingExportSavePanel() {
    // A dialog still shown goes with its wrapper; its caller hears nothing
    // more, as the owner that made the call is going away too.
    if (pending_) {
        pending_->hook.reset();
        if (pending_->dialog) {
            pending_->dialog->disconnect(this);
            pending_->dialog->deleteLater();
        }
        pending_.reset();
    }
}

QFileDialog* MeetingExportSavePanel::standardPanel(QWidget* parent) {
    return new QFileDialog(parent);
}

QString MeetingExportSavePanel::startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return documents;
    }
    return QDir::homePath();
}

void MeetingExportSavePanel::choose(const QString& filename, const QString& title, const QString& message,
                                    const ContentType& contentType, std::stop_token stop, Done done) {
    if (panel_ || pending_ || stop.stop_requested()) {
        done(std::nullopt);
        return;
    }
    QFileDialog* dialog = makePanel_(parent_);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Replacing a file asks first; new folders may be made in the dialog.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setWindowTitle(title);
    dialog->setNameFilter(contentType.nameFilter);
    dialog->setDefaultSuffix(contentType.suffix);
    if (dialog->directory().absolutePath() == QDir::currentPath()) {
        dialog->setDirectory(startFolder());
    }
    dialog->selectFile(filename);
    showMessage(*dialog, message);

    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    pending->dialog = dialog;
    pending_ = pending;
    panel_ = dialog;

    std::weak_ptr<Pending> weak = pending;
    connect(dialog, &QDialog::finished, this, [this, weak, dialog](int result) {
        const std::shared_ptr<Pending> current = weak.lock();
        if (!current || current != pending_) {
            return;
        }
        std::optional<std::filesystem::path> chosen;
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
            chosen = std::filesystem::path(files.first().toStdString());
        }
        finish(current, std::move(chosen));
    });
    connect(dialog, &QObject::destroyed, this, [this, weak] {
        const std::shared_ptr<Pending> current = weak.lock();
        if (current && current == pending_) {
            finish(current, std::nullopt);
        }
    });
    // The stop may come from any thread: the hook only posts the cancel to
    // the GUI thread, where the dialog lives.
    pending->hook = std::make_unique<std::stop_callback<std::function<void()>>>(
        stop, std::function<void()>([weak] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    const std::shared_ptr<Pending> current = weak.lock();
                    if (current && current->dialog) {
                        current->dialog->reject();
                    }
                },
                Qt::QueuedConnection);
        }));
    dialog->open();
}

void MeetingExportSavePanel::finish(const std::shared_ptr<Pending>& pending,
                                    std::optional<std::filesystem::path> result) {
    pending->hook.reset();
    if (pending->dialog) {
        pending->dialog->disconnect(this);
        pending->dialog->deleteLater();
    }
    pending_.reset();
    panel_ = nullptr;
    Done done = std::move(pending->done);
    if (done) {
        done(std::move(result));
    }
}

} // namespace mirvak
