/*
 * Checks which folders the catalog service accepts as live meetings and which files it accepts as
 * export destinations. The first test feeds plain paths to the two static containment checks; the
 * fixture tests then call the service on a real library and compare its refusal messages word for
 * word. Together they show that a path which looks live is not enough: the service also looks at
 * where links lead, at the meeting's id and at its state.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A text prefix test would wrongly accept "/data/Library-old/x" and a loose trash test would
// wrongly reject ".trashcan/x", so whole components must match. The row with ".." has to be
// resolved first: "2025/../.trash/x" is really ".trash/x".
TEST(LiveArchiveContainmentTest, ComparesWholeComponentsStrictlyBelowTheRootOutsideTrash) {
    struct Case {
        const char* url;
        bool live;
    };
    const fs::path root = "/data/Library";
    for (const Case& c : std::vector<Case>{{"/data/Library", false},
                                           {"/data/Library/", false},
                                           {"/data/Library/2025/01/02/meeting", true},
                                           {"/data/Library/.trash/ABC", false},
                                           {"/data/Library/.trash", false},
                                           {"/data/Library/.trashcan/x", true},
                                           {"/data/Library-old/x", false},
                                           {"/data/Library/2025/../.trash/x", false},
                                           {"/data", false}}) {
        EXPECT_EQ(CatalogService::isInLiveArchive(c.url, root), c.live) << c.url;
        EXPECT_EQ(CatalogService::isLiveArchiveFile(c.url, root), c.live) << c.url;
    }
    // The two checks part ways on relative paths: the first compares them as they stand, the
    // second refuses them.
    EXPECT_TRUE(CatalogService::isInLiveArchive("Library/x", "Library"));
    EXPECT_FALSE(CatalogService::isLiveArchiveFile("Library/x", "Library"));
}

class ExportPreconditionTest : public test::LibraryFixture {
protected:
    // The call must be followed through with get() inside the lambda, so that the service's error
    // is thrown where catalogMessage can catch it.
    std::string refusal(const fs::path& folder, const std::string& id) {
        return catalogMessage([&] { service.exportableMeeting(folder, id).get(); });
    }
    // The base class is constructed first, so the temporary folder already exists when archive()
    // is called here.
    CatalogService service{archive()};
};

TEST_F(ExportPreconditionTest, ReturnsTheFinishedMeetingAsItIsNow) {
    const fs::path folder = addMeeting("Planning");
    const Meeting meeting = meetingAt(folder);
    EXPECT_EQ(service.exportableMeeting(folder, meeting.id()).get(), meeting);
}

TEST_F(ExportPreconditionTest, RefusesWhatIsNotAFinishedMeetingOfTheLiveArchive) {
    const fs::path folder = addMeeting();
    const std::string id = meetingAt(folder).id();
    const std::string notLive = "Choose a meeting in the live archive before exporting.";
    EXPECT_EQ(refusal(root(), id), notLive);
    EXPECT_EQ(refusal(root() / ".trash" / "X", id), notLive);
    EXPECT_EQ(refusal(base() / "elsewhere", id), notLive);
    // The same real meeting, named relative to the base folder: a relative path is refused even
    // though the folder it was made from is live.
    EXPECT_EQ(refusal(fs::relative(folder, base()), id), notLive);
    // The folder is live and finished, so only the mismatched id can cause this refusal.
    EXPECT_EQ(refusal(folder, "another id"),
              "The meeting at this location has changed. Reload it before exporting.");

    // A paused recording is not finished, so it is refused with its matching id.
    const fs::path recording = addMeeting("Live", SessionState::paused);
    EXPECT_EQ(refusal(recording, meetingAt(recording).id()), "Finish recording before exporting this meeting.");
}

TEST_F(ExportPreconditionTest, ALinkIntoTheTrashIsRefusedAlthoughThePlainPathLooksLive) {
    const fs::path folder = addMeeting();
    const std::string id = meetingAt(folder).id();
    fs::create_directories(root() / ".trash");
    const fs::path trashed = root() / ".trash" / "E1";
    fs::rename(folder, trashed);
    const fs::path link = root() / "shortcut";
    fs::create_directory_symlink(trashed, link);
    // The static check sees only "shortcut" directly below the root and accepts it. The refusal
    // that follows must come from resolving the link, which ends in .trash.
    EXPECT_TRUE(CatalogService::isLiveArchiveFile(link, root()));
    EXPECT_EQ(refusal(link, id), "Choose a meeting in the live archive before exporting.");
}

TEST_F(ExportPreconditionTest, DestinationCheckProtectsTheLibraryAndTheCatalogFiles) {
    const fs::path catalog = service.url();
    EXPECT_EQ(catalog, base() / "catalog.sqlite");
    // The file has to exist before a hard link to it can be made; its content plays no part in the
    // check.
    writeFile(catalog, "database");
    fs::create_directories(base() / "Exports");
    fs::create_hard_link(catalog, base() / "Exports" / "linked.vtt");

    const std::string working = "Choose another export file. This location contains Mirvak\u2019s working data.";
    // SQLite keeps its write-ahead log and shared memory beside the database under these suffixes.
    // The test creates neither, so they must be recognised by name.
    EXPECT_EQ(catalogMessage([&] { service.validateExportDestination(base() / "catalog.sqlite-wal").get(); }), working);
    EXPECT_EQ(catalogMessage([&] { service.validateExportDestination(base() / "catalog.sqlite-shm").get(); }), working);
    // A hard link shares the catalog's inode under an unrelated name and folder, so comparing
    // paths would not reveal it.
    EXPECT_EQ(catalogMessage([&] { service.validateExportDestination(base() / "Exports" / "linked.vtt").get(); }),
              working);
    EXPECT_EQ(catalogMessage([&] { service.validateExportDestination(root() / "notes.md").get(); }),
              "Choose an export location outside Mirvak\u2019s archive so saved recordings and notes stay unchanged.");
    // Lies in the same folder as the refused hard link, which shows that the refusal concerned
    // that file and not its folder.
    EXPECT_NO_THROW(service.validateExportDestination(base() / "Exports" / "notes.md").get());
}

} // namespace
} // namespace mirvak
