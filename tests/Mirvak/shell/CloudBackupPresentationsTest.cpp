// The main window's presentations of cloud backup over a real recorder and
// its real cloud backup (keyring in memory): the upload consent sheet bound
// to the pending request, and the alert bound to the cloud message.
#include "Mirvak/cloud-views/CloudUploadConsentView.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/MainWindowSlots.h"
#include "tests/Mirvak/shell/ShellFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Each test starts with one listed meeting and a folder that is chosen but not approved, so a
// request for an upload has to raise the consent sheet. State is checked twice over: in memory
// through cloud(), and as saved through onDisk().
class CloudBackupPresentationsTest : public test::ShellFixture {
protected:
    fs::path synced() const { return folder.path() / "Synced"; }
    fs::path stateFile() const { return CloudUploadCoordinator::cloudFolder(libraryRoot()) / "queue.json"; }
    // Decodes the file anew on each call, so a check on it shows what was saved and not what the
    // coordinator holds in memory.
    CloudUploadState onDisk() const { return CloudUploadState::decode(test::readFile(stateFile())); }

    // A library with one meeting, its synced folder chosen but not yet
    // approved, and a recorder whose cloud backup has started.
    void SetUp() override {
        // The stray space and line break are deliberate: the approval test expects the job's title
        // to be "Budget review" without them.
        meeting = addMeeting(" Budget review\n");
        fs::create_directories(synced());
        CloudUploadState state;
        state.folderBookmark = CloudFolderBookmark::make(synced());
        state.folderName = "Synced";
        // Has to be on disk before the store is made and start() runs, as that is how the
        // coordinator comes to know the folder. The consent field keeps its default, so nothing is
        // approved yet.
        test::writeFile(stateFile(), state.encode());
        store = makeStore();
        const CloudUploadCoordinator::Task startUp = cloud().start();
        // The start-up ends while events are served. Waiting here keeps a test's request from
        // overlapping with it.
        ASSERT_TRUE(processEventsUntil([&] { return startUp->isFinished(); }));
        ASSERT_EQ(store->entries().size(), 1u);
    }

    CloudUploadCoordinator& cloud() { return store->cloudUploads(); }
    // front() relies on the size check in SetUp; a fatal failure there keeps the test body from
    // running.
    const ArchiveEntry& entry() { return store->entries().front(); }
    // The main window's own slots.
    static MainWindowPresentations::Slots windowSlots() { return MainWindowSlots{}.completed().presentations; }
    // Passes no entries, so the call only probes for work under way; the wait ends once it returns
    // nothing. Needed before a check that no job exists, which could otherwise pass too early.
    bool idle() {
        return processEventsUntil([&] { return !cloud().noteCompletedEntries({}); });
    }

    fs::path meeting;
    std::unique_ptr<RecorderStore> store;
};

TEST_F(CloudBackupPresentationsTest, EscapeClosesTheSheetWithoutAJobOrAConsentAndTheNextRequestAsksAgain) {
    QWidget content;
    content.resize(900, 600);
    content.show();
    MainWindowPresentations presentations(*store, &content, windowSlots());
    EXPECT_FALSE(presentations.consentSheet());

    cloud().requestUpload(entry(), CloudStorageDestination::iCloudDrive);
    auto* sheet = qobject_cast<CloudUploadConsentView*>(presentations.consentSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The id is the entry's id followed directly by the destination's name: an entry "X" gives
    // "XiCloudDrive".
    EXPECT_EQ(sheet->request().id(), entry().id() + "iCloudDrive");

    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(cloud().pendingRequest());
    EXPECT_FALSE(presentations.consentSheet());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(cloud().state().jobs.empty());
    // The refusal leaves no consent behind, which is why the same request below has to open a
    // sheet again.
    EXPECT_FALSE(onDisk().folderConsent);

    cloud().requestUpload(entry(), CloudStorageDestination::iCloudDrive);
    EXPECT_TRUE(presentations.consentSheet());
}

TEST_F(CloudBackupPresentationsTest, ReturnApprovesAndClosesTheSheetInEveryWindow) {
    QWidget one;
    QWidget two;
    one.show();
    two.show();
    MainWindowPresentations first(*store, &one, windowSlots());
    MainWindowPresentations second(*store, &two, windowSlots());
    cloud().requestUpload(entry(), CloudStorageDestination::iCloudDrive);
    ASSERT_TRUE(first.consentSheet());
    ASSERT_TRUE(second.consentSheet());

    // The key goes to the first window's sheet only. The second one closes because both follow the
    // same pending request.
    QTest::keyClick(first.consentSheet(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(cloud().pendingRequest());
    EXPECT_FALSE(first.consentSheet());
    EXPECT_FALSE(second.consentSheet());
    // The copy is made after the sheet has closed, so it is waited for. A size of exactly one also
    // shows that two open sheets did not make two jobs.
    ASSERT_TRUE(processEventsUntil([&] {
        const CloudUploadState& state = cloud().state();
        return state.jobs.size() == 1 && state.jobs.front().phase == CloudUploadPhase::uploaded;
    }));
    EXPECT_TRUE(onDisk().folderConsent);
    const CloudUploadJob& job = cloud().state().jobs.front();
    EXPECT_EQ(job.meetingTitle, "Budget review");
    EXPECT_TRUE(fs::is_regular_file(synced() / ("Mirvak-" + job.meetingID + "-" + job.id + ".zip")));
}

TEST_F(CloudBackupPresentationsTest, TheAlertShowsTheCloudMessageInEveryWindowAndOKClearsIt) {
    QWidget one;
    QWidget two;
    one.resize(700, 480);
    MainWindowPresentations first(*store, &one, windowSlots());
    MainWindowPresentations second(*store, &two, windowSlots());
    const std::string message = "The backup folder changed. Upload a new copy to the selected folder.";
    cloud().setProblem(message);
    // No events are served after setProblem(), so the alert has to exist as soon as the message is
    // set.
    QMessageBox* box = first.cloudAlert();
    ASSERT_TRUE(box);
    ASSERT_TRUE(second.cloudAlert());
    EXPECT_EQ(box->text(), "Cloud backup needs attention");
    EXPECT_EQ(box->informativeText().toStdString(), message);
    ASSERT_EQ(box->buttons().size(), 1);
    QAbstractButton* ok = box->buttons().front();
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_FALSE(first.problemAlert()) << "the recorder's own alert is another one";

    one.show();
    QApplication::processEvents();
    const QPixmap picture = box->grab();
    ASSERT_TRUE(picture.save(QString::fromStdString(test::testArtifact("cloud-alert.png").string()), "PNG"));

    ok->click();
    QApplication::processEvents();
    EXPECT_FALSE(cloud().problem());
    EXPECT_FALSE(first.cloudAlert());
    // Only the first window's button was clicked; this alert goes because the shared message was
    // cleared.
    EXPECT_FALSE(second.cloudAlert());
}

TEST_F(CloudBackupPresentationsTest, ANewerMessageReplacesTheAlertWithoutClearingAnything) {
    QWidget content;
    MainWindowPresentations presentations(*store, &content, windowSlots());
    cloud().setProblem("First.");
    QMessageBox* firstBox = presentations.cloudAlert();
    cloud().setProblem("Second.");
    QMessageBox* secondBox = presentations.cloudAlert();
    ASSERT_TRUE(secondBox);
    // Compared before events are served, while the first box has yet to close. Its pointer should
    // not be used after that.
    EXPECT_NE(secondBox, firstBox);
    QApplication::processEvents(); // the first box closes
    // Closing the replaced box must not act like its OK button, which would wipe the message that
    // has just arrived.
    EXPECT_EQ(cloud().problem(), "Second.");
}

TEST(CloudProblemAlertTest, HasTheFixedTitleTheMessageAndOneOK) {
    // Checks the alert's content as plain data, with no window or store involved.
    const CloudProblemAlert alert = cloudProblemAlert("Google Drive was disconnected.");
    EXPECT_EQ(alert.title, "Cloud backup needs attention");
    EXPECT_EQ(alert.message, "Google Drive was disconnected.");
    EXPECT_EQ(alert.buttons, (std::vector<ProblemAlertButton>{{"OK", ProblemAlertButton::Role::accept}}));
}

} // namespace
} // namespace mirvak
