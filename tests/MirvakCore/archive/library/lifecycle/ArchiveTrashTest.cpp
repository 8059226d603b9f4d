/*
 * Moves meetings of a small library on disk into its `.trash` folder and back, and compares the
 * paths, the listings and the error texts. `Library` supplies the temporary root and the
 * `Archive`; the fixture inherits it, so a test body reaches both directly. The two tables of
 * refusals make a new `Library` per case instead, so that one case cannot disturb the next. In
 * those, a case first arranges the damage, then the state is noted, and only then is the call
 * under test made, so a change caused by the call shows up.
 */
#include "MirvakCore/archive/library/store/Archive.h"

#include "MirvakCore/archive/library/store/ArchiveTrashError.h"
#include "MirvakCore/archive/library/capture/RecordingDashboardStatistics.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/MirvakCore/archive/library/lifecycle/LibraryFixtures.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <set>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// One text covers two causes in the tables below: something already stands at the destination, or
// the recorded path has a `.trash` part further down.
const std::string occupied =
    "The restoration destination is occupied or outside the archive. The recording remains in Trash.";
const std::string invalidPath = "The saved restoration path is invalid.";

// Gives a text on success too, so a call that should have been refused fails the comparison and
// shows why. An exception of another type is not caught here and ends the test that made the call.
template <class Call>
std::string trashMessage(Call&& call) {
    try {
        call();
    } catch (const ArchiveTrashError& error) {
        return error.description();
    }
    return "(no ArchiveTrashError)";
}

using test::ScopedTimeZone;

// Every item below `folder`, links not followed.
std::set<fs::path> treeOf(const fs::path& folder) {
    // A set, because the directory iterator gives no fixed order and two listings of the same tree
    // must compare equal. It holds paths only; a changed file content would not show.
    std::set<fs::path> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        items.insert(entry.path());
    }
    return items;
}

// A library of its own in a temporary folder.
struct Library {
    // The root is a folder inside the temporary one, which leaves room beside it for things that
    // must lie outside the library, such as `Elsewhere`.
    fs::path root() const { return folder.path() / "Mirvak"; }

    // A finished meeting in the library.
    std::pair<fs::path, Meeting> addMeeting(const char* startedAt, SessionState state = SessionState::finalized) {
        // The state goes into the manifest that `create` writes, so a test can put a meeting on
        // disk that still counts as recording or paused.
        Meeting meeting = test::newMeeting("Planning", Date::parseISO8601(startedAt), state);
        // The returned `Meeting` is the value in memory. Later changes to the manifest on disk do
        // not reach it.
        return {archive.create(meeting), meeting};
    }

    // Keeps the order of the listing, so comparing with a vector checks the order as well as the
    // ids.
    std::vector<std::string> listedIDs() const {
        std::vector<std::string> ids;
        for (const auto& session : archive.sessions()) {
            ids.push_back(session.second.id());
        }
        return ids;
    }

    // Passes no callback, so a damaged Trash entry makes this throw instead of being left out.
    std::vector<std::string> trashedIDs() const {
        std::vector<std::string> ids;
        for (const auto& session : archive.trashedSessions()) {
            ids.push_back(session.second.id());
        }
        return ids;
    }

    // Must stay above `archive`: members are initialised in the order of declaration, and the
    // archive's path is built from this folder.
    test::TemporaryFolder folder;
    // Has to name the same folder as `root()`, which the tests use to build the paths they expect.
    Archive archive{folder.path() / "Mirvak"};
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own temporary
// library.
class ArchiveTrashTest : public ::testing::Test, protected Library {};

TEST_F(ArchiveTrashTest, MoveToTrashAndRestoreToTheSamePlace) {
    auto [folder, meeting] = addMeeting("2024-03-05T10:15:07Z");
    // Puts a media file and its segment record beside the manifest but leaves the manifest alone,
    // so the folder moves with more than one file in it.
    test::commitSegment(folder, test::firstClip(), "meeting_view", 0, 1);
    // The text the restore record should hold. With the local zone at UTC it would be
    // `2024/03/05/20240305T101507Z_` followed by the meeting's id.
    const std::string relative = fs::relative(folder, root()).string();
    const auto contentBefore = readFile(folder / "manifest.json");

    fs::path entry = archive.moveToTrash(folder, meeting.id());

    EXPECT_EQ(entry.parent_path(), root() / ".trash");
    // An assertion that stops the test, because the next line dereferences the parsed value.
    ASSERT_TRUE(Uuid::parse(entry.filename().string()));
    // Parsing and printing gives the canonical form, so the two texts agree only if the folder was
    // named in that form.
    EXPECT_EQ(Uuid::parse(entry.filename().string())->text(), entry.filename().string()) << "upper-case form";
    EXPECT_FALSE(fs::exists(folder));
    // The record is a bare JSON string, not an object, and is relative to the root.
    EXPECT_EQ(nlohmann::json::parse(readFile(entry / ".mirvak-restore.json")), nlohmann::json(relative));
    EXPECT_EQ(readFile(entry / "manifest.json"), contentBefore);
    EXPECT_TRUE(listedIDs().empty());
    EXPECT_EQ(trashedIDs(), std::vector<std::string>{meeting.id()});

    // The id goes along with the path, so that the archive can refuse an entry that turned out to
    // hold another meeting.
    fs::path restored = archive.restoreFromTrash(entry, meeting.id());

    EXPECT_EQ(restored, folder);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(restored / ".mirvak-restore.json")) << "the record travels back with the folder";
    EXPECT_EQ(readFile(restored / "manifest.json"), contentBefore);
    EXPECT_EQ(listedIDs(), std::vector<std::string>{meeting.id()});
    EXPECT_TRUE(trashedIDs().empty());

    // Deleted again, the record is replaced by the new one.
    fs::path again = archive.moveToTrash(restored, meeting.id());
    // The restored folder brought its former record along, so this second move has to write over
    // an existing file.
    EXPECT_EQ(nlohmann::json::parse(readFile(again / ".mirvak-restore.json")), nlohmann::json(relative));
}

// Each case builds its own trouble and names the exact text of the refusal. Apart from that
// trouble the arguments are mostly valid, so the text tells which check answered.
TEST_F(ArchiveTrashTest, MovesThatAreRefused) {
    struct Case {
        const char* name;
        std::function<std::pair<fs::path, std::string>(Library&)> make; // folder, expected id
        std::string message;
    };
    const std::string outside = "The meeting must be inside the archive and outside Trash.";
    const std::string ownManifest = "The meeting must have its own valid manifest.";
    const std::vector<Case> cases = {
        {"the root itself",
         [](Library& t) {
             // A real meeting's id goes with the root, so the place alone is at fault.
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             return std::pair{t.root(), m.id()};
         },
         outside},
        {"a folder outside the library",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             // Beside the root and under the same folder name, with the manifest intact: only the
             // location is wrong.
             fs::path elsewhere = t.folder.path() / "Elsewhere" / f.filename();
             fs::create_directories(elsewhere.parent_path());
             fs::rename(f, elsewhere);
             return std::pair{elsewhere, m.id()};
         },
         outside},
        {"a folder in the Trash",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             // The first move succeeds and its result is handed in again. The entry has a valid
             // manifest and the right id, but it already lies in the Trash.
             return std::pair{t.archive.moveToTrash(f, m.id()), m.id()};
         },
         outside},
        {"a relative folder", [](Library&) { return std::pair{fs::path("2024/03/05/x"), std::string("X")}; },
         outside},
        {"a path that climbs back out",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             // Begins with the root's path, yet folds to the root itself: `2024/..` is the root,
             // the next `..` its parent, and `Mirvak` the root again. A plain comparison of
             // prefixes would let it pass.
             return std::pair{t.root() / "2024/../../Mirvak", m.id()};
         },
         outside},
        {"a link inside the library to a folder outside",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             fs::path elsewhere = t.folder.path() / "Elsewhere";
             fs::rename(f, elsewhere);
             // The path reads as a place in the library while the folder it leads to is outside.
             // The text about the location is expected here, not the one about links.
             fs::create_directory_symlink(elsewhere, f);
             return std::pair{f, m.id()};
         },
         outside},
        {"a link inside the library to a meeting inside it",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             // The target is inside the library this time, so the location is fine and the link
             // itself is what gets refused.
             fs::create_directory_symlink(f, t.root() / "shortcut");
             return std::pair{t.root() / "shortcut", m.id()};
         },
         "The meeting folder cannot be a symbolic link."},
        {"a manifest that is a link",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             fs::rename(f / "manifest.json", f / "real.json");
             // The manifest can still be read through the link and its content is valid, but a
             // meeting has to own its manifest as a real file.
             fs::create_symlink(f / "real.json", f / "manifest.json");
             return std::pair{f, m.id()};
         },
         ownManifest},
        {"no manifest",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             fs::remove(f / "manifest.json");
             return std::pair{f, m.id()};
         },
         ownManifest},
        {"an empty expected id",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             return std::pair{f, std::string()};
         },
         "The meeting folder belongs to a different meeting."},
        {"another meeting's id",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             return std::pair{f, Uuid::random().text()};
         },
         "The meeting folder belongs to a different meeting."},
        {"a meeting still recording",
         [](Library& t) {
             // The manifest is on disk and the id matches; the state alone stops the move. The
             // paused case below expects the same text.
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z", SessionState::recording);
             return std::pair{f, m.id()};
         },
         "Stop recording before moving this meeting to Trash."},
        {"a paused meeting",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z", SessionState::paused);
             return std::pair{f, m.id()};
         },
         "Stop recording before moving this meeting to Trash."},
        {"a Trash that is a link",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             fs::create_directories(t.folder.path() / "OtherTrash");
             // The link leads to an existing folder, so following it would work and would carry
             // the meeting out of the library.
             fs::create_directory_symlink(t.folder.path() / "OtherTrash", t.root() / ".trash");
             return std::pair{f, m.id()};
         },
         "The app Trash folder cannot be a symbolic link."},
        {"a Trash that is a file",
         [](Library& t) {
             auto [f, m] = t.addMeeting("2024-03-05T10:15:07Z");
             // A plain file at the Trash's name gets a different text from a link there.
             writeFile(t.root() / ".trash", "");
             return std::pair{f, m.id()};
         },
         "The app Trash folder must remain inside the archive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        auto [folder, id] = c.make(t);
        // Counted after the case has made its changes, so they are part of the starting point. The
        // callback takes the reports of damaged folders, because some cases leave a meeting
        // without a valid manifest.
        const auto listedBefore = t.archive.sessions([](const fs::path&, const Error&) {}).size();

        EXPECT_EQ(trashMessage([&] { t.archive.moveToTrash(folder, id); }), c.message);
        EXPECT_EQ(t.archive.sessions([](const fs::path&, const Error&) {}).size(), listedBefore) << "nothing moved";
    }
}

TEST_F(ArchiveTrashTest, MovingTheSameMeetingTwiceFailsBecauseTheFolderIsGone) {
    auto [folder, meeting] = addMeeting("2024-03-05T10:15:07Z");
    archive.moveToTrash(folder, meeting.id());
    try {
        // The path still reads as a place inside the library, so the refusal comes from the file
        // system and not as an `ArchiveTrashError`.
        archive.moveToTrash(folder, meeting.id());
        FAIL() << "expected a file-system error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // The entry made by the first move is untouched by the failed second one.
    EXPECT_EQ(trashedIDs().size(), 1u);
}

// The restore record cannot be written (something of the wrong kind sits
// at its name): the meeting goes back where it was and the write error is
// reported.
TEST_F(ArchiveTrashTest, AFailedRestoreRecordPutsTheMeetingBack) {
    auto [folder, meeting] = addMeeting("2024-03-05T10:15:07Z");
    // A folder at the record's name cannot be written as a file, which makes the move fail at the
    // step of writing the record.
    fs::create_directory(folder / ".mirvak-restore.json");

    EXPECT_THROW(archive.moveToTrash(folder, meeting.id()), PosixError);

    EXPECT_EQ(listedIDs(), std::vector<std::string>{meeting.id()});
    EXPECT_TRUE(fs::exists(folder / "manifest.json"));
    // `is_empty` throws for a path that does not exist, so this also requires that the `.trash`
    // folder itself stays behind, with no half-moved entry in it.
    EXPECT_TRUE(fs::is_empty(root() / ".trash"));
}

TEST_F(ArchiveTrashTest, ListingTheTrash) {
    // A missing `.trash` folder is an empty list and not an error, as in a library where nothing
    // has been deleted.
    EXPECT_TRUE(archive.trashedSessions().empty()) << "no Trash folder yet";

    auto older = addMeeting("2024-03-05T10:15:07Z");
    auto newer = addMeeting("2024-04-01T08:00:00Z");
    archive.moveToTrash(older.first, older.second.id());
    archive.moveToTrash(newer.first, newer.second.id());
    // Damage: a stray file, an entry without a manifest, and a meeting
    // still marked recording that was copied in by hand.
    writeFile(root() / ".trash/.DS_Store", "");
    // Has a proper UUID name but nothing inside, so the missing manifest is the reason for its
    // report.
    fs::create_directories(root() / ".trash" / Uuid::random().text());
    Meeting active = test::newMeeting("Live", Date::parseISO8601("2024-05-01T09:00:00Z"));
    fs::path activeEntry = root() / ".trash" / Uuid::random().text();
    fs::create_directories(activeEntry);
    // Writes the manifest straight into the Trash, because `moveToTrash` refuses a meeting that is
    // still recording, which is the state `newMeeting` gives by default.
    Archive::save(active, activeEntry);

    std::vector<std::pair<fs::path, std::string>> reports;
    // With a callback, a bad entry is reported and the listing goes on to the others: five entries
    // give two sessions and three reports.
    auto sessions = archive.trashedSessions(
        [&](const fs::path& location, const Error& error) { reports.emplace_back(location, error.description()); });

    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].second.id(), newer.second.id()) << "newest start first";
    EXPECT_EQ(sessions[1].second.id(), older.second.id());
    ASSERT_EQ(reports.size(), 3u);
    // Keyed by file name, since the order of the reports depends on the order in which the
    // directory is read. A name without a report yields an empty text and fails the comparison.
    std::map<std::string, std::string> byName;
    for (const auto& [location, message] : reports) {
        byName[location.filename().string()] = message;
    }
    EXPECT_EQ(byName[".DS_Store"], "The Trash entry must have its own valid meeting folder and manifest.");
    EXPECT_EQ(byName[activeEntry.filename().string()], "An active or paused meeting cannot be restored.");

    EXPECT_THROW(archive.trashedSessions(), ArchiveTrashError) << "without a callback the first problem fails";
}

TEST_F(ArchiveTrashTest, ATrashThatIsNotAFolderOfTheLibraryIsRefusedEvenWithACallback) {
    // No meeting has been added here, so the root has to be made before a link can be placed in
    // it.
    fs::create_directories(root());
    fs::create_directories(folder.path() / "Elsewhere");
    fs::create_directory_symlink(folder.path() / "Elsewhere", root() / ".trash");
    int reports = 0;

    // The callback is for problems with single entries. When the Trash as a whole is unacceptable,
    // the call throws and the callback is not used.
    EXPECT_EQ(trashMessage([&] { archive.trashedSessions([&](const fs::path&, const Error&) { ++reports; }); }),
              "Trash must be a folder inside this archive.");
    EXPECT_EQ(reports, 0);
}

TEST_F(ArchiveTrashTest, RestoringWithoutARecordUsesTheMeetingsOwnPlace) {
    fs::path entry;
    std::string id;
    {
        // The day folder follows the local zone while the folder's name holds the UTC time, so the
        // zone is fixed before the meeting is created.
        ScopedTimeZone utc("UTC");
        auto [folder, meeting] = addMeeting("2024-03-05T02:30:00Z");
        EXPECT_EQ(fs::relative(folder, root()).parent_path(), "2024/03/05");
        entry = archive.moveToTrash(folder, meeting.id());
        id = meeting.id();
    }
    // Without the record the former place is unknown, and the archive has to work one out from the
    // meeting's start.
    fs::remove(entry / ".mirvak-restore.json");

    // The machine has moved west since: 02:30 UTC is the evening before.
    ScopedTimeZone newYork("America/New_York");
    fs::path restored = archive.restoreFromTrash(entry, id);

    // New York is five hours behind UTC on this date, so 02:30 becomes 21:30 on 4 March and the
    // day folder changes from `05` to `04`. The UTC stamp in the name stays the same.
    EXPECT_EQ(restored, root() / "2024/03/04" / ("20240305T023000Z_" + id));
    EXPECT_EQ(listedIDs(), std::vector<std::string>{id});
}

// A damaged meeting folder elsewhere in the library is passed over in the
// search for an identity clash; the meeting being restored is still read
// strictly.
TEST_F(ArchiveTrashTest, ADamagedMeetingElsewhereDoesNotBlockARestore) {
    auto [damaged, damagedMeeting] = addMeeting("2024-03-04T09:00:00Z");
    auto [folder, meeting] = addMeeting("2024-03-05T10:15:07Z");
    const fs::path entry = archive.moveToTrash(folder, meeting.id());
    // Done after the move, so that the library is intact until then. The stream is a temporary and
    // closes at the end of the statement, which puts the text on disk before the restore reads it.
    std::ofstream(damaged / "manifest.json", std::ios::trunc) << "{ not json";

    EXPECT_EQ(archive.restoreFromTrash(entry, meeting.id()), folder);

    const fs::path again = archive.moveToTrash(folder, meeting.id());
    // Now the entry itself is damaged. Its identity can no longer be read, so this time the
    // restore has to fail.
    std::ofstream(again / "manifest.json", std::ios::trunc) << "{ not json";
    // Asks for the general `Error` only; the particular text is left open.
    EXPECT_THROW(archive.restoreFromTrash(again, meeting.id()), Error);
    EXPECT_TRUE(fs::exists(again)) << "the damaged meeting itself stays in Trash";
}

// Each case starts from one correctly trashed meeting and then spoils the entry, its record or the
// destination. A refusal must leave the whole tree as it was.
TEST_F(ArchiveTrashTest, RestoresThatAreRefused) {
    struct Case {
        const char* name;
        // Prepares the trashed meeting at `entry`; returns the id to expect.
        std::function<std::string(Library& t, const fs::path& entry, const Meeting& meeting)> make;
        std::string message;
    };
    // Makes a case that replaces the restore record with the given text and keeps the right id, so
    // the recorded path alone decides the outcome.
    auto record = [](const std::string& relative) {
        // Captured by value, because the returned function is called long after the argument is
        // gone.
        return [relative](Library&, const fs::path& entry, const Meeting& meeting) {
            Archive::encode(relative, entry / ".mirvak-restore.json");
            return meeting.id();
        };
    };
    // A `.trash` part in first place makes the saved path invalid, while one further down is
    // refused as a destination. The record with a NUL gives its length, 13: ten characters for
    // `2024/stray`, one for the NUL and two for `/x`. Without the length the string would end at
    // the NUL.
    const std::vector<Case> cases = {
        {"another meeting's id",
         [](Library&, const fs::path&, const Meeting&) { return Uuid::random().text(); },
         "This Trash folder belongs to another meeting."},
        {"the same meeting is back in the library",
         [](Library& t, const fs::path& entry, const Meeting& meeting) {
             // Lies outside the usual year, month and day folders and holds just a manifest, yet
             // it counts as the same meeting. The original place is free, so only the identity
             // stands in the way.
             fs::path copy = t.root() / "copies/same";
             fs::create_directories(copy);
             fs::copy_file(entry / "manifest.json", copy / "manifest.json");
             return meeting.id();
         },
         "A meeting with this identity already exists in the archive. Both copies have been kept."},
        {"a record that is a link",
         [](Library& t, const fs::path& entry, const Meeting& meeting) {
             // The linked file holds an acceptable path, so the record is refused for being a link
             // and not for what it says.
             Archive::encode(std::string("2024/somewhere"), t.folder.path() / "record.json");
             // The record has to go first, since a link cannot be created at a name that is taken.
             fs::remove(entry / ".mirvak-restore.json");
             fs::create_symlink(t.folder.path() / "record.json", entry / ".mirvak-restore.json");
             return meeting.id();
         },
         "Restoration metadata cannot be a symbolic link."},
        {"a record that climbs out", record("../elsewhere"), invalidPath},
        {"a record with an empty part", record("a//b"), invalidPath},
        {"an absolute record", record("/tmp/x"), invalidPath},
        {"a record with a backslash", record("a\\b"), invalidPath},
        {"a record with a dot", record("2024/./x"), invalidPath},
        {"a record into the Trash", record(".trash/x"), invalidPath},
        {"a record with a Trash part further down", record("a/.trash/b"), occupied},
        {"a record that names the root", record(""), invalidPath},
        // The kernel would see "2024/stray" and the checks another place.
        {"a record with a NUL", record(std::string("2024/stray\0/x", 13)), invalidPath},
        {"a path through a link",
         [](Library& t, const fs::path&, const Meeting& meeting) {
             fs::create_directories(t.folder.path() / "Elsewhere");
             // Clears the year folder so that a link can take its name. The record begins with
             // `2024`, so the way back now leads through that link and out of the library.
             fs::remove_all(t.root() / "2024");
             fs::create_directory_symlink(t.folder.path() / "Elsewhere", t.root() / "2024");
             return meeting.id();
         },
         "The restoration path cannot pass through a symbolic link. The recording remains in Trash."},
        {"an occupied place",
         [](Library& t, const fs::path& entry, const Meeting& meeting) {
             std::string relative = nlohmann::json::parse(readFile(entry / ".mirvak-restore.json"));
             // An empty folder is enough to make the place occupied.
             fs::create_directories(t.root() / relative);
             return meeting.id();
         },
         occupied},
        {"a place taken by a file",
         [](Library& t, const fs::path& entry, const Meeting& meeting) {
             std::string relative = nlohmann::json::parse(readFile(entry / ".mirvak-restore.json"));
             writeFile(t.root() / relative, "x");
             return meeting.id();
         },
         occupied},
        {"a place taken by a dangling link",
         [](Library& t, const fs::path& entry, const Meeting& meeting) {
             Archive::encode(std::string("2024/03/05/moved"), entry / ".mirvak-restore.json");
             // A check that follows links would find nothing at this place and take it for free;
             // the link itself has to be noticed. The line relies on the emptied day folder still
             // being there.
             fs::create_symlink(t.folder.path() / "nowhere", t.root() / "2024/03/05/moved");
             return meeting.id();
         },
         "The restoration path cannot pass through a symbolic link. The recording remains in Trash."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library t;
        auto [folder, meeting] = t.addMeeting("2024-03-05T10:15:07Z");
        fs::path entry = t.archive.moveToTrash(folder, meeting.id());
        std::string id = c.make(t, entry, meeting);
        // Taken after the case has prepared its trouble, so that only changes made by the restore
        // would show.
        const std::set<fs::path> before = treeOf(t.root());

        EXPECT_EQ(trashMessage([&] { t.archive.restoreFromTrash(entry, id); }), c.message);
        EXPECT_TRUE(fs::exists(entry / "manifest.json")) << "the recording remains in Trash";
        EXPECT_EQ(treeOf(t.root()), before) << "nothing was made or moved";
    }
}

TEST_F(ArchiveTrashTest, OnlyEntriesOfThisTrashCanBeRestored) {
    auto [folder, meeting] = addMeeting("2024-03-05T10:15:07Z");
    fs::path entry = archive.moveToTrash(folder, meeting.id());

    // A meeting folder of the library, or an entry reached another way.
    auto other = addMeeting("2024-04-01T08:00:00Z");
    // A sound meeting with its own id, but it lies in the library and not in the Trash.
    EXPECT_EQ(trashMessage([&] { archive.restoreFromTrash(other.first, other.second.id()); }),
              "Choose a meeting in Mirvak\u2019s Trash.");
    // This path starts with a real entry but names the Trash folder itself.
    EXPECT_EQ(trashMessage([&] { archive.restoreFromTrash(entry / "..", meeting.id()); }),
              "Choose a meeting in Mirvak\u2019s Trash.");

    // Left until last, because it spoils the entry for good.
    fs::remove(entry / "manifest.json");
    EXPECT_EQ(trashMessage([&] { archive.restoreFromTrash(entry, meeting.id()); }),
              "The Trash entry must have its own valid meeting folder and manifest.");
}

// The dashboard's figures for a small real library: trashed meetings only
// count towards the Trash's bytes.
TEST_F(ArchiveTrashTest, DashboardFiguresOfALibraryWithTrash) {
    auto kept = addMeeting("2024-03-05T10:15:07Z");
    auto deleted = addMeeting("2024-03-06T10:15:07Z");
    // Both meetings get the same two clips, so the bytes of the library and those of the Trash
    // must come out equal.
    for (auto* m : {&kept, &deleted}) {
        // `commitSegment` writes the segment's files but not the manifest. The segments have to be
        // added and saved here, because the statistics are worked out from the `Meeting` values.
        Meeting meeting = Archive::read(m->first);
        meeting.segments.push_back(test::commitSegment(m->first, test::firstClip(), "meeting_view", 0, 1));
        meeting.segments.push_back(test::commitSegment(m->first, test::secondClip(), "microphone", 0.5, 1));
        Archive::save(meeting, m->first);
    }
    archive.moveToTrash(deleted.first, deleted.second.id());
    const auto clipBytes = static_cast<std::int64_t>(fs::file_size(test::firstClip()) + fs::file_size(test::secondClip()));

    std::vector<Meeting> listed;
    for (const auto& session : archive.sessions()) {
        listed.push_back(session.second);
    }
    std::vector<Meeting> trashed;
    for (const auto& session : archive.trashedSessions()) {
        trashed.push_back(session.second);
    }
    UErrorCode status = U_ZERO_ERROR;
    // `createInstance` takes ownership of the time zone, so only the calendar needs an owner here.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale::getRoot(), status));
    RecordingDashboardStatistics s(listed, trashed, Date::parseISO8601("2024-03-10T12:00:00Z"), *calendar);

    EXPECT_EQ(s.recordingCount, 1);
    // The clips cover 0 to 1 and 0.5 to 1.5 seconds. The duration is the latest end, 1.5, and not
    // the sum of 2.
    EXPECT_DOUBLE_EQ(s.totalDuration, 1.5);
    EXPECT_EQ(s.mediaBytes, clipBytes);
    EXPECT_EQ(s.trashBytes, clipBytes);
    // Index 0 is video and index 2 microphones. The trashed meeting has clips of both kinds, but
    // they do not appear here.
    EXPECT_EQ(s.storage[0].bytes, static_cast<std::int64_t>(fs::file_size(test::firstClip())));
    EXPECT_EQ(s.storage[2].bytes, static_cast<std::int64_t>(fs::file_size(test::secondClip())));
    // The window starts on 12 February. That month gives 18 days, indexes 0 to 17, so 1 March is
    // index 18 and 5 March index 22.
    EXPECT_EQ(s.activity[22].count, 1) << "5 March is the 23rd day of the window ending 10 March";
}

} // namespace
} // namespace mirvak
