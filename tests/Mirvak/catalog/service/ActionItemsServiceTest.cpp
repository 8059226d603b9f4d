/*
 * Checks how the catalog service guards the action items of a meeting when they are loaded,
 * scanned, changed, listed and exported. The tests create meetings in a temporary library, send
 * requests through the service, and then look both at the answer and at action-items.json in the
 * meeting's folder. Requests on a single meeting refuse with a message, whereas a scan of several
 * reports the failures and goes on, and the overview just leaves out folders that are not live.
 * Several tests compare files before and after, because a refused or needless request must not
 * write.
 */
#include "Mirvak/catalog/service/CatalogService.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/ActionItemArtifacts.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The service with a way to act between an export's first checks and its
// write.
class TestCatalogService : public CatalogService {
public:
    using CatalogService::CatalogService;
    // The hook runs later, during an export, so whatever it captures by reference must still exist
    // then.
    void beforeExportWrite(std::function<void()> hook) { beforeActionItemExportWrite_ = std::move(hook); }
};

class ActionItemsServiceTest : public test::LibraryFixture {
protected:
    // The entry holds the meeting as the manifest has it now. Tests that move the folder must read
    // the meeting first.
    ArchiveEntry entryAt(const fs::path& folder) const { return ArchiveEntry(folder, meetingAt(folder)); }

    TestCatalogService service{archive()};
};

// Loading, rescanning and changing must all refuse the same entry with the same words, and none
// may leave a file behind.
TEST_F(ActionItemsServiceTest, MeetingCheckTable) {
    // name | how the entry is made | expected refusal
    struct Case {
        const char* name;
        // A function rather than a ready entry, so that each case sets up its folders only when
        // its turn comes in the loop.
        std::function<ArchiveEntry()> entry;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the library root",
         [&] {
             // The meeting is real and finished. Only the directory is wrong, which leaves the
             // location as the sole ground for refusing.
             const fs::path folder = addMeeting();
             return ArchiveEntry(root(), meetingAt(folder));
         },
         "Choose a meeting in the live archive before changing its action items."},
        {"outside the library",
         [&] {
             const fs::path folder = addMeeting();
             const fs::path outside = base() / "outside";
             fs::create_directories(outside);
             // With its own copy of the manifest the outside folder looks like the right meeting,
             // so the refusal has to come from where it lies.
             fs::copy(folder / "manifest.json", outside / "manifest.json");
             return ArchiveEntry(outside, meetingAt(folder));
         },
         "Choose a meeting in the live archive before changing its action items."},
        {"a link into the Trash",
         [&] {
             const fs::path folder = addMeeting();
             const Meeting meeting = meetingAt(folder);
             // Moving the meeting frees its path, and the link then takes that place. The path
             // still reads as one inside the library, so a check that did not follow the link
             // would accept a meeting in the Trash.
             const fs::path trashed = archive().moveToTrash(folder, meeting.id());
             fs::create_directories(folder.parent_path());
             fs::create_directory_symlink(trashed, folder);
             return ArchiveEntry(folder, meeting);
         },
         "Choose a meeting in the live archive before changing its action items."},
        {"another meeting's id",
         [&] {
             const fs::path folder = addMeeting();
             const fs::path other = addMeeting("Other");
             // A live folder paired with the identity of a different live meeting, as when an
             // entry has gone stale.
             return ArchiveEntry(folder, meetingAt(other));
         },
         "The meeting at this location has changed. Reload the archive."},
        {"still recording", [&] { return entryAt(addMeeting("Live", SessionState::recording)); },
         "Finish recording before reviewing action items."},
        {"paused", [&] { return entryAt(addMeeting("Paused", SessionState::paused)); },
         "Finish recording before reviewing action items."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Made once per case, since building it creates meetings. The three requests below then
        // share it.
        const ArchiveEntry entry = item.entry();
        EXPECT_EQ(catalogMessage([&] { service.actionItemsMeeting(entry).get(); }), item.expected);
        EXPECT_EQ(catalogMessage([&] { service.rescanActionItems(entry).get(); }), item.expected);
        EXPECT_EQ(catalogMessage([&] {
                      service.applyActionItemChange(ActionItemChange::add("New task", std::nullopt, std::nullopt), entry)
                          .get();
                  }),
                  item.expected);
        EXPECT_FALSE(fs::exists(entry.directory / "action-items.json"));
    }
}

TEST_F(ActionItemsServiceTest, LoadDoesNotScanAMeetingNeverScanned) {
    const fs::path folder = addMeeting();
    addRevision(folder, "R1", {"I will send the budget report tomorrow."});
    const MeetingActionItems loaded = service.actionItems(entryAt(folder)).get();
    // The fields are the document, whether transcripts exist, and the refresh problem: nothing
    // saved, something to scan, nothing wrong.
    EXPECT_EQ(loaded, (MeetingActionItems{std::nullopt, true, std::nullopt}));
    EXPECT_FALSE(fs::exists(folder / "action-items.json"));
}

TEST_F(ActionItemsServiceTest, LoadWithoutTranscriptsDoesNotRefresh) {
    const fs::path folder = addMeeting();
    // A change by hand creates the document even though the meeting has no transcript and was
    // never scanned.
    service.applyActionItemChange(ActionItemChange::add("Call the vendor", std::nullopt, std::nullopt), entryAt(folder))
        .get();
    const std::string bytes = readFile(folder / "action-items.json");
    const MeetingActionItems loaded = service.actionItems(entryAt(folder)).get();
    EXPECT_EQ(loaded.document, ActionItemArtifacts::load(folder, meetingAt(folder).id()));
    EXPECT_FALSE(loaded.hasTranscripts);
    // Comparing the bytes shows that loading did not rewrite the file, which comparing the parsed
    // documents could not.
    EXPECT_EQ(readFile(folder / "action-items.json"), bytes);
}

// A failed refresh is reported beside the saved items and not thrown, so a broken transcript does
// not hide them from the user.
TEST_F(ActionItemsServiceTest, AFailedRefreshBecomesAProblemAndKeepsTheSavedDocument) {
    const fs::path folder = addMeeting();
    addRevision(folder, "R1", {"I will send the budget report tomorrow."});
    ASSERT_TRUE(service.rescanActionItems(entryAt(folder)).get().document);
    // Read from disk before the damage, as the document that loading must still return.
    const auto saved = ActionItemArtifacts::load(folder, meetingAt(folder).id());
    // A revision folder that cannot be read makes the transcript listing fail.
    fs::create_directories(folder / "transcripts" / "R2");
    writeFile(folder / "transcripts" / "R2" / "transcript.json", "{ not json");
    const MeetingActionItems loaded = service.actionItems(entryAt(folder)).get();
    EXPECT_EQ(loaded.document, saved);
    ASSERT_TRUE(loaded.refreshProblem);
    EXPECT_TRUE(loaded.refreshProblem->starts_with("Action items could not be updated from the latest transcript: "))
        << *loaded.refreshProblem;
}

// A meeting that cannot be scanned adds one line to the failures, its title and the reason, and
// does not stop the scan. The refused one stands in the middle so that the third shows the scan
// went on.
TEST_F(ActionItemsServiceTest, ScanOverThreeMeetingsWhoseSecondIsRecording) {
    const fs::path first = addMeeting("First");
    addRevision(first, "R1", {"I will send the budget report tomorrow."});
    const fs::path second = addMeeting("Second", SessionState::recording);
    const fs::path third = addMeeting("Third");
    addRevision(third, "R3", {"Can you book the room for next Friday?"});
    const auto failures = service.scanActionItems({entryAt(first), entryAt(second), entryAt(third)}).get();
    EXPECT_EQ(failures, std::vector<std::string>{"Second: Finish recording before reviewing action items."});
    EXPECT_EQ(ActionItemArtifacts::load(first, meetingAt(first).id())->items.size(), 1u);
    EXPECT_EQ(ActionItemArtifacts::load(third, meetingAt(third).id())->items.size(), 1u);
    EXPECT_FALSE(fs::exists(second / "action-items.json"));
}

TEST_F(ActionItemsServiceTest, CancelledScanTouchesNothing) {
    const fs::path folder = addMeeting();
    addRevision(folder, "R1", {"I will send the budget report tomorrow."});
    std::stop_source stop;
    // Stopped before the scan is requested, so the outcome does not depend on timing.
    stop.request_stop();
    // A cancelled scan ends with an empty list of failures and does not throw, so an empty list
    // alone does not prove that the meetings were scanned.
    EXPECT_TRUE(service.scanActionItems({entryAt(folder)}, stop.get_token()).get().empty());
    EXPECT_FALSE(fs::exists(folder / "action-items.json"));
}

TEST_F(ActionItemsServiceTest, OverviewLeavesOutFoldersOutsideTheLiveArchive) {
    const fs::path kept = addMeeting("Kept");
    service.applyActionItemChange(ActionItemChange::add("Kept task", std::nullopt, std::nullopt), entryAt(kept)).get();
    const fs::path gone = addMeeting("Gone");
    service.applyActionItemChange(ActionItemChange::add("Gone task", std::nullopt, std::nullopt), entryAt(gone)).get();
    // Read while the folder is still in place, because the entry below needs the meeting after the
    // move.
    const Meeting goneMeeting = meetingAt(gone);
    const fs::path trashed = archive().moveToTrash(gone, goneMeeting.id());
    fs::create_directory_symlink(trashed, gone);
    // The linked folder still leads to a saved document with a task, so the entry is dropped for
    // its location and not for lack of items.
    const ActionItemOverview overview =
        service.actionItemOverview({entryAt(kept), ArchiveEntry(gone, goneMeeting)}).get();
    ASSERT_EQ(overview.groups.size(), 1u);
    EXPECT_EQ(overview.groups[0].title, "Kept");
}

TEST_F(ActionItemsServiceTest, ExportChecks) {
    EXPECT_EQ(catalogMessage([&] { service.validateActionItemExport({}).get(); }), "Choose action items to export.");
    const fs::path destination = base() / "checklist.md";
    // An export of nothing is refused by the export itself as well as by the separate validation,
    // and before the destination is created.
    EXPECT_EQ(catalogMessage([&] { service.exportActionItems({}, destination).get(); }),
              "Choose action items to export.");
    EXPECT_FALSE(fs::exists(destination));
}

// The meeting is live when the export starts and gone before it writes, so the location has to be
// checked again just before the write.
TEST_F(ActionItemsServiceTest, ExportWhoseMeetingMovesToTheTrashMeanwhileLeavesTheDestination) {
    const fs::path folder = addMeeting("Weekly sync");
    service.applyActionItemChange(ActionItemChange::add("Send the deck", std::nullopt, std::nullopt), entryAt(folder))
        .get();
    const ActionItemOverview overview = service.actionItemOverview({entryAt(folder)}).get();
    const fs::path destination = base() / "checklist.md";
    // An existing file at the destination shows whether a refused export overwrites or empties it.
    writeFile(destination, "previous");
    const std::string id = meetingAt(folder).id();
    // The meeting goes to the Trash and a link takes its place.
    service.beforeExportWrite([&] { fs::create_directory_symlink(archive().moveToTrash(folder, id), folder); });
    EXPECT_EQ(catalogMessage([&] { service.exportActionItems(overview.groups, destination).get(); }),
              "Choose a meeting in the live archive before exporting.");
    EXPECT_EQ(readFile(destination), "previous");
    // The refused export must not leave its temporary file beside the destination either.
    for (const auto& entry : fs::directory_iterator(base())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".mirvak-export-")) << entry.path();
    }
}

} // namespace
} // namespace mirvak
