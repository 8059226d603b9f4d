/*
 * Checks that renaming a meeting and saving a note either take effect on disk or are refused with
 * the files left as they were. A rename changes the manifest and then the search catalog, so
 * trouble in the catalog becomes a warning on a rename that stands. Both operations receive the
 * entry as the caller last saw it and compare it with the disk. The tests make it stale by holding
 * on to an entry while the title or the folder changes.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class RenameTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder = addMeeting("Weekly sync");
        const TranscriptDocument revision = addRevision(folder, "R1", {"status of the launch"});
        // Fills the catalog directly, so a rename meets a meeting that search already knows. The
        // object is local and gone before a test starts.
        Catalog catalog(service.url());
        catalog.upsert(meetingAt(folder), folder);
        catalog.index(revision);
    }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }

    CatalogService service{archive()};
    fs::path folder;
};

TEST_F(RenameTest, UpdatesTheManifestAndTheCatalog) {
    const MeetingRenameResult result = service.rename(entry(), "Launch review").get();
    EXPECT_FALSE(result.indexWarning.has_value());
    EXPECT_EQ(result.entry.meeting.title(), "Launch review");
    EXPECT_EQ(result.entry.directory, folder);
    EXPECT_EQ(meetingAt(folder).title(), "Launch review");
    EXPECT_EQ(meetingAt(folder).titleEditedByUser, true);
    const auto hits = service.search("launch", {}).get();
    ASSERT_EQ(hits.size(), 1u);
    // The transcript contains "launch" too, so a hit alone would prove little; the new title in
    // the hit shows that the catalog was updated.
    EXPECT_EQ(hits[0].title, "Launch review");
}

TEST_F(RenameTest, AStaleTitleIsRefusedWithoutWriting) {
    // Keeps the title "Weekly sync" while the next line changes the one on disk.
    const ArchiveEntry stale = entry();
    service.rename(entry(), "Renamed elsewhere").get();
    const std::string before = readFile(folder / "manifest.json");
    EXPECT_EQ(catalogMessage([&] { service.rename(stale, "Launch review").get(); }),
              "The meeting title has changed. Reload it before renaming.");
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
}

TEST_F(RenameTest, ACatalogFailureLeavesTheRenameStandingWithAWarning) {
    CatalogService fresh{archive()};
    fs::rename(fresh.url(), base() / "moved.sqlite");
    // A folder at the database path keeps SQLite from opening it, while the manifest can still be
    // written. The new service has not been used before the swap.
    fs::create_directory(fresh.url());
    const MeetingRenameResult result = fresh.rename(entry(), "Launch review").get();
    ASSERT_TRUE(result.indexWarning.has_value());
    // rfind with position 0 tests for a prefix; the reason that follows is left open.
    EXPECT_EQ(result.indexWarning->rfind("Meeting renamed. Search indexing needs attention: ", 0), 0u);
    EXPECT_EQ(result.entry.meeting.title(), "Launch review");
    EXPECT_EQ(meetingAt(folder).title(), "Launch review");
}

TEST_F(RenameTest, ACancelledRenameWritesNothing) {
    const std::string before = readFile(folder / "manifest.json");
    std::stop_source stop;
    // Requested before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(service.rename(entry(), "Launch review", stop.get_token()).get(), CancellationError);
    EXPECT_EQ(readFile(folder / "manifest.json"), before);
}

class NoteSaveTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        folder = addMeeting();
        id = meetingAt(folder).id();
    }
    ArchiveEntry entry() const { return ArchiveEntry(folder, meetingAt(folder)); }
    std::vector<MomentMarker> stored() const { return MomentArtifacts::load(folder, id); }

    CatalogService service{archive()};
    fs::path folder;
    std::string id;
};

TEST_F(NoteSaveTest, AFirstSaveCreatesTheFileWithTheDraft) {
    const MomentMarker draft{"N1", 12.5, "", "Follow up with finance"};
    // The last argument decides what happens when the marker is not in the file: true adds the
    // draft, false refuses it.
    service.saveNote(draft, entry(), true).get();
    EXPECT_EQ(stored(), std::vector<MomentMarker>{draft});
}

TEST_F(NoteSaveTest, AnExistingMarkerGetsOnlyTheDraftsNote) {
    MomentArtifacts::save({{"A", 5, "Intro", "old"}, {"B", 9, "", ""}}, folder, id);
    // Only the note is taken over; the stored title "Intro" wins over the draft's.
    service.saveNote({"A", 5, "Ignored title", "new note"}, entry(), false).get();
    EXPECT_EQ(stored(), (std::vector<MomentMarker>{{"A", 5, "Intro", "new note"}, {"B", 9, "", ""}}));
    // An empty note is a valid edit that clears the text, not a sign to skip the save.
    service.saveNote({"A", 5, "", ""}, entry(), false).get();
    EXPECT_EQ(stored()[0].note, "");
}

TEST_F(NoteSaveTest, AChangedTimestampIsRefused) {
    MomentArtifacts::save({{"A", 5, "", "old"}}, folder, id);
    const std::string before = readFile(folder / "moments.json");
    // Offsets are compared without tolerance: a millionth of a second is enough for a refusal,
    // even with true as the last argument.
    EXPECT_EQ(catalogMessage([&] { service.saveNote({"A", 5.000001, "", "new"}, entry(), true).get(); }),
              "This note's timestamp changed. Reload the meeting before editing it.");
    EXPECT_EQ(readFile(folder / "moments.json"), before);
}

TEST_F(NoteSaveTest, ARemovedMarkerIsRefusedOrAppended) {
    MomentArtifacts::save({{"B", 30, "", ""}}, folder, id);
    EXPECT_EQ(catalogMessage([&] { service.saveNote({"A", 5, "", "draft"}, entry(), false).get(); }),
              "This note was removed. Copy your draft before reloading.");
    // At 50 s the draft lies after B at 30 s, so it is last both by time and by order of adding.
    service.saveNote({"A", 50, "", "draft"}, entry(), true).get();
    const auto raw = MomentArtifacts::load(folder, id);
    EXPECT_EQ(raw.back(), (MomentMarker{"A", 50, "", "draft"}));
    EXPECT_EQ(raw.size(), 2u);
}

TEST_F(NoteSaveTest, AFolderHoldingAnotherMeetingIsRefused) {
    const ArchiveEntry shown = entry();
    const fs::path other = addMeeting("Other");
    fs::rename(folder, base() / "away");
    // Puts the other meeting at the path that `shown` still names. Without the check of the id,
    // the draft would end up among the notes of the wrong meeting.
    fs::rename(other, folder);
    EXPECT_EQ(catalogMessage([&] { service.saveNote({"A", 5, "", "draft"}, shown, true).get(); }),
              "The meeting is no longer available at this location.");
    EXPECT_FALSE(fs::exists(folder / "moments.json"));
}

} // namespace
} // namespace mirvak
