// The export save dialog wrapper driving Qt's own file dialog: what the
// dialog is set up with, a name typed without its suffix, one dialog at a
// time, and a caller that gives up (before, during, from another thread).
#include "Mirvak/ui/MeetingExportSavePanel.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace mirvak::test {
namespace {

using Result = std::optional<std::optional<std::filesystem::path>>;

class MeetingExportSavePanelTest : public ::testing::Test {
protected:
    QWidget window;
    TemporaryFolder folder;
    int made = 0;
    // Qt's own dialog, also where the platform would offer the desktop's.
    MeetingExportSavePanel wrapper{&window, [this](QWidget* parent) {
                                       auto* dialog = new QFileDialog(parent);
                                       dialog->setOption(QFileDialog::DontUseNativeDialog, true);
                                       dialog->setDirectory(QString::fromStdString(folder.path().string()));
                                       ++made;
                                       return dialog;
                                   }};

    void choose(Result& result, std::stop_token stop = {}) {
        wrapper.choose("2025-03-04 Weekly sync.md", "Export meeting", "Choose where to save the Markdown file.",
                       MeetingExportSavePanel::ContentType::markdown(), std::move(stop),
                       [&result](std::optional<std::filesystem::path> file) { result = std::move(file); });
    }

    // Types a name into the dialog's file field and confirms it, as Return
    // would.
    static void typeAndAccept(QFileDialog& dialog, const QString& name) {
        auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        field->setText(name);
        // QFileDialog checks the name in its own accept().
        static_cast<QDialog&>(dialog).accept();
    }
};

TEST_F(MeetingExportSavePanelTest, ShowsTheTitleMessageAndProposedNameAndAddsTheSuffix) {
    Result result;
    choose(result);
    QFileDialog* dialog = wrapper.panel();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), "Export meeting");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Markdown (*.md)"});
    auto* message = dialog->findChild<QLabel*>("exportSavePanelMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Choose where to save the Markdown file.");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "2025-03-04 Weekly sync.md");

    typeAndAccept(*dialog, "Notes for Dana");
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, folder.path() / "Notes for Dana.md");
    EXPECT_EQ(wrapper.panel(), nullptr);
}

TEST_F(MeetingExportSavePanelTest, CancelledDialogGivesNoFile) {
    Result result;
    choose(result);
    ASSERT_NE(wrapper.panel(), nullptr);
    wrapper.panel()->reject();
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(wrapper.panel(), nullptr);
}

TEST_F(MeetingExportSavePanelTest, ASecondChooseWhileOneIsShownGetsNothingAndLeavesTheFirstOpen) {
    Result first;
    Result second;
    choose(first);
    QFileDialog* shown = wrapper.panel();
    choose(second);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(wrapper.panel(), shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(first.has_value());

    // Once the first has ended, a new one opens.
    shown->reject();
    ASSERT_TRUE(processEventsUntil([&] { return first.has_value(); }));
    Result third;
    choose(third);
    EXPECT_NE(wrapper.panel(), nullptr);
    EXPECT_EQ(made, 2);
}

TEST_F(MeetingExportSavePanelTest, ACallerThatGaveUpClosesTheDialogAndGetsNothing) {
    // How the caller gives up: before the call, on the GUI thread while the
    // dialog is shown, from another thread while it is shown.
    enum class When { before,
                      whileShown,
                      fromAnotherThread };
    for (When when : {When::before, When::whileShown, When::fromAnotherThread}) {
        SCOPED_TRACE(int(when));
        made = 0;
        std::stop_source caller;
        if (when == When::before) {
            caller.request_stop();
        }
        Result result;
        choose(result, caller.get_token());
        if (when == When::before) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, std::nullopt);
            EXPECT_EQ(made, 0);
            continue;
        }
        QPointer<QFileDialog> dialog = wrapper.panel();
        ASSERT_NE(dialog, nullptr);
        if (when == When::whileShown) {
            caller.request_stop();
        } else {
            std::thread([&caller] { caller.request_stop(); }).join();
        }
        ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, std::nullopt);
        EXPECT_EQ(wrapper.panel(), nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return dialog.isNull(); }));
    }
}

TEST_F(MeetingExportSavePanelTest, ADialogClosedAfterItEndedIsNotReportedTwice) {
    std::stop_source caller;
    int calls = 0;
    wrapper.choose("clip.m4a", "Export clip", "", MeetingExportSavePanel::ContentType::mpeg4Audio(),
                   caller.get_token(), [&calls](std::optional<std::filesystem::path>) { ++calls; });
    ASSERT_NE(wrapper.panel(), nullptr);
    EXPECT_EQ(wrapper.panel()->defaultSuffix(), "m4a");
    wrapper.panel()->reject();
    // A stop after the end finds nothing to close.
    caller.request_stop();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace mirvak::test
