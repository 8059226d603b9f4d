// The diagnostics export's save panel, Qt's own dialog driven as a user
// would: its title, its proposed name and its message checked, a file
// chosen and the dialog confirmed, or cancelled.
#include "Mirvak/detection-views/DiagnosticsExportPanel.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace mirvak {
namespace {

// Runs `answer` on the panel once it is shown, then lets `choose` return.
std::optional<std::filesystem::path> answerPanel(const std::function<void(QFileDialog&)>& answer) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                poll.stop();
                answer(*dialog);
                return;
            }
        }
    });
    poll.start();
    return DiagnosticsExportPanel::choose(nullptr);
}

TEST(DiagnosticsExportPanelTest, ItProposesTheReportsNameAndGivesTheChosenFile) {
    test::TemporaryFolder folder;
    const std::filesystem::path chosen = folder.path() / "report.json";
    const auto result = answerPanel([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Export detection diagnostics");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "Mirvak-diagnostics.json");
        auto* message = dialog.findChild<QLabel*>("diagnosticsExportMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), "Exports recent health and detection states. Meeting titles, IDs, UI content and "
                                   "raw error text are omitted.");
        dialog.grab().save(QString::fromStdString(test::testArtifact("diagnostics-export-panel.png").string()));
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        name->setText("report.json");
        static_cast<QDialog&>(dialog).accept(); // what the Save button does
    });
    EXPECT_EQ(result, chosen);
}

TEST(DiagnosticsExportPanelTest, ACancelledPanelGivesNothing) {
    EXPECT_EQ(answerPanel([](QFileDialog& dialog) { static_cast<QDialog&>(dialog).reject(); }), std::nullopt);
}

} // namespace
} // namespace mirvak
