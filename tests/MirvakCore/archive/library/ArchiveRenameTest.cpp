/*
 * Checks how a stored meeting gets a new title, working on real files in a temporary folder. The
 * fixture stores one finalized meeting called "Weekly sync"; a test then alters the folder, the
 * manifest or the arguments and calls renameMeeting, usually through a short helper. Refusals are
 * compared by their exact message, file system failures by their errno value. Many tests also read
 * the manifest again afterwards, because a refused, cancelled or needless rename must leave it as
 * it was.
 */
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// Turns a refusal into its message, so that a test can compare the text in one line. An action
// that completes gives "(no refusal)", which matches no expected message. Exceptions other than
// CatalogError pass through and fail the test.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const CatalogError& error) {
        EXPECT_TRUE(error.isInvalid());
        return error.message();
    }
    return "(no refusal)";
}

class ArchiveRenameTest : public testing::Test {
protected:
    // The state is finalized before the folder is created, since a meeting still recording would
    // be refused. The final read replaces the in-memory meeting with its stored form; without it,
    // comparisons with a meeting read later could differ by a fraction of a second.
    ArchiveRenameTest() : archive(temporary.path() / "Library"), meeting("Weekly sync", 0, {}) {
        meeting.state = SessionState::finalized;
        folder = archive.create(meeting);
        Archive::save(meeting, folder);
        // As stored: dates keep whole seconds only.
        meeting = Archive::read(folder);
    }

    fs::path manifest() const { return folder / "manifest.json"; }

    // The new title comes before the expected one here, the reverse of renameMeeting. The id
    // passed is that of the fixture's meeting, so tests of a wrong id call the archive directly.
    Meeting rename(const fs::path& where, std::string_view title, std::string_view expected = "Weekly sync") {
        return archive.renameMeeting(where, meeting.id(), expected, title);
    }

    // Changes the memory copy and the manifest together, without going through a rename.
    void setState(SessionState state) {
        meeting.state = state;
        Archive::save(meeting, folder);
    }

    // Declared before the archive because members are initialized in this order and the archive's
    // root is built from this path. The root is a subfolder, which leaves room beside it for paths
    // outside the library.
    test::TemporaryFolder temporary;
    Archive archive;
    Meeting meeting;
    fs::path folder;
};

TEST_F(ArchiveRenameTest, StoresTheTrimmedTitleAndMarksItAsTheUsers) {
    const Meeting renamed = rename(folder, "  Planning Q3 ");
    EXPECT_EQ(renamed.title(), "Planning Q3");
    EXPECT_EQ(renamed.titleEditedByUser, true);
    EXPECT_EQ(renamed.id(), meeting.id());

    const Meeting stored = Archive::read(folder);
    EXPECT_EQ(stored, renamed);
    // Pretty-printed with sorted keys, as every stored document is.
    EXPECT_EQ(readFile(manifest()), json::pretty(json::parse(readFile(manifest()))));
}

TEST_F(ArchiveRenameTest, KeepsManifestKeysThisVersionDoesNotKnow) {
    auto object = json::parse(readFile(manifest()));
    // A list whose elements are pairs starting with a string becomes an object, so this value is
    // {"nested": [1, 2.5, "three"]}.
    object["addedByALaterVersion"] = {{"nested", {1, 2.5, "three"}}};
    object["sources"] = nlohmann::json::array({{{"id", "microphone"}, {"kind", "microphone"}, {"name", "Mic"},
                                                {"futureSourceKey", true}}});
    writeFile(manifest(), json::pretty(object));
    // Read after the edit, so that the later comparison covers the source added above.
    const auto before = Archive::read(folder);

    rename(folder, "Renamed");
    const auto after = json::parse(readFile(manifest()));
    EXPECT_EQ(after["addedByALaterVersion"], object["addedByALaterVersion"]);
    EXPECT_EQ(after["sources"][0]["futureSourceKey"], true);
    EXPECT_EQ(after["title"], "Renamed");
    EXPECT_EQ(after["titleEditedByUser"], true);
    EXPECT_EQ(Archive::read(folder).sources, before.sources);
}

// The title given trims to the stored one, so the meeting comes back unchanged and is not marked
// as edited by the user. Equal bytes alone would not reveal a rewrite with the same content; the
// modification time is compared for that.
TEST_F(ArchiveRenameTest, SameTitleWritesNothing) {
    const std::string bytes = readFile(manifest());
    const fs::file_time_type written = fs::last_write_time(manifest());
    const Meeting result = rename(folder, " Weekly sync ");
    EXPECT_EQ(result, meeting);
    EXPECT_EQ(result.titleEditedByUser, std::nullopt);
    EXPECT_EQ(readFile(manifest()), bytes);
    EXPECT_EQ(fs::last_write_time(manifest()), written);
}

// In UTF-8 the stored title takes five bytes and the caller's spelling, an "e" followed by a
// combining accent, takes six. The decomposed text passes as the expected title and also counts as
// no change, so the stored spelling is returned and kept.
TEST_F(ArchiveRenameTest, TitlesCompareAsCanonicallyEquivalentText) {
    meeting = meeting.withTitle("Caf\u00E9");
    Archive::save(meeting, folder);
    const std::string bytes = readFile(manifest());
    // The caller saw the decomposed spelling of the same title.
    EXPECT_EQ(archive.renameMeeting(folder, meeting.id(), "Cafe\u0301", "Cafe\u0301").title(), "Caf\u00E9");
    EXPECT_EQ(readFile(manifest()), bytes);
}

TEST_F(ArchiveRenameTest, RefusesUnfinishedRecordings) {
    for (auto state : {SessionState::recording, SessionState::paused}) {
        setState(state);
        const std::string bytes = readFile(manifest());
        EXPECT_EQ(refusal([&] { rename(folder, "Renamed"); }), "Finish recording before renaming this meeting.");
        EXPECT_EQ(readFile(manifest()), bytes);
    }
    // An incomplete recording is no longer running, so it can be renamed like a finalized one.
    setState(SessionState::incomplete);
    EXPECT_EQ(rename(folder, "Renamed").title(), "Renamed");
}

TEST_F(ArchiveRenameTest, RefusesWhenWhatTheCallerSawIsOutOfDate) {
    EXPECT_EQ(refusal([&] { archive.renameMeeting(folder, "", "Weekly sync", "Renamed"); }),
              "The meeting at this location has changed. Reload it before renaming.");
    EXPECT_EQ(refusal([&] { archive.renameMeeting(folder, "another-meeting", "Weekly sync", "Renamed"); }),
              "The meeting at this location has changed. Reload it before renaming.");
    // Equivalence does not extend to letter case: "Weekly Sync" is not the stored "Weekly sync".
    EXPECT_EQ(refusal([&] { rename(folder, "Renamed", "Weekly Sync"); }),
              "The meeting title has changed. Reload it before renaming.");
    // The id and the expected title are right here, which leaves the new title as the only reason
    // to refuse.
    EXPECT_EQ(refusal([&] { rename(folder, "Line\nbreak"); }),
              "Use a meeting title of 1–300 characters (at most 1,000 bytes), without line breaks or control "
              "characters.");
    EXPECT_EQ(Archive::read(folder), meeting);
}

TEST_F(ArchiveRenameTest, RefusesFoldersOutsideTheLiveArchive) {
    const fs::path trashed = archive.trashRoot() / "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    fs::create_directories(trashed);
    // The copy has the right id and title, so only its place in the trash can cause the refusal.
    fs::copy_file(manifest(), trashed / "manifest.json");

    const std::string outside = "Choose a meeting inside the archive and outside Trash before renaming.";
    EXPECT_EQ(refusal([&] { rename(trashed, "Renamed"); }), outside);
    EXPECT_EQ(refusal([&] { rename(archive.root(), "Renamed"); }), outside);
    EXPECT_EQ(refusal([&] { rename(archive.root() / "", "Renamed"); }), outside);
    EXPECT_EQ(refusal([&] { rename(temporary.path(), "Renamed"); }), outside);
    // Shares the text "Library" with the root but is a sibling of it, so a plain prefix comparison
    // of the strings would wrongly accept it. The folder does not exist either, yet the answer is
    // about its location and not ENOENT.
    EXPECT_EQ(refusal([&] { rename(temporary.path() / "Library-other", "Renamed"); }), outside);
    EXPECT_EQ(refusal([&] { rename(fs::path(), "Renamed"); }), outside);
    // Leads back to the meeting folder, but is refused for its spelling, with a message of its
    // own.
    EXPECT_EQ(refusal([&] { rename(folder / ".." / folder.filename(), "Renamed"); }),
              "Choose the meeting's archive folder directly before renaming.");
    EXPECT_EQ(refusal([&] { rename(folder / ".", "Renamed"); }),
              "Choose the meeting's archive folder directly before renaming.");
    // A trailing separator still names the meeting folder itself.
    EXPECT_EQ(rename(folder / "", "Renamed").title(), "Renamed");
}

TEST_F(ArchiveRenameTest, RefusesSymbolicLinksOnTheWayToTheMeeting) {
    const std::string linked = "The meeting folder and its archive parents cannot be symbolic links.";

    // A link inside the library that points at the meeting folder.
    const fs::path alias = archive.root() / "alias";
    fs::create_directory_symlink(folder, alias);
    EXPECT_EQ(refusal([&] { rename(alias, "Renamed"); }), linked);

    // A day folder replaced by a link to a copy elsewhere.
    const fs::path day = folder.parent_path();
    const fs::path elsewhere = temporary.path() / "elsewhere";
    // The whole day folder moves within the temporary folder, then a link takes its place. The
    // meeting's path still resolves, but one of its parents is now a link.
    fs::rename(day, elsewhere);
    fs::create_directory_symlink(elsewhere, day);
    EXPECT_EQ(refusal([&] { rename(folder, "Renamed"); }), linked);
    // Removes the link and not the folder it points to, which clears the name for moving the real
    // day folder back.
    fs::remove(day);
    fs::rename(elsewhere, day);

    // The library root itself reached through a link.
    const fs::path linkedRoot = temporary.path() / "LinkedLibrary";
    fs::create_directory_symlink(archive.root(), linkedRoot);
    const Archive throughLink(linkedRoot);
    // The same meeting, spelled through the linked root. The call below uses the second archive,
    // as the helper is bound to the first.
    const fs::path sameFolder = linkedRoot / fs::relative(folder, archive.root());
    EXPECT_EQ(refusal([&] { throughLink.renameMeeting(sameFolder, meeting.id(), "Weekly sync", "Renamed"); }),
              linked);

    // A missing folder reports the file system's error.
    try {
        // Lies inside the library, so it passes the location check and fails only when the folder
        // is looked up.
        rename(archive.root() / "2001" / "missing", "Renamed");
        FAIL() << "renamed a missing folder";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_EQ(Archive::read(folder).title(), "Weekly sync");
}

TEST_F(ArchiveRenameTest, RefusesAManifestThatIsNotItsOwnRegularFile) {
    const fs::path real = temporary.path() / "manifest-elsewhere.json";
    fs::rename(manifest(), real);
    try {
        rename(folder, "Renamed");
        FAIL() << "renamed without a manifest";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // The link leads to a valid manifest with the right id and title, so it is refused for being a
    // link.
    fs::create_symlink(real, manifest());
    EXPECT_EQ(refusal([&] { rename(folder, "Renamed"); }), "The meeting must have its own regular manifest file.");
    fs::remove(manifest());
    fs::create_directory(manifest());
    EXPECT_EQ(refusal([&] { rename(folder, "Renamed"); }), "The meeting must have its own regular manifest file.");
}

TEST_F(ArchiveRenameTest, RefusesWhenTheManifestChangesMeanwhile) {
    // Another process saves the manifest while the new text is prepared.
    auto changeOnDisk = [&] {
        // A copy, with the same id and title but one more warning. Checking those two again would
        // miss the change; the rename has to notice any difference in the manifest.
        Meeting other = meeting;
        other.warnings.push_back("Microphone was disconnected");
        Archive::save(other, folder);
    };
    EXPECT_EQ(refusal([&] { archive.renameMeeting(folder, meeting.id(), "Weekly sync", "Renamed", changeOnDisk); }),
              "The meeting changed while its title was being saved. Reload it and try again.");
    EXPECT_EQ(Archive::read(folder).title(), "Weekly sync");
    // The other writer's warning is still there, so the refused rename did not overwrite it.
    EXPECT_EQ(Archive::read(folder).warnings.size(), 1U);
}

TEST_F(ArchiveRenameTest, CancellationWritesNothing) {
    const std::string bytes = readFile(manifest());
    // The callback runs before anything is written, and its exception reaches the caller as it is.
    EXPECT_THROW(archive.renameMeeting(folder, meeting.id(), "Weekly sync", "Renamed", [] { throw CancellationError(); }),
                 CancellationError);
    EXPECT_EQ(readFile(manifest()), bytes);
}

TEST_F(ArchiveRenameTest, ObserverHearsOfEverySuccessfulRename) {
    std::vector<std::pair<std::string, fs::path>> heard;
    const auto observer = [&](const Meeting& renamed, const fs::path& where) { heard.emplace_back(renamed.title(), where); };
    archive.renameMeeting(folder, meeting.id(), "Weekly sync", "Renamed", {}, observer);
    // Renaming to the current title writes nothing but still counts as a success, so the observer
    // hears of it. The stale call after it is refused and adds no entry, which makes two in all.
    archive.renameMeeting(folder, meeting.id(), "Renamed", "Renamed", {}, observer);
    EXPECT_THROW(archive.renameMeeting(folder, meeting.id(), "Stale", "Other", {}, observer), CatalogError);
    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[0].first, "Renamed");
    EXPECT_EQ(heard[0].second, folder);
    EXPECT_EQ(heard[1].first, "Renamed");
}

} // namespace
} // namespace mirvak
