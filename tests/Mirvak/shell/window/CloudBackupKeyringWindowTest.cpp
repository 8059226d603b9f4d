// The application on the test X server with cloud backup over the desktop's
// own keyring, on a desktop where no session bus answers (its address names
// a socket that is not there), so that the keyring cannot be reached. A
// library that never backed up to Google Drive opens its main window
// without cloud backup's alert; one whose queue holds a Google Drive
// consent is told that its credentials cannot be read. A screenshot of
// each is kept.
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/cloud/CloudUploadState.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/shell/MainWindow.h"
#include "Mirvak/shell/MainWindowPresentations.h"
#include "Mirvak/shell/MirvakApp.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "tests/support/CompletedSetup.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/ApplicationOnScreen.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// The library's application as `libraryApplicationOptions` makes it, but
// with the cloud backup the application builds for itself.
MirvakApp::Options withDesktopKeyring(const TemporaryFolder& folder, const fs::path& library,
                                      const std::shared_ptr<UserDefaults>& defaults) {
    MirvakApp::Options options = libraryApplicationOptions(folder, library, defaults);
    options.makeStore = [&folder, defaults](const fs::path& root) {
        RecorderEnvironment environment;
        environment.makeCloudUploads = [](const fs::path& archiveRoot) {
            return CloudUploadCoordinator::make(archiveRoot);
        };
        environment.defaults = defaults;
        environment.applicationSupportRoot = folder.path() / "support";
        environment.captureAccessCheck = [] { return false; };
        environment.microphoneAuthorized = [] { return false; };
        return std::make_unique<RecorderStore>(Archive(root), environment);
    };
    return options;
}

class CloudBackupKeyringWindowTest : public testing::Test {
protected:
    void TearDown() override { app.reset(); }

    // A library of one meeting whose queue holds a Google Drive consent
    // when `googleConsent`, opened once cloud backup's start-up is over.
    void launch(bool googleConsent) {
        fs::create_directories(library);
        seedCompletedSetup(folder.path() / "defaults.json");
        Meeting meeting("Budget review", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
        meeting.state = SessionState::finalized;
        Archive(library).create(meeting);
        if (googleConsent) {
            CloudUploadState state;
            state.googleConsentAccountID = "connection-1";
            const fs::path queue = CloudUploadCoordinator::cloudFolder(library) / "queue.json";
            fs::create_directories(queue.parent_path());
            writeFile(queue, state.encode());
        }
        variables.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.path() / "no-bus").string());
        app = std::make_unique<MirvakApp>(withDesktopKeyring(folder, library, defaults));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 1; }));
        ASSERT_TRUE(serveUntil([&] { return cloud().phase() == CloudUploadCoordinator::Phase::running; }))
            << "start-up goes on without the keyring";
        EXPECT_FALSE(cloud().accountID());
    }
    CloudUploadCoordinator& cloud() const { return store->cloudUploads(); }

    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    ScopedEnvironment variables;
    std::unique_ptr<MirvakApp> app;
    MainWindow* window = nullptr;
    RecorderStore* store = nullptr;
};

TEST_F(CloudBackupKeyringWindowTest, ALibraryThatNeverBackedUpToGoogleDriveHearsNothingOfTheKeyring) {
    ASSERT_NO_FATAL_FAILURE(launch(false));
    // Start-up is over: whatever it had to say was said by now.
    QApplication::processEvents();
    EXPECT_FALSE(cloud().problem()) << cloud().problem().value_or("");
    EXPECT_FALSE(window->presentations()->cloudAlert());
    screenshot("cloud-keyring-never-set-up.png");
}

TEST_F(CloudBackupKeyringWindowTest, ALibraryThatBacksUpToGoogleDriveIsToldItsCredentialsCannotBeRead) {
    ASSERT_NO_FATAL_FAILURE(launch(true));
    ASSERT_TRUE(serveUntil([&] {
        QMessageBox* alert = window->presentations()->cloudAlert();
        return alert && alert->isVisible();
    }));
    QMessageBox* alert = window->presentations()->cloudAlert();
    EXPECT_EQ(alert->text().toStdString(), "Cloud backup needs attention");
    EXPECT_EQ(alert->informativeText().toStdString().rfind("Cloud credentials could not be read from the keyring (", 0),
              0u)
        << alert->informativeText().toStdString();
    screenshot("cloud-keyring-google-drive.png");
}

} // namespace
} // namespace mirvak::test
