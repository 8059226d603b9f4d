#include "Mirvak/detection-views/DiagnosticsExportPanel.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace mirvak {

std::optional<std::filesystem::path> DiagnosticsExportPanel::choose(QWidget* parent) {
    QFileDialog dialog(parent, "Export detection diagnostics");
    dialog.setObjectName("diagnosticsExportPanel");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile("Mirvak-diagnostics.json");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The panel's message says what the report leaves out.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* message = new QLabel("Exports recent health and detection states. Meeting titles, IDs, "
                                   "UI content and raw error text are omitted.",
                                   &dialog);
        message->setObjectName("diagnosticsExportMessage");
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, -1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace mirvak
