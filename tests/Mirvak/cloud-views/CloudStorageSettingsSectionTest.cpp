// The "Cloud backup" settings section: what it shows for each state of
// cloud backup (as visible and enabled flags), its controls over a real
// coordinator with a queue file the test writes, the job list's rows and
// buttons, and pictures.
#include "Mirvak/cloud-views/CloudStorageSettingsSection.h"
#include "Mirvak/cloud-views/CloudUploadJobButtons.h"
#include "Mirvak/cloud-views/CloudUploadJobDelegate.h"
#include "Mirvak/cloud-views/CloudUploadJobListModel.h"
#include "Mirvak/cloud/CloudFolderBookmark.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/ui/Theme.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/qt/ProcessEvents.h"
#include "tests/support/app/TestArtifacts.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using Look = CloudStorageSettingsSection::Look;

// Builds a job whose meeting id ends in the last character of its own id: "A" gives a meeting id
// ending in "A". The id must not be empty, as substr would then throw. All jobs share one creation
// time, so the order of a list cannot come from it.
CloudUploadJob jobOf(const std::string& id, const std::string& title, CloudStorageDestination destination,
                     CloudUploadPhase phase) {
    CloudUploadJob job;
    job.id = id;
    job.meetingID = "7F1A0E52-8C1B-4D8E-9C0F-00000000000" + id.substr(id.size() - 1);
    job.meetingTitle = title;
    job.source = "/library/" + title;
    job.destination = destination;
    job.phase = phase;
    job.createdAt = Date{1709633707};
    return job;
}

// The look with no folder, no client, no account, no jobs.
Look blank() {
    Look look;
    look.folder = "No folder selected";
    look.google = "Disconnected";
    look.connectShown = true;
    look.connectTitle = "Connect Google Drive…";
    look.importTitle = "Import client JSON…";
    look.importEnabled = true;
    return look;
}

TEST(CloudStorageSettingsSectionTest, WhatShowsForEachStateOfCloudBackup) {
    // The inputs hold pointers to these states, so they must outlive the rows and keep their final
    // values from here on.
    CloudUploadState none;
    CloudUploadState folder;
    folder.folderName = "Backups";
    folder.folderBookmark = "bookmark";
    CloudUploadState approvedFolder = folder;
    approvedFolder.folderConsent = true;
    approvedFolder.automaticDestinations = {CloudStorageDestination::iCloudDrive};
    CloudUploadState googleConsent;
    // Consent is tied to an account id. The rows below pair it with the same account, another one
    // and none.
    googleConsent.googleConsentAccountID = "ann@example.com";
    CloudUploadState threeJobs;
    for (const char* id : {"A", "B", "C"}) {
        threeJobs.jobs.push_back(jobOf(id, id, CloudStorageDestination::iCloudDrive, CloudUploadPhase::uploaded));
    }
    using Inputs = CloudStorageSettingsSection::Inputs;
    // Columns: name, the coordinator's values, the look expected.
    struct Row {
        const char* name;
        // The values are, in order: the queue state, the problem, the connected account, whether a
        // sign-in is running, and whether a client has been imported.
        Inputs inputs;
        Look look;
    };
    std::vector<Row> rows;
    // Each expected look is built by a lambda called on the spot, which lets a row alter a copy of
    // the baseline within the initializer.
    rows.push_back({"no folder, no client", Inputs{&none, {}, {}, false, false}, [] {
                        Look look = blank();
                        return look;
                    }()});
    // Choosing a folder only changes the name shown. Without consent, automatic backup stays off
    // and disabled.
    rows.push_back({"a folder not yet approved", Inputs{&folder, {}, {}, false, false}, [] {
                        Look look = blank();
                        look.folder = "Backups";
                        return look;
                    }()});
    // In these pairs the first entry is the synced folder and the second is Google Drive.
    rows.push_back({"an approved folder, automatic on", Inputs{&approvedFolder, {}, {}, false, false}, [] {
                        Look look = blank();
                        look.folder = "Backups";
                        look.automaticOn = {true, false};
                        look.automaticEnabled = {true, false};
                        return look;
                    }()});
    // An imported client is what makes connecting possible, and importing again now means
    // replacing it.
    rows.push_back({"a client but no account", Inputs{&none, {}, {}, false, true}, [] {
                        Look look = blank();
                        look.connectEnabled = true;
                        look.importTitle = "Replace client JSON…";
                        return look;
                    }()});
    // The sign-in row takes the place of the connect button, which is hidden but still flagged as
    // enabled. The client cannot be replaced while the sign-in runs.
    rows.push_back({"signing in", Inputs{&none, {}, {}, true, true}, [] {
                        Look look = blank();
                        look.signInShown = true;
                        look.connectShown = false;
                        look.connectEnabled = true;
                        look.importTitle = "Replace client JSON…";
                        look.importEnabled = false;
                        return look;
                    }()});
    // The connected account equals the one that gave consent, so automatic upload to Google Drive
    // may be switched on. Importing a client is locked while an account is connected.
    rows.push_back({"connected and approved", Inputs{&googleConsent, {}, "ann@example.com", false, true}, [] {
                        Look look = blank();
                        look.google = "Connected";
                        look.connectTitle = "Reconnect Google Drive…";
                        look.connectEnabled = true;
                        look.disconnectShown = true;
                        look.importTitle = "Replace client JSON…";
                        look.importEnabled = false;
                        look.automaticEnabled = {false, true};
                        return look;
                    }()});
    // The same as the row above except for the account, and the only difference in the look is
    // that the automatic toggle stays disabled.
    rows.push_back({"consent for another account", Inputs{&googleConsent, {}, "bob@example.com", false, true}, [] {
                        Look look = blank();
                        look.google = "Connected";
                        look.connectTitle = "Reconnect Google Drive…";
                        look.connectEnabled = true;
                        look.disconnectShown = true;
                        look.importTitle = "Replace client JSON…";
                        look.importEnabled = false;
                        return look;
                    }()});
    // An old consent has no effect on its own: the look equals that of a client without an
    // account.
    rows.push_back({"a consent but no account", Inputs{&googleConsent, {}, {}, false, true}, [] {
                        Look look = blank();
                        look.connectEnabled = true;
                        look.importTitle = "Replace client JSON…";
                        return look;
                    }()});
    rows.push_back({"a problem", Inputs{&none, "Choose a synced folder first.", {}, false, false}, [] {
                        Look look = blank();
                        look.problemShown = true;
                        return look;
                    }()});
    // The count is part of the group's title. Finished jobs count too, since all three here are
    // uploaded.
    rows.push_back({"three jobs", Inputs{&threeJobs, {}, {}, false, false}, [] {
                        Look look = blank();
                        look.uploadsTitle = "Uploads (3)";
                        return look;
                    }()});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CloudStorageSettingsSection::lookOf(row.inputs), row.look);
    }
}

TEST(CloudStorageSettingsSectionTest, EachRowHasTheButtonsOfItsPhase) {
    using B = CloudUploadJobDelegate::Button;
    using P = CloudUploadPhase;
    // The receipt decides whether an uploaded job offers a button. Its first value is the Drive
    // file and its second the local copy, and only a local copy can be shown in the file manager.
    CloudUploadJob copied = jobOf("A", "Copied", CloudStorageDestination::iCloudDrive, P::uploaded);
    copied.receipt = CloudUploadReceipt{std::nullopt, fs::path("/sync/Mirvak-1-A.zip")};
    CloudUploadJob uploadedToDrive = jobOf("B", "Drive", CloudStorageDestination::googleDrive, P::uploaded);
    uploadedToDrive.receipt = CloudUploadReceipt{"drive-file", std::nullopt};
    // Columns: name, the job, its buttons.
    struct Row {
        const char* name;
        CloudUploadJob job;
        std::vector<B> buttons;
    };
    const Row rows[] = {
        {"failed", jobOf("C", "x", CloudStorageDestination::googleDrive, P::failed), {B::retry}},
        {"pending", jobOf("D", "x", CloudStorageDestination::googleDrive, P::pending), {B::cancel}},
        {"preparing", jobOf("E", "x", CloudStorageDestination::iCloudDrive, P::preparing), {B::cancel}},
        {"uploading", jobOf("F", "x", CloudStorageDestination::iCloudDrive, P::uploading), {B::cancel}},
        {"a copy in the synced folder", copied, {B::showCopy}},
        {"uploaded to Drive: no local copy", uploadedToDrive, {}},
        {"cancelled", jobOf("G", "x", CloudStorageDestination::iCloudDrive, P::cancelled), {}},
    };
    const QFont font = QApplication::font();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CloudUploadJobDelegate::buttons(row.job), row.buttons);
        // The row is laid out at y = 0, so the bottom of each button can be compared directly with
        // the height of the row.
        const std::vector<QRect> rects = CloudUploadJobDelegate::buttonRects(row.job, QRect(0, 0, 400, 200), font);
        // The sizes must agree for drawing and the button list to stay in step; a job without
        // buttons must give no rectangles.
        ASSERT_EQ(rects.size(), row.buttons.size());
        for (const QRect& rect : rects) {
            EXPECT_LE(rect.bottom(), CloudUploadJobDelegate::rowHeight(row.job, font));
        }
    }
    EXPECT_EQ(CloudUploadJobDelegate::title(B::retry), "Retry");
    EXPECT_EQ(CloudUploadJobDelegate::title(B::cancel), "Cancel upload");
    EXPECT_EQ(CloudUploadJobDelegate::title(B::showCopy), "Show copy in File Manager");
}

TEST(CloudStorageSettingsSectionTest, TheListIsNewestFirstAndASnapshotMarksOnlyTheRowThatChanged) {
    CloudUploadJobListModel model;
    std::vector<CloudUploadJob> jobs = {
        jobOf("A", "First", CloudStorageDestination::iCloudDrive, CloudUploadPhase::uploaded),
        jobOf("B", "Second", CloudStorageDestination::googleDrive, CloudUploadPhase::uploading),
        jobOf("C", "Third", CloudStorageDestination::iCloudDrive, CloudUploadPhase::pending),
    };
    // Jobs are handed over oldest first and the model turns them round, so the last one, "Third",
    // is row 0.
    model.setJobs(jobs);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0).data().toString(), "Third");
    EXPECT_EQ(model.index(2).data().toString(), "First");

    // The spies are attached after the first fill, so the signals of that fill are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Job 1 of 3 is shown in row 3 - 1 - 1 = 1. Only that row may be marked, and without a reset,
    // which would make a view drop its selection and scroll position.
    jobs[1].checkpoint.uploadedBytes = 400;
    model.setJobs(jobs);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(reset.count(), 0);
    model.setJobs(jobs);
    EXPECT_EQ(changed.count(), 1) << "nothing changed, nothing marked";
    // A job more changes the rows themselves, and this is announced as a reset. The new job comes
    // in at row 0 and pushes the others down.
    jobs.push_back(jobOf("D", "Fourth", CloudStorageDestination::iCloudDrive, CloudUploadPhase::pending));
    model.setJobs(jobs);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.index(0).data().toString(), "Fourth");
}

// Gives each test its own library in a temporary folder and a way to start a coordinator over a
// prepared queue. Tests that start one also shut it down and wait, so that it has finished before
// the folder goes.
class CloudStorageSettingsSectionCoordinatorTest : public testing::Test {
protected:
    fs::path library() const { return folder.path() / "Library"; }
    // Cloud backup of the test's library, started over the queue file
    // `seeded`, with a keyring in memory.
    std::shared_ptr<CloudUploadCoordinator> started(const CloudUploadState& seeded) {
        // The queue file has to be in place before the coordinator is started, because the seeded
        // jobs and folder reach it through this file.
        const fs::path file = CloudUploadCoordinator::cloudFolder(library()) / "queue.json";
        fs::create_directories(file.parent_path());
        test::writeFile(file, seeded.encode());
        CloudUploadCoordinator::Services services;
        services.keyring = std::make_shared<MemorySecretStore>();
        auto cloud = CloudUploadCoordinator::make(library(), std::move(services));
        cloud->start();
        // Startup finishes through the event loop, so events are processed until the phase is
        // running or 20 seconds have passed. A timeout is recorded as a failure, but the
        // coordinator is still returned.
        EXPECT_TRUE(test::processEventsUntil(
            [&] { return cloud->phase() == CloudUploadCoordinator::Phase::running; }, std::chrono::seconds(20)));
        return cloud;
    }
    // Shows the widget at a fixed width and its preferred height and saves a picture. A failed
    // assertion in here leaves only this helper, and the calling test goes on.
    void save(QWidget& widget, const std::string& name) {
        widget.resize(620, widget.sizeHint().height());
        widget.show();
        QApplication::processEvents();
        ASSERT_TRUE(widget.grab().save(QString::fromStdString(test::testArtifact(name).string()), "PNG"));
    }
    test::TemporaryFolder folder;
};

TEST_F(CloudStorageSettingsSectionCoordinatorTest, ControlsActOnTheCoordinatorAndTheJobsListTheQueue) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}.windowPalette());
    auto empty = started({});
    std::vector<std::vector<std::string>> asked;
    // Both sections below write to these lists through references, so the lists are declared first
    // and outlive them.
    std::vector<fs::path> shown;
    std::vector<QUrl> opened;
    {
        // The block destroys the section before its coordinator is shut down.
        CloudStorageSettingsSection section(
            *empty, [&] { return std::vector<std::string>{"M-1", "M-2"}; },
            [&](const fs::path& file) { shown.push_back(file); }, [&](const QUrl& url) { opened.push_back(url); });
        EXPECT_EQ(section.folderValue()->text(), "No folder selected");
        // The section has not been shown yet, so isVisible() would be false for everything.
        // isVisibleTo() asks whether the child would appear once the section does.
        EXPECT_FALSE(section.uploadsToggle()->isVisibleTo(&section)) << "no jobs, no group";
        EXPECT_FALSE(section.setupGroup()->isVisibleTo(&section)) << "closed at first";
        EXPECT_FALSE(section.problemRow()->isVisibleTo(&section));
        save(section, "cloud-settings-empty.png");

        section.setupToggle()->click();
        EXPECT_TRUE(section.setupGroup()->isVisibleTo(&section));
        // Emits the label's signal directly. The address must reach the callback unchanged, and
        // the test's callback only records it.
        section.setupLink()->linkActivated("https://developers.google.com/identity/protocols/oauth2/native-app");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.front().toString(), "https://developers.google.com/identity/protocols/oauth2/native-app");

        // No events are processed between this call and the checks, so the section has to follow
        // the coordinator at once.
        empty->setProblem("Choose a synced folder first. Your local recording is unchanged.");
        EXPECT_TRUE(section.problemRow()->isVisibleTo(&section));
        EXPECT_EQ(section.problemText()->text(), "Choose a synced folder first. Your local recording is unchanged.");
        EXPECT_TRUE(section.problemText()->textInteractionFlags() & Qt::TextSelectableByMouse);
        save(section, "cloud-settings-problem.png");
        // Dismissing clears the problem in the coordinator itself, not just the row that shows it.
        section.dismissButton()->click();
        EXPECT_FALSE(empty->problem());
        EXPECT_FALSE(section.problemRow()->isVisibleTo(&section));
    }
    // The second coordinator works on the same library and queue file, so the first must have
    // finished before that file is written again.
    empty->shutdown().wait();

    // Three finished jobs of an earlier run; the newest is a copy in the
    // synced folder.
    CloudUploadState seeded;
    // The folder is created first so that the bookmark is made from a folder that exists.
    fs::create_directories(folder.path() / "Synced");
    seeded.folderName = "Synced";
    seeded.folderBookmark = CloudFolderBookmark::make(folder.path() / "Synced");
    seeded.folderConsent = true;
    CloudUploadJob failed = jobOf("1F1A0E52-8C1B-4D8E-9C0F-000000000001", "Budget review",
                                  CloudStorageDestination::googleDrive, CloudUploadPhase::failed);
    failed.problem = "Google Drive refused the upload. Your local recording is unchanged.";
    CloudUploadJob cancelled = jobOf("2F1A0E52-8C1B-4D8E-9C0F-000000000002", "Customer call",
                                     CloudStorageDestination::iCloudDrive, CloudUploadPhase::cancelled);
    CloudUploadJob copied = jobOf("3F1A0E52-8C1B-4D8E-9C0F-000000000003", "Weekly planning",
                                  CloudStorageDestination::iCloudDrive, CloudUploadPhase::uploaded);
    copied.receipt = CloudUploadReceipt{std::nullopt, folder.path() / "Synced" / "Mirvak-copy.zip"};
    // Oldest first, as the queue keeps them: the copied job comes last here and is therefore row 0
    // in the list.
    seeded.jobs = {failed, cancelled, copied};
    auto cloud = started(seeded);
    CloudStorageSettingsSection section(
        *cloud, [&] { return std::vector<std::string>{"M-1", "M-2"}; },
        [&](const fs::path& file) { shown.push_back(file); }, [&](const QUrl& url) { opened.push_back(url); });
    EXPECT_EQ(section.folderValue()->text(), "Synced");
    ASSERT_TRUE(section.uploadsToggle()->isVisibleTo(&section));
    EXPECT_EQ(section.uploadsToggle()->text(), "Uploads (3)");
    EXPECT_FALSE(section.uploadsList()->isVisibleTo(&section)) << "closed at first";
    section.uploadsToggle()->click();
    EXPECT_TRUE(section.uploadsList()->isVisibleTo(&section));
    EXPECT_EQ(section.jobs()->index(0).data().toString(), "Weekly planning");
    EXPECT_EQ(section.jobs()->index(2).data().toString(), "Budget review");
    save(section, "cloud-settings-jobs.png");

    // Every button of the rows in view is a real push button where the row
    // draws it, reachable with Tab from the list, named on the
    // accessibility bus by its title and described by its meeting.
    QListView* list = section.uploadsList();
    // Two buttons for three jobs: the copied one offers "Show copy", the failed one "Retry", and
    // the cancelled one nothing. They turn up through the event loop, and the assertion guards the
    // two index accesses below.
    ASSERT_TRUE(test::processEventsUntil([&] { return section.jobButtons()->buttons().size() == 2u; },
                                         std::chrono::seconds(20)));
    // The buttons come in row order, so the first belongs to row 0 and the second to row 2.
    const std::vector<QPushButton*> real = section.jobButtons()->buttons();
    const QRect row = list->visualRect(section.jobs()->index(0));
    const std::vector<QRect> drawn = CloudUploadJobDelegate::buttonRects(copied, row, list->font());
    ASSERT_EQ(drawn.size(), 1u);
    QPushButton* showCopy = real[0];
    EXPECT_EQ(showCopy->text(), "Show copy in File Manager");
    // The drawn rectangle is in the coordinates of the list's viewport and the button has its own
    // parent, so both are mapped to the section before they are compared.
    EXPECT_EQ(QRect(showCopy->mapTo(&section, QPoint(0, 0)), showCopy->size()),
              QRect(list->viewport()->mapTo(&section, drawn.front().topLeft()), drawn.front().size()));
    EXPECT_EQ(showCopy->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(showCopy);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->role(), QAccessible::Button);
    EXPECT_EQ(named->text(QAccessible::Name), "Show copy in File Manager");
    EXPECT_EQ(named->text(QAccessible::Description), "Weekly planning");
    // Found by walking the section's accessible tree, as a screen reader does.
    std::function<bool(QAccessibleInterface*)> reaches = [&](QAccessibleInterface* node) {
        if (node == nullptr) {
            return false;
        }
        if (node->object() == showCopy) {
            return true;
        }
        for (int child = 0; child < node->childCount(); ++child) {
            if (reaches(node->child(child))) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(reaches(QAccessible::queryAccessibleInterface(&section)));
    // A click on it, where the row draws it.
    QTest::mouseClick(showCopy, Qt::LeftButton);
    // The whole list is compared, so the click must have reported the copy exactly once.
    EXPECT_EQ(shown, std::vector<fs::path>{*copied.receipt->localURL});
    // Its accessible press does the same.
    ASSERT_NE(named->actionInterface(), nullptr);
    // The press need not take effect within the call, so the check lets events run until the
    // second entry arrives.
    named->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(test::processEventsUntil([&] { return shown.size() == 2u; }, std::chrono::seconds(20)));

    // "Retry" on the failed row, from the keyboard: Tab on from the list
    // reaches it, and Space presses it. The queue answers: this Google job
    // has no connection to run on.
    QPushButton* retry = real[1];
    EXPECT_EQ(retry->text(), "Retry");
    EXPECT_EQ(retry->accessibleDescription(), "Budget review");
    // The walk starts at the list and follows the focus chain instead of sending Tab keys.
    list->setFocus(Qt::TabFocusReason);
    QWidget* reached = list;
    // Each pass stands for one press of Tab, at most four. The inner loop skips widgets that are
    // hidden or do not take focus by Tab, as Qt does when it moves the focus.
    for (int press = 0; press < 4 && reached != retry; ++press) {
        reached = reached->nextInFocusChain();
        while (reached != retry && !(reached->focusPolicy() & Qt::TabFocus && reached->isVisible())) {
            reached = reached->nextInFocusChain();
        }
    }
    ASSERT_EQ(reached, retry) << "Tab from the list reaches the row's buttons in order";
    retry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(retry, Qt::Key_Space);
    // The refusal comes back through the event loop. It appears as the coordinator's problem,
    // which the section shows in the same row as any other.
    ASSERT_TRUE(test::processEventsUntil([&] { return cloud->problem().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(*cloud->problem(), "Reconnect the destination and upload a new copy before retrying.");
    EXPECT_TRUE(section.problemRow()->isVisibleTo(&section));
    section.dismissButton()->click();

    // The approved folder's toggle switches automatic backup, passing the
    // archive's meetings along.
    QCheckBox* automatic = section.automaticToggle(0);
    EXPECT_EQ(automatic->text(), "Auto-upload after processing to Synced Folder");
    ASSERT_TRUE(automatic->isEnabled());
    // The seeded consent enables the folder's toggle, while Google Drive has no account here and
    // stays disabled.
    EXPECT_FALSE(section.automaticToggle(1)->isEnabled());
    automatic->click();
    // The coordinator's state is what counts, so the test waits for the destination to appear
    // there before it looks at the box.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return cloud->state().automaticDestinations.contains(CloudStorageDestination::iCloudDrive); },
        std::chrono::seconds(20)));
    EXPECT_TRUE(automatic->isChecked());
    // The key joins the destination and a meeting id with a colon. "M-1" comes from the callback
    // given to the section, which shows that the archive's meetings were asked for.
    EXPECT_TRUE(cloud->state().automaticMeetingKeys.contains("iCloudDrive:M-1"));

    // Waits for the coordinator to finish while its library folder still exists; the fixture
    // removes that folder after the test.
    cloud->shutdown().wait();
}

TEST_F(CloudStorageSettingsSectionCoordinatorTest, PictureOfTheListWhileOneUploads) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}.windowPalette());
    CloudUploadJob uploading =
        jobOf("A", "Budget review", CloudStorageDestination::googleDrive, CloudUploadPhase::uploading);
    CloudPreparedPackage package;
    package.bytes = 1000;
    // 400 of 1000 bytes puts the pictured upload at 40%.
    uploading.package = package;
    uploading.checkpoint.uploadedBytes = 400;
    CloudUploadJob failed = jobOf("B", "Customer call", CloudStorageDestination::googleDrive, CloudUploadPhase::failed);
    failed.problem = "Google Drive refused the upload. Your local recording is unchanged.";
    CloudUploadJob copied =
        jobOf("C", "Weekly planning", CloudStorageDestination::iCloudDrive, CloudUploadPhase::uploaded);
    copied.receipt = CloudUploadReceipt{std::nullopt, fs::path("/sync/Mirvak-copy.zip")};
    CloudUploadJobListModel model;
    // The uploading job is passed last, so it is drawn at the top of the list.
    model.setJobs({copied, failed, uploading});
    // A view owns neither its model nor its delegate. Both are declared before the list and so are
    // destroyed after it.
    CloudUploadJobDelegate delegate;
    QListView list;
    list.setModel(&model);
    list.setItemDelegate(&delegate);
    list.setSpacing(2);
    list.resize(560, 320);
    save(list, "cloud-settings-uploading.png");
}

} // namespace
} // namespace mirvak
