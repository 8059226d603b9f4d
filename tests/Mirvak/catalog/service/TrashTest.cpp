/*
 * Exercises moving a meeting to the Trash and back, where the folder on disk and the rows in the
 * search catalog have to change together. The fixture makes a catalogued meeting, and the tests
 * compare the directories, the row counts and the search results after each step. Failures are
 * provoked by a folder in place of the database or by a second connection holding the write lock.
 * They show the priority: the files are kept in either place, and a move is undone if its rows
 * cannot be removed.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A finished meeting with one revision, catalogued.
class TrashTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder = addMeeting("Quarterly planning");
        meetingID = meetingAt(folder).id();
        addRevision(folder, "R1", {"roadmap for the quarter", "hiring plan"});
        // Saving through the service is what creates the catalog rows: a revision only written to
        // disk stays unknown to search until a refresh. The correction changes u2 alone, so
        // "roadmap" and "approved" are both searchable afterwards.
        const auto correction =
            service.saveTranscriptCorrection(folder, "R1", "u2", "hiring plan approved", std::nullopt, false).get();
        ASSERT_FALSE(correction.indexWarning.has_value());
    }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    // Counts the rows of this meeting in one table by opening the database file of `service`, so
    // the result does not depend on what the service itself reports.
    std::int64_t rows(const std::string& table) const { return catalogRows(service.url(), table, meetingID); }

    CatalogService service{archive()};
    fs::path folder;
    std::string meetingID;
};

TEST_F(TrashTest, MovesTheFolderAndRemovesTheMeetingsCatalogRows) {
    ASSERT_EQ(rows("meetings"), 1);
    // There are two revisions on disk but only the correction has gone through the catalog so far,
    // hence one row.
    ASSERT_EQ(rows("transcripts"), 1);
    ASSERT_EQ(rows("utterances"), 2);
    // Taken before the move, because entry() reads the manifest from a folder that is about to
    // disappear.
    const ArchiveEntry shown = entry();

    const fs::path trashed = service.moveToTrash(shown).get();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(trashed.parent_path(), root() / ".trash");
    EXPECT_EQ(meetingAt(trashed).id(), meetingID);
    EXPECT_EQ(rows("meetings"), 0);
    EXPECT_EQ(rows("transcripts"), 0);
    EXPECT_EQ(rows("utterances"), 0);
    EXPECT_TRUE(service.search("roadmap", {}).get().empty());

    const ArchiveOrganizationSnapshot snapshot = service.loadTrashAndCollections().get();
    ASSERT_EQ(snapshot.trash.size(), 1u);
    EXPECT_EQ(snapshot.trash[0].directory, trashed);
    EXPECT_EQ(snapshot.trash[0].meeting.id(), meetingID);
    EXPECT_TRUE(snapshot.problems.empty());

    // A membership change for the meeting that just left the archive.
    const std::string collection =
        service.applyCollectionEdit(CollectionChange::create("Planning")).get().collections[0].id;
    EXPECT_EQ(catalogMessage([&] {
                  service.applyCollectionEdit(CollectionChange::membership(meetingID, collection, true)).get();
              }),
              "This meeting is no longer in the archive");
}

TEST_F(TrashTest, RestoreBringsTheFolderAndItsCatalogRowsBack) {
    service.moveToTrash(entry()).get();
    const ArchiveOrganizationSnapshot snapshot = service.loadTrashAndCollections().get();
    ASSERT_EQ(snapshot.trash.size(), 1u);

    // An empty optional means that the rebuild of the catalog succeeded as well.
    EXPECT_EQ(service.restoreFromTrash(snapshot.trash[0]).get(), std::nullopt);
    EXPECT_EQ(meetingAt(folder).id(), meetingID);
    EXPECT_TRUE(service.loadTrashAndCollections().get().trash.empty());
    EXPECT_EQ(rows("meetings"), 1);
    // Rebuilding from the folder lists both revisions, one more than before the move. The
    // utterances stay at 2, the passages of a single revision.
    EXPECT_EQ(rows("transcripts"), 2);
    EXPECT_EQ(rows("utterances"), 2);
    const auto hits = service.search("approved", {}).get();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].directory, folder);
}

TEST_F(TrashTest, ARestoreWhoseRebuildFailsStandsWithAWarning) {
    service.moveToTrash(entry()).get();
    const ArchiveEntry trashed = service.loadTrashAndCollections().get().trash.at(0);
    // A second service on the same archive that has not used its catalog yet. With the database
    // moved away and a folder in its place, its first attempt to open the catalog fails.
    CatalogService fresh{archive()};
    fs::rename(fresh.url(), base() / "moved.sqlite");
    fs::create_directory(fresh.url());

    const std::optional<std::string> warning = fresh.restoreFromTrash(trashed).get();
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->rfind("Meeting restored. Search indexing needs attention: ", 0), 0u) << *warning;
    // The folder is back despite the warning: a failed rebuild does not undo a restore, whereas a
    // failed cleanup does undo a move.
    EXPECT_EQ(meetingAt(folder).id(), meetingID);
}

TEST_F(TrashTest, ARestoreTheArchiveRefusesChangesNothing) {
    service.moveToTrash(entry()).get();
    const ArchiveEntry trashed = service.loadTrashAndCollections().get().trash.at(0);
    // Combines the trashed directory with the manifest of a different meeting, so the two halves
    // of the entry contradict each other.
    const ArchiveEntry wrongID(trashed.directory, meetingAt(addMeeting("Other")));
    EXPECT_THROW(service.restoreFromTrash(wrongID).get(), Error);
    EXPECT_EQ(service.loadTrashAndCollections().get().trash.size(), 1u);
    EXPECT_EQ(rows("meetings"), 0);
}

TEST_F(TrashTest, RefreshFollowsTheFoldersAndFailsWithoutACatalog) {
    const fs::path added = addMeeting("Added on disk");
    addRevision(added, "R2", {"unexpected visitor"});
    // Files added behind the service's back are not noticed by searching; only the refresh picks
    // them up.
    EXPECT_TRUE(service.search("visitor", {}).get().empty());
    service.refresh().get();
    EXPECT_EQ(service.search("visitor", {}).get().size(), 1u);

    CatalogService fresh{archive()};
    fs::rename(fresh.url(), base() / "moved.sqlite");
    fs::create_directory(fresh.url());
    // Here the failure is thrown and not turned into a warning, since nothing else was achieved
    // that a warning could accompany.
    EXPECT_THROW(fresh.refresh().get(), CatalogError);
}

TEST_F(TrashTest, AnUnopenableCatalogMovesNothing) {
    CatalogService fresh{archive()};
    fs::rename(fresh.url(), base() / "moved.sqlite");
    fs::create_directory(fresh.url());
    EXPECT_THROW(fresh.moveToTrash(entry()).get(), CatalogError);
    EXPECT_TRUE(fs::exists(folder / "manifest.json"));
    // Holds both when no Trash folder was created and when an empty one was.
    EXPECT_FALSE(fs::exists(root() / ".trash") && !fs::is_empty(root() / ".trash"));
}

// Another connection holds the write lock, so removing the rows fails
// once the busy wait is over.
class LockedCatalogTrashTest : public TrashTest {
protected:
    void lock() {
        // Opened only when a test asks for it, so the fixture's own setup can still write to the
        // catalog.
        locker.emplace(service.url(), SQLITE_OPEN_READWRITE);
        // Takes the write lock at once without having to change a row. A plain BEGIN would take no
        // lock until the first statement that needs one.
        locker->execute("BEGIN IMMEDIATE");
    }
    std::optional<SQLiteDatabase> locker;
};

TEST_F(LockedCatalogTrashTest, AFailedRemovalPutsTheFolderBackAndReportsTheCatalogError) {
    const ArchiveEntry shown = entry();
    lock();
    try {
        service.moveToTrash(shown).get();
        // Reached only if the move succeeded, which would mean that the lock had no effect.
        FAIL() << "moved to Trash with a locked catalog";
    } catch (const CatalogError& error) {
        EXPECT_TRUE(error.isSqlite()) << error.description();
    }
    // Releases the lock before the catalog is examined.
    locker->execute("ROLLBACK");
    EXPECT_TRUE(fs::is_regular_file(folder / "manifest.json"));
    // A folder that was put back must not keep the marker file of an unfinished restore.
    EXPECT_FALSE(fs::exists(folder / ".mirvak-restore.json"));
    EXPECT_TRUE(fs::is_empty(root() / ".trash"));
    EXPECT_EQ(rows("meetings"), 1);
}

TEST_F(LockedCatalogTrashTest, WhenTheFolderCannotGoBackTheMeetingStaysInTheTrash) {
    const ArchiveEntry shown = entry();
    lock();
    // The call returns while the work goes on, so the test can act between the move of the folder
    // and the failing removal of the rows.
    auto trash = service.moveToTrash(shown);
    // While the service waits for the lock, something takes the old place.
    for (int wait = 0; fs::exists(folder) && wait < 60'000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(fs::exists(folder)) << "the folder never left for the Trash";
    // Must happen while the service is still waiting for the lock. Once the wait is over it tries
    // to put the folder back, and only an occupied place makes that fail.
    fs::create_directory(folder);
    const std::string message = catalogMessage([&] { trash.get(); });
    EXPECT_EQ(message.rfind("The meeting files are preserved in Mirvak\u2019s Trash, but search cleanup failed and the "
                            "meeting could not be restored: ",
                            0),
              0u)
        << message;
    locker->execute("ROLLBACK");
    const auto snapshot = service.loadTrashAndCollections().get();
    ASSERT_EQ(snapshot.trash.size(), 1u);
    EXPECT_EQ(snapshot.trash[0].meeting.id(), meetingID);
}

TEST_F(TrashTest, UnreadableCollectionsAndTrashEntriesBecomeProblems) {
    service.moveToTrash(entry()).get();
    writeFile(root() / "collections.json", "{ not json");
    fs::create_directories(root() / ".trash" / "broken");

    const ArchiveOrganizationSnapshot snapshot = service.loadTrashAndCollections().get();
    EXPECT_TRUE(snapshot.collections.collections.empty());
    // The broken directory does not hide the readable meeting next to it: one is listed, the other
    // becomes a problem.
    ASSERT_EQ(snapshot.trash.size(), 1u);
    ASSERT_EQ(snapshot.problems.size(), 2u);
    // The order is fixed, with collections reported before the Trash.
    EXPECT_EQ(snapshot.problems[0].rfind("Collections: ", 0), 0u) << snapshot.problems[0];
    EXPECT_EQ(snapshot.problems[1].rfind("Trash: ", 0), 0u) << snapshot.problems[1];

    // A Trash that is not a folder at all leaves the list empty.
    fs::remove_all(root() / ".trash");
    writeFile(root() / ".trash", "a file");
    const ArchiveOrganizationSnapshot broken = service.loadTrashAndCollections().get();
    EXPECT_TRUE(broken.trash.empty());
    // The collections file is still unreadable, so its problem comes first and the one about the
    // Trash is looked for at the end.
    EXPECT_EQ(broken.problems.back().rfind("Trash: ", 0), 0u);
}

} // namespace
} // namespace mirvak
