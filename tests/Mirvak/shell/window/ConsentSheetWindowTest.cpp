// The upload consent sheet over the real main window on the test X server:
// cloud backup's pending request opens it, and Return, pressed with
// xdotool, approves the copy, which lands in the synced folder.
#include "Mirvak/cloud-views/CloudUploadConsentView.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// SetUp puts the whole library and the cloud queue on disk before the app exists, then waits until
// the store has loaded both, so a test starts from a settled window. Member order matters: library
// is built from folder, so folder has to be declared first, and it is also destroyed last, after
// the app.
class ConsentSheetWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // A returning user: setup was finished, so the main window comes.
        seedCompletedSetup(folder.path() / "defaults.json");
        fs::create_directories(library);
        // The space and line break around the title are deliberate: the test expects the upload
        // job to carry "Budget review" without them.
        Meeting meeting(" Budget review\n", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.startedAt = Date{1709633707};
        meeting.state = SessionState::finalized;
        writeFile(Archive(library).create(meeting) / "notes.md", "Budget notes");
        // The synced folder was chosen in an earlier run, never approved.
        fs::create_directories(synced());
        CloudUploadState state;
        state.folderBookmark = CloudFolderBookmark::make(synced());
        state.folderName = "Synced";
        // Written before launch, so the coordinator finds the chosen folder at startup. The test
        // reads this same file back at the end.
        writeFile(stateFile(), state.encode());

        defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        app = std::make_unique<MirvakApp>(libraryApplicationOptions(folder, library, defaults));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        // The test takes entries().front(), which needs this one entry to be loaded.
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1; }));
        ASSERT_TRUE(serveUntil(
            [&] { return store->cloudUploads().phase() == CloudUploadCoordinator::Phase::running; }));
    }
    fs::path synced() const { return folder.path() / "Synced"; }
    fs::path stateFile() const { return CloudUploadCoordinator::cloudFolder(library) / "queue.json"; }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<MirvakApp> app;
    // Both pointers are borrowed from the running app and must not be used once it is gone.
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(ConsentSheetWindowTest, ThePendingRequestOpensTheSheetOverTheWindowAndReturnUploadsTheCopy) {
    CloudUploadCoordinator& cloud = store->cloudUploads();
    cloud.setPendingRequest(CloudUploadRequest{store->entries().front(), CloudStorageDestination::iCloudDrive});
    QDialog* sheet = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        sheet = window->presentations()->consentSheet();
        // Key presses reach the active window, so activation is requested again on each poll until
        // the sheet has it. Otherwise Return could go to the main window.
        if (sheet && sheet->isVisible() && !sheet->isActiveWindow()) {
            sheet->activateWindow();
        }
        return sheet && sheet->isVisible() && sheet->isActiveWindow();
    }));
    EXPECT_TRUE(qobject_cast<CloudUploadConsentView*>(sheet));
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    screenshot("cloud-consent-over-window.png");

    ASSERT_TRUE(pressKeys("Return"));
    // From here on the sheet pointer may dangle, so it is not used again.
    ASSERT_TRUE(serveUntil([&] { return !cloud.pendingRequest() && !window->presentations()->consentSheet(); }));
    // Closing the sheet does not mean the copy is finished, so the upload gets its own wait.
    ASSERT_TRUE(serveUntil([&] {
        const CloudUploadState& state = cloud.state();
        return state.jobs.size() == 1 && state.jobs.front().phase == CloudUploadPhase::uploaded;
    }));
    const CloudUploadJob& job = cloud.state().jobs.front();
    EXPECT_EQ(job.meetingTitle, "Budget review");
    // The archive name joins both ids: meeting "m1" and job "j1" would give "Mirvak-m1-j1.zip".
    EXPECT_TRUE(fs::is_regular_file(synced() / ("Mirvak-" + job.meetingID + "-" + job.id + ".zip")));
    // Decoded from disk, not from the coordinator's memory, which shows that the approval was
    // saved.
    EXPECT_TRUE(CloudUploadState::decode(readFile(stateFile())).folderConsent);
    EXPECT_FALSE(cloud.problem());
    screenshot("cloud-consent-approved.png");
}

} // namespace
} // namespace mirvak::test
