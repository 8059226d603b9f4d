// Manual uploads from the real application on the test X server: the
// review toolbar's "Upload copy to…" asks for consent once (Return,
// pressed with xdotool, approves), the copy lands in the synced folder and
// the review header reads its status; the second meeting, chosen from the
// archive grid's context menu after a right click, uploads without asking
// and its card shows the line; the settings section lists both uploads.
#include "Mirvak/archive/ArchiveGridView.h"
#include "Mirvak/archive/ArchiveViewMode.h"
#include "Mirvak/cloud-views/CloudJobStatusLabel.h"
#include "Mirvak/cloud-views/CloudStorageSettingsSection.h"
#include "Mirvak/cloud-views/CloudUploadJobDelegate.h"
#include "Mirvak/cloud-views/CloudUploadJobListModel.h"
#include "Mirvak/cloud-views/CloudUploadConsentView.h"
#include "Mirvak/cloud-views/CloudUploadStatusView.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/processing-views/FileManagerReveal.h"
#include "Mirvak/recorder/RecorderStore.h"
#include "Mirvak/review/ReviewToolbarActions.h"
#include "Mirvak/review/ReviewView.h"
#include "Mirvak/settings-views/GeneralSettingsView.h"
#include "Mirvak/shell/MainToolbar.h"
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
#include "tests/support/app/FakeFileManager.h"
#include "tests/support/qt/PrivateBus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QScrollArea>
#include <QUrl>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>

namespace mirvak::test {
namespace {

namespace fs = std::filesystem;

// Whether the ZIP at `file` holds an entry named `name`.
bool zipHolds(const fs::path& file, const char* name) {
    int error = 0;
    // A missing, unfinished or damaged file gives no handle here and counts as not holding the
    // entry, so a caller that needs to tell these cases apart has to check the file itself first.
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        return false;
    }
    // The result is the entry's index, or -1 when there is none. Index 0 is a real hit, the first
    // entry, hence `>= 0` rather than a plain truth test.
    const bool found = zip_name_locate(archive, name, 0) >= 0;
    // Frees the handle without writing anything back, which suits an archive that was only read.
    zip_discard(archive);
    return found;
}

// Runs the real application on a library of two finalized meetings and a synced folder that has
// been chosen but has no consent. All of it is written to disk before the application is built, so
// its first start already finds it. `store` and `window` are borrowed from `app` and must not be
// used once it is gone.
class CloudUploadMenuWindowTest : public testing::Test {
protected:
    void SetUp() override {
        seedCompletedSetup(folder.path() / "defaults.json");
        fs::create_directories(library);
        // The offsets are seconds: the second meeting starts at 1709633707 - 3600 = 1709630107, an
        // hour before the first. That makes the meeting order the reverse of the order in which
        // the test uploads them.
        for (const auto& [title, offset] : {std::pair{"Budget review", 0.0}, std::pair{"Customer call", -3600.0}}) {
            Meeting meeting(title, 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
            meeting.startedAt = Date{1709633707 + offset};
            meeting.state = SessionState::finalized;
            writeFile(Archive(library).create(meeting) / "notes.md", std::string(title) + " notes");
        }
        // The synced folder was chosen in an earlier run, never approved.
        fs::create_directories(synced());
        // Only the bookmark and the name are set. The state carries no folder consent, and so the
        // first upload has to bring up the sheet.
        CloudUploadState state;
        state.folderBookmark = CloudFolderBookmark::make(synced());
        state.folderName = "Synced";
        const fs::path queue = CloudUploadCoordinator::cloudFolder(library) / "queue.json";
        fs::create_directories(queue.parent_path());
        writeFile(queue, state.encode());

        // Made here and not at its declaration, because the seeded file must already be at this
        // path.
        defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
        // Stored before the application starts, so that the archive comes up as the grid whose
        // cards the first test right-clicks.
        ArchiveViewModeSetting::write(*defaults, ArchiveViewMode::grid);
        app = std::make_unique<MirvakApp>(libraryApplicationOptions(folder, library, defaults));
        window = launchOnScreen(*app);
        ASSERT_TRUE(window);
        store = app->startup().store();
        // The listing arrives while events are being served. Until both meetings are in it,
        // `entryTitled` could return null for a meeting that is on disk.
        ASSERT_TRUE(serveUntil([&] { return store->entries().size() == 2; }));
        ASSERT_TRUE(serveUntil(
            [&] { return store->cloudUploads().phase() == CloudUploadCoordinator::Phase::running; }));
    }
    fs::path synced() const { return folder.path() / "Synced"; }
    // The pointer leads into the store's own listing, so it may not outlive a reload. Callers take
    // the ID out at once and keep that instead. Null when no title matches.
    const ArchiveEntry* entryTitled(const std::string& title) const {
        for (const ArchiveEntry& entry : store->entries()) {
            if (entry.displayTitle() == title) {
                return &entry;
            }
        }
        return nullptr;
    }
    // Null for a job that is still waiting, running or failed, not just for a meeting without a
    // job, which lets the tests poll it as their sign that the copy is finished. The pointer leads
    // into the coordinator's state: copy the job before serving more events.
    const CloudUploadJob* uploadedJobOf(const std::string& meetingID) const {
        for (const CloudUploadJob& job : store->cloudUploads().state().jobs) {
            if (job.meetingID == meetingID && job.phase == CloudUploadPhase::uploaded) {
                return &job;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the application goes first and the temporary
    // folder with its library last. Keep `folder` above everything that uses its path.
    TemporaryFolder folder;
    fs::path library = folder.path() / "Library";
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<MirvakApp> app;
    RecorderStore* store = nullptr;
    MainWindow* window = nullptr;
};

// The steps build on each other: the consent given for the first meeting lets the second upload
// without a sheet, and the settings section then has two finished jobs to list.
TEST_F(CloudUploadMenuWindowTest, TheReviewAsksOnceThenTheGridUploadsAtOnce) {
    CloudUploadCoordinator& cloud = store->cloudUploads();
    const ArchiveEntry* first = entryTitled("Budget review");
    ASSERT_TRUE(first);
    const std::string firstID = first->id();

    // 1. The first meeting's review: "Upload copy to…" → "Synced Folder".
    store->setSelection(firstID);
    ReviewToolbarActions* actions = nullptr;
    // The actions are fetched again on each turn and matched against the meeting's ID, so that a
    // toolbar still set up for another selection is not taken for this one.
    ASSERT_TRUE(serveUntil([&] {
        actions = window->toolbar()->reviewActions();
        return actions && actions->context().entry.id() == firstID && actions->uploadButton() &&
               actions->uploadButton()->isVisible();
    }));
    QToolButton* upload = actions->uploadButton();
    EXPECT_EQ(upload->accessibleName(), "Upload copy to…");
    // The menu is never opened on screen, so the signal is raised by hand to run whatever prepares
    // the entries before one is looked up.
    upload->menu()->aboutToShow();
    QAction* toFolder = upload->menu()->findChild<QAction*>("uploadTo.iCloudDrive");
    ASSERT_TRUE(toFolder);
    toFolder->trigger();

    // 2. The consent sheet; Return approves it.
    QDialog* sheet = nullptr;
    // xdotool sends Return to the window that has the focus. The sheet must therefore be active,
    // not merely visible, and activation is requested again on each turn until it takes effect.
    ASSERT_TRUE(serveUntil([&] {
        sheet = window->presentations()->consentSheet();
        if (sheet && sheet->isVisible() && !sheet->isActiveWindow()) {
            sheet->activateWindow();
        }
        return sheet && sheet->isVisible() && sheet->isActiveWindow();
    }));
    EXPECT_TRUE(qobject_cast<CloudUploadConsentView*>(sheet));
    screenshot("cloud-menu-1-consent.png");
    ASSERT_TRUE(pressKeys("Return"));

    // 3. The copy lands in the folder and the review header reads it.
    ASSERT_TRUE(serveUntil([&] { return uploadedJobOf(firstID) != nullptr; }));
    // Copied, since the job list can change while later waits serve events.
    const CloudUploadJob firstJob = *uploadedJobOf(firstID);
    // The name joins the meeting's ID and the job's ID: meeting M and job J give `Mirvak-M-J.zip`.
    // The job must be known before the file can be looked for.
    const fs::path zip = synced() / ("Mirvak-" + firstID + "-" + firstJob.id + ".zip");
    ASSERT_TRUE(fs::is_regular_file(zip));
    EXPECT_TRUE(zipHolds(zip, "Meeting/manifest.json"));
    auto* review = window->findChild<ReviewView*>();
    ASSERT_TRUE(review);
    CloudUploadStatusView* status = review->findChild<CloudUploadStatusView*>();
    ASSERT_TRUE(status);
    ASSERT_TRUE(serveUntil([&] { return status->isVisible() && status->labels().size() == 1; }));
    EXPECT_EQ(status->labels().front()->text(), "Synced Folder: Copied to synced folder");
    screenshot("cloud-menu-2-review-status.png");

    // 4. The second meeting from the grid's context menu: no sheet now.
    const ArchiveEntry* second = entryTitled("Customer call");
    ASSERT_TRUE(second);
    const std::string secondID = second->id();
    store->showArchive();
    ArchiveGridView* grid = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        grid = window->findChild<ArchiveGridView*>();
        return grid && grid->isVisible() && grid->shownCount() == 2;
    }));
    // The card's place in the sorted order is the index `cardRect` takes. If the meeting is not
    // found, the loop stops at the size, and the assertion after it keeps that index from being
    // used.
    std::size_t card = 0;
    while (card < grid->sortedEntries().size() && grid->sortedEntries()[card]->id() != secondID) {
        ++card;
    }
    ASSERT_LT(card, grid->sortedEntries().size());
    // Button 3 is the right mouse button in X.
    ASSERT_TRUE(clickAt(grid->scrollArea()->viewport(), grid->cardRect(card).center().toPoint(), 3));
    QMenu* menu = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        // An open context menu is a top-level widget of its own, so it is searched for among
        // those, and the object name tells it from other menus.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QMenu*>(top);
                candidate && candidate->isVisible() && candidate->objectName() == "meetingContextMenu") {
                menu = candidate;
            }
        }
        return menu != nullptr;
    }));
    QAction* uploadCopy = menu->findChild<QAction*>("uploadCopy");
    ASSERT_TRUE(uploadCopy);
    EXPECT_TRUE(uploadCopy->isEnabled());
    uploadCopy->menu()->aboutToShow();
    screenshot("cloud-menu-3-context-menu.png");
    QAction* secondToFolder = uploadCopy->menu()->findChild<QAction*>("uploadTo.iCloudDrive");
    ASSERT_TRUE(secondToFolder);
    secondToFolder->trigger();
    // Triggering an action from code does not close the menu it belongs to. Left open, the popup
    // would go on holding the mouse and keyboard that the later steps need.
    menu->close();
    ASSERT_TRUE(serveUntil([&] { return uploadedJobOf(secondID) != nullptr; }));
    // Checked only after the upload has finished, when a request for consent would already have
    // held it up.
    EXPECT_FALSE(window->presentations()->consentSheet()) << "the folder's consent stands";
    EXPECT_TRUE(fs::is_regular_file(synced() / ("Mirvak-" + secondID + "-" + uploadedJobOf(secondID)->id + ".zip")));
    EXPECT_FALSE(cloud.problem());
    QApplication::processEvents();
    screenshot("cloud-menu-4-grid-labels.png");

    // 5. Settings → General → Cloud backup lists both uploads; "Show copy in
    // File Manager" asks the file manager to show the newest copy.
    PrivateBus bus;
    FakeFileManager fileManager(bus);
    ASSERT_TRUE(fileManager.registered());
    QDBusConnection application = bus.connect("application");
    // The shortcut goes to whichever window is active, so the main window has to be that one
    // before the keys are sent.
    window->activateWindow();
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    GeneralSettingsView* general = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        // There can be no active window for a moment while the focus moves to the settings, hence
        // the null check.
        QWidget* active = QApplication::activeWindow();
        general = active ? active->findChild<GeneralSettingsView*>() : nullptr;
        return general && general->isVisible();
    }));
    // Sends the reveal over the private bus, where the fake file manager records it, instead of to
    // the desktop's. The connection is captured by value, so the callback keeps its own handle.
    general->showFile = [application](const fs::path& file) {
        const FileManagerReveal reveal(application);
        reveal({file});
    };
    CloudStorageSettingsSection* section = general->cloudSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->folderValue()->text(), "Synced");
    ASSERT_EQ(section->uploadsToggle()->text(), "Uploads (2)");
    // The click lands at a real screen position, so the toggle must be scrolled into view first,
    // here with margins of 20 pixels sideways and 40 up and down.
    if (auto* scroll = general->findChild<QScrollArea*>()) {
        scroll->ensureWidgetVisible(section->uploadsToggle(), 20, 40);
    }
    QApplication::processEvents();
    ASSERT_TRUE(clickOn(section->uploadsToggle()));
    ASSERT_TRUE(serveUntil([&] { return section->uploadsList()->isVisible(); }));
    // Opening the list changes the layout, and its rows may now lie below the visible part, so the
    // view is scrolled a second time.
    if (auto* scroll = general->findChild<QScrollArea*>()) {
        scroll->ensureWidgetVisible(section->uploadsList(), 20, 40);
    }
    QApplication::processEvents();
    QListView* list = section->uploadsList();
    // Row 0 is the latest upload, not the latest meeting: "Customer call" began an hour earlier
    // than "Budget review" but was uploaded after it.
    const CloudUploadJob newest = section->jobs()->jobAt(0);
    EXPECT_EQ(newest.meetingID, secondID) << "newest first";
    // The row's buttons are painted by the delegate and are no widgets to find. Their rectangles
    // are computed from the same job, row rectangle and font, and the click goes to the viewport
    // at the centre of the only one.
    const std::vector<QRect> buttons =
        CloudUploadJobDelegate::buttonRects(newest, list->visualRect(section->jobs()->index(0)), list->font());
    ASSERT_EQ(buttons.size(), 1u) << "a finished copy: only Show copy in File Manager";
    screenshot("cloud-menu-5-settings-uploads.png");
    ASSERT_TRUE(clickAt(list->viewport(), buttons.front().center()));
    // The call crosses the bus, so it arrives some time after the click.
    ASSERT_TRUE(serveUntil([&] { return !fileManager.calls().empty(); }));
    const auto calls = fileManager.calls();
    EXPECT_EQ(calls[0].method, "ShowItems");
    ASSERT_TRUE(newest.receipt && newest.receipt->localURL);
    // The expected URI is built from the receipt's path and fully encoded, so a space in it would
    // have to arrive as `%20`.
    EXPECT_EQ(calls[0].uris, QStringList{QUrl::fromLocalFile(QString::fromStdString(newest.receipt->localURL->string()))
                                             .toString(QUrl::FullyEncoded)});
}

TEST_F(CloudUploadMenuWindowTest, TheFolderTypedIntoTheFileDialogIsTheSyncedFolder) {
    const fs::path chosen = folder.path() / "Backups";
    // Made before the dialog opens, so that the typed path names a folder that exists.
    fs::create_directories(chosen);
    ASSERT_TRUE(serveUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys("ctrl+comma"));
    GeneralSettingsView* general = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        QWidget* active = QApplication::activeWindow();
        general = active ? active->findChild<GeneralSettingsView*>() : nullptr;
        return general && general->isVisible();
    }));
    CloudStorageSettingsSection* section = general->cloudSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->folderValue()->text(), "Synced") << "the folder of the earlier run";
    if (auto* scroll = general->findChild<QScrollArea*>()) {
        scroll->ensureWidgetVisible(section->chooseFolderButton(), 20, 40);
    }
    QApplication::processEvents();
    ASSERT_TRUE(clickOn(section->chooseFolderButton()));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(serveUntil([&] {
        // The object name picks out this dialog. It must also be active before the path is typed,
        // or the keys would go to another window.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QFileDialog*>(top);
                candidate && candidate->isVisible() && candidate->objectName() == "cloudFolderDialog") {
                dialog = candidate;
            }
        }
        if (dialog && !dialog->isActiveWindow()) {
            dialog->activateWindow();
        }
        return dialog && dialog->isActiveWindow();
    }));
    screenshot("cloud-folder-1-dialog.png");
    // The whole path is typed, so the result does not depend on the folder the dialog opened in.
    ASSERT_TRUE(runXdotool({"type", "--delay", "10", chosen.string()}));
    ASSERT_TRUE(pressKeys("Return"));
    // The label shows the last part of the path alone: `.../Backups` reads "Backups". If it never
    // changes, the coordinator's problem is printed with the failure.
    ASSERT_TRUE(serveUntil([&] { return section->folderValue()->text() == "Backups"; }))
        << "problem: " << store->cloudUploads().problem().value_or("none");
    EXPECT_FALSE(store->cloudUploads().state().folderConsent) << "a new folder asks again";
    screenshot("cloud-folder-2-chosen.png");
}

} // namespace
} // namespace mirvak::test
