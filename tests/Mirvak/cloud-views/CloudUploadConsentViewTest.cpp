/*
 * Checks the consent wording as plain data first, and then the dialog that shows it. The requests
 * are built around a finalized in-memory meeting, so the title and the destination are the only
 * inputs that change between cases. The dialog tests show the view in each colour scheme and for
 * each destination and save a picture, then press keys and buttons and watch the approval callback
 * and the dialog's result. The widgets need a QApplication that already exists, because the tests
 * use its static calls without creating one.
 */
#include "Mirvak/cloud-views/CloudUploadConsentTexts.h"
#include "Mirvak/cloud-views/CloudUploadConsentView.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

// The title goes in unchanged, white space included, so any trimming a test sees was done by the
// code under test and not by this helper.
CloudUploadRequest requestFor(const std::string& title, CloudStorageDestination destination) {
    Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    meeting.state = SessionState::finalized;
    return {ArchiveEntry("/library/meeting", meeting), destination};
}

// A label that is not found gives a text that matches no expectation, so the test fails with a
// readable value instead of crashing on a null pointer.
std::string labelText(const QWidget& view, const char* name) {
    const auto* label = view.findChild<QLabel*>(name);
    return label ? label->text().toStdString() : "(no label)";
}

TEST(CloudUploadConsentTextsTest, TheTitleIsQuotedTrimmedAndOnlyTheDestinationNoteDiffers) {
    // Columns: name, the meeting's title, how the contents quote it.
    struct Row {
        // The row's name reaches the failure message through SCOPED_TRACE, which tells the cases
        // apart inside the loop.
        const char* name;
        std::string title;
        std::string quoted;
    };
    const Row rows[] = {
        {"spaces and a line break at the ends", " Budget review\n", "“Budget review”"},
        {"white space inside stays", "Q3  plan\tdraft", "“Q3  plan\tdraft”"},
        {"empty", "", "“Untitled meeting”"},
        {"only white space", " \n\t ", "“Untitled meeting”"},
        {"markup is text", "<b>Launch</b> & more", "“<b>Launch</b> & more”"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CloudUploadConsentTexts texts =
            CloudUploadConsentTexts::of(requestFor(row.title, CloudStorageDestination::iCloudDrive));
        // The whole sentence is compared, so the quoted title must stand in its exact place. For "
        // Budget review\n" the text reads “Budget review”, while inner white space and markup
        // characters have to come through untouched.
        EXPECT_EQ(texts.contents, "Mirvak will upload a ZIP copy of " + row.quoted +
                                      ", including its recording media, transcripts, notes, processing results, and "
                                      "manifest. Your originals stay in the local archive.");
    }

    // Both requests have the same title, so any difference between the two sets of texts comes
    // from the destination alone.
    const CloudUploadConsentTexts folder =
        CloudUploadConsentTexts::of(requestFor("Budget review", CloudStorageDestination::iCloudDrive));
    const CloudUploadConsentTexts drive =
        CloudUploadConsentTexts::of(requestFor("Budget review", CloudStorageDestination::googleDrive));
    EXPECT_EQ(folder.title, "Upload to Synced Folder?");
    EXPECT_EQ(drive.title, "Upload to Google Drive?");
    EXPECT_EQ(folder.destinationNote, "Your sync client synchronises the folder after the copy finishes. Check the "
                                      "sync client for remote sync status.");
    EXPECT_EQ(drive.destinationNote, "Google access is limited to files created or opened by Mirvak. Credentials "
                                     "stay in this computer’s keyring. You can disconnect in General Settings.");
    EXPECT_EQ(folder.encryption, "The ZIP is not encrypted by Mirvak. Your cloud provider will receive its contents "
                                 "and apply its own account, storage, and sharing policies. Only finalized meetings "
                                 "you choose will upload.");
    EXPECT_EQ(folder.permission, "This permission is saved for this destination. Changing the folder or reconnecting "
                                 "Google requires approval again.");
    // These three equalities carry the literals checked above for the folder over to Google Drive,
    // so the shared wording is written out only once.
    EXPECT_EQ(folder.contents, drive.contents);
    EXPECT_EQ(folder.encryption, drive.encryption);
    EXPECT_EQ(folder.permission, drive.permission);
}

TEST(CloudUploadConsentViewTest, PicturesOfBothDestinations) {
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        // The palette belongs to the whole application, so it is set once for each scheme, before
        // the views that are to be drawn with it.
        QApplication::setPalette(Theme{Theme::Selection::defaultTheme, scheme, false}.windowPalette());
        for (const CloudStorageDestination destination : allCloudStorageDestinations) {
            CloudUploadConsentView view(requestFor(" Budget review\n", destination), [] {});
            view.show();
            // Delivers the pending layout and paint events, so the width and the picture below are
            // those of a dialog that has been shown.
            QApplication::processEvents();
            EXPECT_EQ(view.width(), CloudUploadConsentView::sheetWidth);
            // A search is enough here, as the full sentence is compared in the texts test. This
            // only shows that the trimmed title reaches the label.
            EXPECT_NE(labelText(view, "cloudUploadConsentContents").find("“Budget review”"), std::string::npos);
            EXPECT_EQ(view.titleLabel()->text().toStdString(), "Upload to " + displayName(destination) + "?");
            // Destination and scheme are both part of the name, so the pictures of the four
            // combinations do not overwrite each other.
            const std::string name = std::string("cloud-consent-") + toString(destination) + "-" +
                                     (scheme == Theme::Scheme::dark ? "dark" : "light") + ".png";
            ASSERT_TRUE(view.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
        }
    }
}

TEST(CloudUploadConsentViewTest, ReturnApprovesThenClosesAndEscapeOnlyCloses) {
    // Columns: name, key, whether `approve` ran, the dialog's result.
    struct Row {
        const char* name;
        Qt::Key key;
        bool approves;
        int result;
    };
    const Row rows[] = {
        {"Return", Qt::Key_Return, true, QDialog::Accepted},
        {"Enter", Qt::Key_Enter, true, QDialog::Accepted},
        {"Escape", Qt::Key_Escape, false, QDialog::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Counted and not just flagged, so that a second call of `approve` for one key press would
        // show as 2.
        int approvals = 0;
        CloudUploadConsentView view(requestFor("Planning", CloudStorageDestination::googleDrive),
                                    [&] { ++approvals; });
        // open() returns at once, unlike exec(), which would run its own event loop and leave the
        // test no chance to send the key.
        view.open();
        QApplication::processEvents();
        ASSERT_TRUE(view.isVisible());
        // The key goes to the dialog and not to one of its buttons, so the dialog's own handling
        // of keys is what gets tested.
        QTest::keyClick(&view, row.key);
        EXPECT_EQ(approvals, row.approves ? 1 : 0);
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(view.result(), row.result);
    }
    // The buttons do what their keys do.
    int approvals = 0;
    // One view serves both clicks and is opened twice. The count therefore runs on: still 0 after
    // Cancel, then 1 after the upload button.
    CloudUploadConsentView view(requestFor("Planning", CloudStorageDestination::iCloudDrive), [&] { ++approvals; });
    EXPECT_EQ(view.uploadButton()->text(), "Upload copy");
    EXPECT_TRUE(view.uploadButton()->isDefault());
    EXPECT_EQ(view.cancelButton()->text(), "Cancel");
    view.open();
    view.cancelButton()->click();
    EXPECT_EQ(approvals, 0);
    view.open();
    view.uploadButton()->click();
    EXPECT_EQ(approvals, 1);
    // The second round has to replace the result of the cancelled one, so a dialog that is opened
    // again does not report an old answer.
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

} // namespace
} // namespace mirvak
