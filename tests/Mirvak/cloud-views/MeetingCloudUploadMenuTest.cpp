// A meeting's "Upload copy to…" menu as `MenuEntry` data over a queue state
// the test writes, its items acting on a real coordinator, and the menu as
// a widget.
#include "Mirvak/cloud-views/MeetingCloudUploadMenu.h"
#include "Mirvak/cloud/CloudUploadCoordinator.h"
#include "Mirvak/ui/ActionMenuItem.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/app/TestArtifacts.h"

#include <QApplication>
#include <QMenu>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirvak {
namespace {

// The id is put in by way of JSON because the constructor call takes none. It has to be a known
// text, since a meeting's jobs are found by comparing it with their `meetingID`.
ArchiveEntry entryIn(SessionState state, const std::string& id = "7F1A0E52-8C1B-4D8E-9C0F-000000000001") {
    Meeting meeting("Budget review", 10, {{"microphone", "Microphone", "microphone"}}, "microphone");
    // Set before toJSON(), so that the state goes through the JSON round trip together with the
    // id.
    meeting.state = state;
    nlohmann::json json = meeting.toJSON();
    json["id"] = id;
    return ArchiveEntry("/library/meeting", Meeting::fromJSON(json));
}

// Fields not named here keep their defaults. In particular `retryAt` stays unset, which makes a
// pending job read "Queued" in the menu.
CloudUploadJob jobOf(const std::string& id, const std::string& meetingID, CloudStorageDestination destination,
                     CloudUploadPhase phase) {
    CloudUploadJob job;
    job.id = id;
    job.meetingID = meetingID;
    job.meetingTitle = "Budget review";
    job.source = "/library/meeting";
    job.destination = destination;
    job.phase = phase;
    return job;
}

// The state is filled before it is handed over, and shared ownership keeps it alive in the index
// after this function has returned.
CloudUploadJobIndex indexOf(std::vector<CloudUploadJob> jobs) {
    auto state = std::make_shared<CloudUploadState>();
    state->jobs = std::move(jobs);
    return CloudUploadJobIndex(std::move(state));
}

// "name: title", a "(disabled)" mark, one line each.
std::string lines(const std::vector<MenuEntry>& entries) {
    std::string text;
    for (const MenuEntry& entry : entries) {
        text += entry.name + ": " + entry.title;
        // Only actions get this mark. A text entry shows as "(text)" whether it is enabled or not,
        // so the rows below don't depend on that flag for job lines.
        if (!entry.enabled && entry.kind == MenuEntry::Kind::action) {
            text += " (disabled)";
        }
        if (entry.kind == MenuEntry::Kind::text) {
            text += " (text)";
        }
        text += "\n";
    }
    return text;
}

TEST(MeetingCloudUploadMenuTest, TheLinesFollowTheMeetingAndItsLatestJobs) {
    const std::string meeting = "7F1A0E52-8C1B-4D8E-9C0F-000000000001";
    const std::string other = "7F1A0E52-8C1B-4D8E-9C0F-000000000002";
    using P = CloudUploadPhase;
    const auto folder = CloudStorageDestination::iCloudDrive;
    const auto drive = CloudStorageDestination::googleDrive;
    // This job has the same phase as J-QUEUED in the table. Only the retry time set on the next
    // line turns its text from "Queued" into "Waiting to retry".
    CloudUploadJob waiting = jobOf("J-WAIT", meeting, drive, P::pending);
    waiting.retryAt = Date{1709633707};
    // Each finalized row starts with these two lines, enabled, whatever the jobs are: an active
    // upload does not block asking for another copy to the same destination.
    const std::string destinations = "uploadTo.iCloudDrive: Synced Folder\nuploadTo.googleDrive: Google Drive\n";
    // Columns: name, the meeting's state, the queue's jobs, the lines.
    struct Row {
        const char* name;
        SessionState state;
        std::vector<CloudUploadJob> jobs;
        std::string lines;
    };
    // The job lines follow the order of the destinations and not of the queue: the waiting Google
    // job is listed first in its row but comes out second. Of two jobs for one destination the
    // later in the queue wins, so J-NEW hides J-OLD, and J-OTHER is left out because it belongs to
    // another meeting. Pending, preparing and uploading jobs can be cancelled, a failed one
    // retried, and finished or cancelled ones have no action.
    const Row rows[] = {
        {"recording: disabled", SessionState::recording, {}, "uploadTo.iCloudDrive: Synced Folder (disabled)\nuploadTo.googleDrive: Google Drive (disabled)\n"},
        {"paused: disabled", SessionState::paused, {}, "uploadTo.iCloudDrive: Synced Folder (disabled)\nuploadTo.googleDrive: Google Drive (disabled)\n"},
        {"incomplete: disabled", SessionState::incomplete, {}, "uploadTo.iCloudDrive: Synced Folder (disabled)\nuploadTo.googleDrive: Google Drive (disabled)\n"},
        {"finalized without jobs", SessionState::finalized, {jobOf("J-OTHER", other, folder, P::failed)}, destinations},
        {"two Google uploads: the newer only", SessionState::finalized, {jobOf("J-OLD", meeting, drive, P::failed), jobOf("J-NEW", meeting, drive, P::uploaded)}, destinations + "cloudJob.J-NEW: Google Drive: Uploaded (text)\n"},
        {"queued and waiting to retry, both cancellable", SessionState::finalized, {waiting, jobOf("J-QUEUED", meeting, folder, P::pending)}, destinations + "cloudJob.J-QUEUED: Synced Folder: Queued (text)\n"
                                                                                                                                                             "cancelUpload.J-QUEUED: Cancel Synced Folder upload\n"
                                                                                                                                                             "cloudJob.J-WAIT: Google Drive: Waiting to retry (text)\n"
                                                                                                                                                             "cancelUpload.J-WAIT: Cancel Google Drive upload\n"},
        {"preparing and uploading are active", SessionState::finalized, {jobOf("J-UP", meeting, drive, P::uploading), jobOf("J-PREP", meeting, folder, P::preparing)}, destinations + "cloudJob.J-PREP: Synced Folder: Preparing copy (text)\n"
                                                                                                                                                                                      "cancelUpload.J-PREP: Cancel Synced Folder upload\n"
                                                                                                                                                                                      "cloudJob.J-UP: Google Drive: Uploading (text)\n"
                                                                                                                                                                                      "cancelUpload.J-UP: Cancel Google Drive upload\n"},
        {"failed: retry", SessionState::finalized, {jobOf("J-FAIL", meeting, drive, P::failed)}, destinations + "cloudJob.J-FAIL: Google Drive: Upload needs attention (text)\n"
                                                                                                                "retryUpload.J-FAIL: Retry Google Drive\n"},
        {"uploaded and cancelled: their lines only", SessionState::finalized, {jobOf("J-DONE", meeting, folder, P::uploaded), jobOf("J-STOP", meeting, drive, P::cancelled)}, destinations + "cloudJob.J-DONE: Synced Folder: Copied to synced folder (text)\n"
                                                                                                                                                                                             "cloudJob.J-STOP: Google Drive: Cancelled (text)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CloudUploadJobIndex index = indexOf(row.jobs);
        const ArchiveEntry entry = entryIn(row.state, meeting);
        // The last argument is null because only names, titles and flags are compared here, and no
        // entry's action is run.
        EXPECT_EQ(lines(MeetingCloudUploadMenu::entries(entry, index.jobs(meeting), nullptr)), row.lines);
        // `allows` has to agree with the enabled state of the destination lines, since both depend
        // on the meeting being finalized.
        EXPECT_EQ(MeetingCloudUploadMenu::allows(entry), row.state == SessionState::finalized);
    }
}

// The temporary folder is a member of the fixture, so it is still there when the coordinator, a
// local variable of the test body, goes away.
class MeetingCloudUploadMenuCoordinatorTest : public testing::Test {
protected:
    std::shared_ptr<CloudUploadCoordinator> coordinator() {
        CloudUploadCoordinator::Services services;
        // A store in memory keeps the desktop's real keyring out of the test and holds no Google
        // credentials, which the test below relies on.
        services.keyring = std::make_shared<MemorySecretStore>();
        return CloudUploadCoordinator::make(folder.path() / "Library", std::move(services));
    }
    test::TemporaryFolder folder;
};

TEST_F(MeetingCloudUploadMenuCoordinatorTest, ADestinationGoesToTheCoordinatorAndTheMenuFollowsTheMeeting) {
    auto cloud = coordinator();
    const ArchiveEntry entry = entryIn(SessionState::finalized);
    MeetingCloudUploadMenu menu(entry, *cloud);
    EXPECT_EQ(menu.title().toStdString(), "Upload copy to…");
    EXPECT_EQ(menu.menuAction()->objectName(), "uploadCopy");
    EXPECT_EQ(menu.menuAction()->toolTip().toStdString(),
              "Upload a copy of media, transcripts, notes, and the manifest. Originals stay here.");
    EXPECT_TRUE(menu.menuAction()->isEnabled());
    // Emits by hand the signal Qt sends just before a menu opens, so the items can be looked up
    // without showing a window.
    menu.aboutToShow();
    // The widget item bears the name of its `MenuEntry` as object name, so the names in the table
    // above are also the keys for finding items.
    auto* google = menu.findChild<ActionMenuItem*>("uploadTo.googleDrive");
    ASSERT_TRUE(google);
    EXPECT_EQ(google->text(), "Google Drive");
    // Not connected: the coordinator answers with its message, nothing is
    // asked for.
    google->trigger();
    EXPECT_TRUE(cloud->problem());
    EXPECT_FALSE(cloud->pendingRequest());

    // The coordinator is the same as before, so it is the state of the meeting alone that disables
    // the whole submenu.
    MeetingCloudUploadMenu recording(entryIn(SessionState::recording), *cloud);
    EXPECT_FALSE(recording.menuAction()->isEnabled());

    // Items outliving their coordinator do nothing.
    std::vector<MenuEntry> lines = MeetingCloudUploadMenu::entries(entry, *cloud);
    // Drops the test's own reference while the entries and both menus still exist, so their later
    // destruction also happens without the coordinator.
    cloud.reset();
    // The first entry is the synced folder, as in the table above. There is no value to compare:
    // the check passes if the action returns without touching the coordinator that is gone.
    lines.front().action();
}

TEST(MeetingCloudUploadMenuPictureTest, TheOpenMenu) {
    QApplication::setPalette(Theme{Theme::Selection::defaultTheme, Theme::Scheme::light, false}.windowPalette());
    const std::string meeting = "7F1A0E52-8C1B-4D8E-9C0F-000000000001";
    // Together with the uploaded folder job this gives the picture both kinds of line, one that is
    // text only and one followed by a retry action.
    CloudUploadJob failed = jobOf("J-FAIL", meeting, CloudStorageDestination::googleDrive, CloudUploadPhase::failed);
    const CloudUploadJobIndex index =
        indexOf({jobOf("J-DONE", meeting, CloudStorageDestination::iCloudDrive, CloudUploadPhase::uploaded), failed});
    QMenu menu;
    // Fills an ordinary QMenu from the entries, so the picture needs neither a coordinator nor the
    // menu class.
    syncMenu(menu, MeetingCloudUploadMenu::entries(entryIn(SessionState::finalized), index.jobs(meeting), nullptr));
    // popup() returns at once, where exec() would wait for a choice. The events handled next let
    // the menu be laid out before it is grabbed.
    menu.popup({100, 100});
    QApplication::processEvents();
    ASSERT_TRUE(menu.grab().save(QString::fromStdString(test::testArtifact("cloud-upload-menu.png").string()), "PNG"));
}

} // namespace
} // namespace mirvak
