/*
 * Runs the move of an old recording library to a new place against real folders, and checks both
 * the result and what is left behind after a refusal. A successful run copies into a staging
 * folder beside the destination, verifies the copy, calls an optional hook, adds a marker file and
 * then publishes the folder under its final name. The tests use that hook to step in between
 * verification and publishing. Later runs read the marker and compare the old library with what
 * was recorded there. Throughout, the old library must stay as it was, and a failed run must not
 * leave a staging folder.
 */
#include "MirvakCore/archive/library/store/ArchiveMigration.h"

#include "MirvakCore/archive/library/store/ArchiveMigrationError.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Sha256.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// Follows "The folder at " and the destination path, so the tests that use it also check which
// folder the message names.
const std::string notPreparedSuffix =
    " already exists and is not the prepared Mirvak library. No recordings were moved or overwritten.";
const std::string changedAfterCopy =
    "The previous recording library changed after it was copied to Videos. An older Mirvak copy may have "
    "saved recordings there. Both libraries are preserved; check the older app and its library before "
    "continuing.";

// Looks at the entry itself and does not follow a symbolic link, so a link cannot pass for the
// file or folder it points to. A failed call is reported as a test failure, and the zeroed struct
// is returned.
struct stat lstatOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Everything a copy must keep or an untouched library must still show:
// kind, size, content and (for files) the modification time.
struct Item {
    // The file type bits of the mode, without permissions, because the copy gets its own private
    // permissions and would otherwise differ from its source.
    mode_t kind;
    std::string content;
    std::int64_t modifiedSeconds;
    std::int64_t modifiedNanoseconds;
    bool operator==(const Item&) const = default;
};

// Keys are paths relative to the root, so trees in different places can be compared directly, and
// the map makes the order in which the folder is listed irrelevant. The root itself is not an
// entry.
std::map<std::string, Item> treeOf(const fs::path& root) {
    std::map<std::string, Item> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat status = lstatOf(it->path());
        Item item{status.st_mode & S_IFMT, {}, 0, 0};
        // Folders and other kinds keep empty content and zero times. A folder's modification time
        // changes whenever an entry is added, so it would differ between a library and its copy.
        if (S_ISREG(status.st_mode)) {
            item.content = readFile(it->path());
            item.modifiedSeconds = status.st_mtim.tv_sec;
            item.modifiedNanoseconds = status.st_mtim.tv_nsec;
        }
        tree.emplace(fs::relative(it->path(), root).string(), std::move(item));
    }
    return tree;
}

std::string randomBytes(std::size_t size) {
    // The fixed seed gives the same bytes on each run, which keeps a failure repeatable.
    std::mt19937 generator(42);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

// Finds staging folders by a part of their name, since the rest differs between runs. The parent
// folder has to exist, because the iterator throws when it cannot open it.
std::vector<std::string> stagingLeftovers(const fs::path& parent) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(parent)) {
        std::string name = entry.path().filename().string();
        if (name.find(".staging-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// Turns the expected exception into text that can be compared. A call that succeeds yields a text
// that matches no expected message, and an exception of another type passes through and fails the
// test.
template <class Call>
std::string migrationMessage(Call&& call) {
    try {
        call();
    } catch (const ArchiveMigrationError& error) {
        return error.description();
    }
    return "(no ArchiveMigrationError)";
}

// Each test gets its own temporary folder, and neither library exists until the test creates it.
// That makes "no old library" the starting state.
class ArchiveMigrationTest : public ::testing::Test {
protected:
    fs::path legacy() const { return folder.path() / "support" / "Mirvak" / "Archive"; }
    fs::path destination() const { return folder.path() / "Videos" / "Mirvak"; }
    fs::path parent() const { return destination().parent_path(); }
    // The lock lies beside the destination, not inside it, so it can be held before the library
    // exists and does not become part of it.
    fs::path lockFile() const { return parent() / ".Mirvak.migration.lock"; }

    nlohmann::json marker() const { return nlohmann::json::parse(readFile(destination() / ".mirvak-library.json")); }

    // A small old library: two meeting folders, a hidden file, an empty
    // folder, an empty file and a media file of more than two chunks.
    void makeLegacyLibrary() {
        writeFile(legacy() / "2024/03/05/20240305T101507Z_A/manifest.json", "{\"id\":\"A\"}\n");
        writeFile(legacy() / "2024/03/05/20240305T101507Z_A/events.jsonl", "");
        // 2 * 1,048,576 + 123 = 2,097,275 bytes, so the last piece is a short one and a copy that
        // handles only full chunks would lose 123 bytes.
        writeFile(legacy() / "2024/03/05/20240305T101507Z_A/0C7E.mov", randomBytes(2 * 1'048'576 + 123));
        writeFile(legacy() / "2024/03/06/20240306T080000Z_B/manifest.json", "{\"id\":\"B\"}\n");
        writeFile(legacy() / ".hidden", "x");
        fs::create_directories(legacy() / "empty");
    }

    test::TemporaryFolder folder;
};

TEST_F(ArchiveMigrationTest, NoLibraryAnywhereCreatesAnEmptyPreparedLibrary) {
    ArchiveMigration migration(legacy(), destination());

    EXPECT_EQ(migration.prepare(), destination());

    // The mask 07777 drops the file type and keeps the permission bits together with the set-id
    // and sticky bits, so none of those may be set either.
    EXPECT_EQ(lstatOf(destination()).st_mode & 07777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(destination())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{".mirvak-library.json"});

    std::string text = readFile(destination() / ".mirvak-library.json");
    // The search covers the stored path too, so it relies on a temporary folder whose path has no
    // blanks.
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << text;
    // The C++ literal stands for a backslash and a slash. Parsing turns the pair back into a plain
    // slash, which is why the marker below compares equal to the unescaped path.
    EXPECT_NE(text.find("\\/"), std::string::npos) << "slashes are escaped: " << text;
    EXPECT_EQ(marker(), (nlohmann::json{{"version", 1}, {"destination", destination().string()}}));

    // The lock file is still there after the run has finished, readable and writable for its owner
    // only.
    EXPECT_EQ(lstatOf(lockFile()).st_mode & 07777, 0600u);
    EXPECT_TRUE(stagingLeftovers(parent()).empty());

    // A later start adopts it as it is.
    EXPECT_EQ(migration.prepare(), destination());
}

TEST_F(ArchiveMigrationTest, RootsAreKeptStandardized) {
    // The dot parts, the doubled-back folders and the trailing slash must all disappear. For the
    // first path, b and the .. after it cancel out, which leaves a/Archive.
    ArchiveMigration migration(folder.path() / "a/./b/../Archive", folder.path() / "c/../Videos/Mirvak/");
    EXPECT_EQ(migration.legacyRoot(), folder.path() / "a/Archive");
    EXPECT_EQ(migration.destination(), folder.path() / "Videos/Mirvak");
}

TEST_F(ArchiveMigrationTest, AnEmptyDestinationFolderIsAdoptedInPlace) {
    fs::create_directories(destination());
    ::chmod(destination().c_str(), 0755);
    // An unchanged inode number after the run proves that the folder was filled in place and not
    // replaced by a new one of the same name. Its mode still has to be tightened from 0755 to
    // 0700.
    ino_t inode = lstatOf(destination()).st_ino;

    EXPECT_EQ(ArchiveMigration(legacy(), destination()).prepare(), destination());

    EXPECT_EQ(lstatOf(destination()).st_ino, inode);
    EXPECT_EQ(lstatOf(destination()).st_mode & 07777, 0700u);
    EXPECT_EQ(marker(), (nlohmann::json{{"version", 1}, {"destination", destination().string()}}));
}

// Only a missing or truly empty destination may be taken over. One hidden file is enough for a
// refusal, and a link is refused even though the folder behind it is empty.
TEST_F(ArchiveMigrationTest, DestinationsThatAreNotPreparedLibrariesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& destination, const fs::path& scratch)> make;
    };
    const std::vector<Case> cases = {
        {"folder holding only a hidden file", [](const fs::path& d, const fs::path&) { writeFile(d / ".DS_Store", "x"); }},
        {"folder holding a meeting", [](const fs::path& d, const fs::path&) { writeFile(d / "2024/x", "x"); }},
        {"regular file", [](const fs::path& d, const fs::path&) { writeFile(d, "x"); }},
        {"symbolic link to a folder",
         [](const fs::path& d, const fs::path& scratch) {
             fs::create_directories(scratch / "elsewhere");
             fs::create_directories(d.parent_path());
             fs::create_directory_symlink(scratch / "elsewhere", d);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder scratch;
        fs::path destination = scratch.path() / "Videos" / "Mirvak";
        c.make(destination, scratch.path());
        // The old library does not exist in this scratch folder, so the refusal can come only from
        // the destination.
        std::string message = migrationMessage([&] { ArchiveMigration(scratch.path() / "Legacy", destination).prepare(); });
        EXPECT_EQ(message, "The folder at " + destination.string() + notPreparedSuffix);
        // The lookup follows the link in the last row, so it also shows that no marker was written
        // into the folder behind it.
        EXPECT_FALSE(fs::exists(destination / ".mirvak-library.json"));
    }
}

TEST_F(ArchiveMigrationTest, InvalidRootsAreRefused) {
    fs::create_directories(legacy());
    fs::create_directories(folder.path() / "links");
    // Gives the old library a second path, so that a destination can lie inside it without sharing
    // its text.
    fs::create_directory_symlink(legacy(), folder.path() / "links" / "to-legacy");

    struct Case {
        const char* name;
        fs::path legacy;
        fs::path destination;
        std::string message;
    };
    // The first four rows expect this message for paths that are unusable in themselves, the last
    // four expect the next one for two usable paths that overlap. In the zero byte row the
    // explicit length 2 keeps the zero in the string; without it the literal would count as empty.
    // In the link row, links/to-legacy/New really means a folder New inside the old library, so
    // comparing the path text alone would miss the overlap.
    const std::string local = "Recording libraries must use local folders.";
    const std::string separate = "The previous and new recording libraries must be separate folders.";
    const std::vector<Case> cases = {
        {"relative legacy root", "relative/Archive", destination(), local},
        {"relative destination", legacy(), "Mirvak", local},
        {"destination is the file system root", legacy(), "/", local},
        {"zero byte", legacy(), fs::path(destination().string() + std::string("\0x", 2)), local},
        {"equal roots", legacy(), legacy(), separate},
        {"destination inside the old library", legacy(), legacy() / "Mirvak", separate},
        {"old library inside the destination", legacy(), legacy().parent_path(), separate},
        {"destination inside it through a link", legacy(), folder.path() / "links/to-legacy/New", separate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(migrationMessage([&] { ArchiveMigration(c.legacy, c.destination).prepare(); }), c.message);
    }
}

TEST_F(ArchiveMigrationTest, CopiesVerifiesAndPublishesTheOldLibrary) {
    makeLegacyLibrary();
    auto before = treeOf(legacy());
    // Taken before the run, because treeOf leaves out the root folder and its modification time
    // has to be compared separately.
    struct stat legacyStatus = lstatOf(legacy());

    std::vector<fs::path> hookCalls;
    std::map<std::string, Item> stagedDuringHook;
    ArchiveMigration migration(legacy(), destination(),
                               [&](const fs::path& staging, const fs::path& legacyRoot, const fs::path& destinationRoot) {
                                   hookCalls = {staging, legacyRoot, destinationRoot};
                                   // The staging folder is renamed or removed after the hook
                                   // returns, so its content has to be recorded here.
                                   stagedDuringHook = treeOf(staging);
                               });

    EXPECT_EQ(migration.prepare(), destination());

    ASSERT_EQ(hookCalls.size(), 3u);
    EXPECT_EQ(hookCalls[0].parent_path(), parent());
    std::string stagingName = hookCalls[0].filename().string();
    // An assertion rather than an expectation, as the prefix check that follows makes sense only
    // for a name of the full length: the prefix plus 36 characters.
    ASSERT_EQ(stagingName.size(), std::string(".Mirvak.staging-").size() + 36) << stagingName;
    EXPECT_EQ(stagingName.rfind(".Mirvak.staging-", 0), 0u);
    EXPECT_EQ(hookCalls[1], legacy());
    EXPECT_EQ(hookCalls[2], destination());
    EXPECT_EQ(stagedDuringHook, before) << "the hook sees the verified copy, before the marker";

    // The copy: same kinds, contents and file modification times; private
    // permissions; plus the marker.
    auto after = treeOf(destination());
    // The marker is the one permitted difference. Once it is taken out, the equality below also
    // proves that nothing else was added.
    ASSERT_TRUE(after.contains(".mirvak-library.json"));
    after.erase(".mirvak-library.json");
    EXPECT_EQ(after, before);
    EXPECT_EQ(lstatOf(destination()).st_mode & 07777, 0700u);
    EXPECT_EQ(lstatOf(destination() / "2024/03").st_mode & 07777, 0700u);
    EXPECT_EQ(lstatOf(destination() / "2024/03/05/20240305T101507Z_A/0C7E.mov").st_mode & 07777, 0600u);

    nlohmann::json written = marker();
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["destination"], destination().string());
    EXPECT_EQ(written["legacyRoot"], legacy().string());
    ASSERT_TRUE(written["legacyInventory"].is_string());
    // A SHA-256 digest is 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(written["legacyInventory"].get<std::string>().size(), 64u);

    // The old library is only read.
    EXPECT_EQ(treeOf(legacy()), before);
    // Creating or removing an entry directly in the old root would change this time, even if the
    // entry were gone again by now.
    EXPECT_EQ(lstatOf(legacy()).st_mtim.tv_nsec, legacyStatus.st_mtim.tv_nsec);
    EXPECT_TRUE(stagingLeftovers(parent()).empty());

    // Every later start re-verifies the old library and adopts the copy.
    hookCalls.clear();
    EXPECT_EQ(migration.prepare(), destination());
    // The hook belongs to the copying path, so an empty list shows that the second run did not
    // copy again.
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(ArchiveMigrationTest, InventoryDigestCoversPathsKindsSizesAndModificationTimes) {
    writeFile(legacy() / "2024/a.json", "{}");
    // The times are read before the run, so the expected digest rests on the untouched file.
    struct stat file = lstatOf(legacy() / "2024/a.json");

    ArchiveMigration(legacy(), destination()).prepare();

    // Spells out the exact text that is hashed: entries with the root first as an empty path, keys
    // in alphabetical order, slashes escaped, no blanks. The kinds are the file type bits, 16384
    // (octal 040000) for a folder and 32768 (octal 0100000) for a regular file. Only the file has
    // times and a size, here 2 for its two braces. Any change to this form gives another digest,
    // which would no longer match the ones stored in existing markers.
    std::string expected = "[{\"kind\":16384,\"path\":\"\"},{\"kind\":16384,\"path\":\"2024\"},"
                           "{\"kind\":32768,\"modifiedNanoseconds\":" +
                           std::to_string(file.st_mtim.tv_nsec) +
                           ",\"modifiedSeconds\":" + std::to_string(file.st_mtim.tv_sec) +
                           ",\"path\":\"2024\\/a.json\",\"size\":2}]";
    EXPECT_EQ(marker()["legacyInventory"], sha256Hex(expected));
}

TEST_F(ArchiveMigrationTest, ChangesToTheOldLibraryAfterTheCopy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& legacy)> change;
        bool stillPrepared;
    };
    const std::vector<Case> cases = {
        {"system metadata file at the top", [](const fs::path& l) { writeFile(l / ".DS_Store", "meta"); }, true},
        {"system metadata file in a day folder", [](const fs::path& l) { writeFile(l / "2024/03/.DS_Store", "m"); }, true},
        {"a new meeting folder",
         [](const fs::path& l) { writeFile(l / "2024/04/01/20240401T090000Z_C/manifest.json", "{}"); }, false},
        {"a rewritten manifest",
         [](const fs::path& l) {
             // UTIME_OMIT leaves the access time alone, and the second entry sets the modification
             // time to 1,700,000,000 seconds and 5 nanoseconds. Content and size stay the same, so
             // the time alone must reveal the change.
             struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 5}};
             ::utimensat(AT_FDCWD, (l / "2024/03/06/20240306T080000Z_B/manifest.json").c_str(), times, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps the change made by one row out of the next. The local
        // names legacy and destination hide the fixture's methods here.
        test::TemporaryFolder scratch;
        fs::path legacy = scratch.path() / "Archive";
        fs::path destination = scratch.path() / "Videos" / "Mirvak";
        writeFile(legacy / "2024/03/05/20240305T101507Z_A/manifest.json", "{}");
        writeFile(legacy / "2024/03/06/20240306T080000Z_B/manifest.json", "{}");
        ArchiveMigration migration(legacy, destination);
        ASSERT_EQ(migration.prepare(), destination);

        c.change(legacy);

        if (c.stillPrepared) {
            // System metadata files do not count as a change, even though writing one also alters
            // the modification time of the folder around it.
            EXPECT_EQ(migration.prepare(), destination);
        } else {
            EXPECT_EQ(migrationMessage([&] { migration.prepare(); }), changedAfterCopy);
        }
    }
}

// The hook runs after the copy was verified, so the change can be noticed only by looking at the
// old library once more before publishing.
TEST_F(ArchiveMigrationTest, AFolderAddedToTheOldLibraryDuringTheCopyStopsThePublish) {
    makeLegacyLibrary();
    ArchiveMigration migration(legacy(), destination(), [&](const fs::path&, const fs::path&, const fs::path&) {
        // An older copy of the application saves a recording while the
        // verified copy is being prepared.
        writeFile(legacy() / "2024/03/07/20240307T120000Z_C/manifest.json", "{}");
    });

    EXPECT_EQ(migrationMessage([&] { migration.prepare(); }),
              "The previous recording library changed while it was being copied. Close other Mirvak copies and "
              "try again.");

    EXPECT_FALSE(fs::exists(destination()));
    EXPECT_TRUE(stagingLeftovers(parent()).empty());
    // The refusal must not cost the recording that caused it; it stays in the old library.
    EXPECT_TRUE(fs::exists(legacy() / "2024/03/07/20240307T120000Z_C/manifest.json"));

    // Once the other copy is closed, the next start copies everything.
    ArchiveMigration retry(legacy(), destination());
    // This object has no hook. Running the first one again would rewrite the manifest during the
    // copy and change the old library once more.
    EXPECT_EQ(retry.prepare(), destination());
    EXPECT_TRUE(fs::exists(destination() / "2024/03/07/20240307T120000Z_C/manifest.json"));
}

TEST_F(ArchiveMigrationTest, OldLibrariesThatCannotBeCopiedAreRefusedAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& legacy, const fs::path& scratch)> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"symbolic link inside",
         [](const fs::path& l, const fs::path& s) {
             writeFile(s / "outside.mov", "x");
             fs::create_directories(l / "2024");
             fs::create_symlink(s / "outside.mov", l / "2024/link.mov");
         },
         "A recording library contains a symbolic link or unsupported file type. Nothing was moved; check the "
         "library before trying again."},
        {"named pipe inside",
         [](const fs::path& l, const fs::path&) {
             fs::create_directories(l / "2024");
             ::mkfifo((l / "2024/pipe").c_str(), 0600);
         },
         "A recording library contains a symbolic link or unsupported file type. Nothing was moved; check the "
         "library before trying again."},
        {"marker at the top",
         [](const fs::path& l, const fs::path&) { writeFile(l / ".mirvak-library.json", "{}"); },
         "The previous library already contains library preparation metadata. Its location needs to be "
         "checked before copying."},
        {"old root is a symbolic link to a folder",
         [](const fs::path& l, const fs::path& s) {
             // The complete library moves away and a link takes its place. Everything behind the
             // link is valid, so only the kind of the root itself can cause the refusal.
             fs::rename(l, s / "real");
             fs::create_directory_symlink(s / "real", l);
         },
         "The previous recording library must be a folder, not a symbolic link or another file type."},
        {"old root is a file",
         [](const fs::path& l, const fs::path&) {
             fs::remove_all(l);
             writeFile(l, "x");
         },
         "The previous recording library must be a folder, not a symbolic link or another file type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder scratch;
        fs::path legacy = scratch.path() / "support" / "Archive";
        fs::path destination = scratch.path() / "Videos" / "Mirvak";
        // Each row starts from a valid library, so the refusal comes from what the row adds or
        // replaces.
        writeFile(legacy / "2023/12/01/20231201T000000Z_Z/manifest.json", "{}");
        c.make(legacy, scratch.path());
        EXPECT_EQ(migrationMessage([&] { ArchiveMigration(legacy, destination).prepare(); }), c.message);
        EXPECT_FALSE(fs::exists(destination));
        // Listing the parent throws if it is missing, so this line also requires that the run
        // created it before it refused.
        EXPECT_TRUE(stagingLeftovers(destination.parent_path()).empty());
    }
}

TEST_F(ArchiveMigrationTest, AnOldRootThatIsALinkIsRefusedEvenWhenTheLibraryIsPrepared) {
    // Prepares the destination while there is no old library. The link is added afterwards, so a
    // valid marker alone must not be enough to skip the check of the old root.
    ArchiveMigration(legacy(), destination()).prepare();
    fs::create_directories(folder.path() / "real");
    fs::create_directories(legacy().parent_path());
    fs::create_directory_symlink(folder.path() / "real", legacy());

    EXPECT_EQ(migrationMessage([&] { ArchiveMigration(legacy(), destination()).prepare(); }),
              "The previous recording library must be a folder, not a symbolic link or another file type.");
}

TEST_F(ArchiveMigrationTest, MarkersThatDoNotFitAreRefused) {
    ArchiveMigration migration(legacy(), destination());
    migration.prepare();
    fs::path markerPath = destination() / ".mirvak-library.json";
    std::string valid = nlohmann::json{{"version", 1}, {"destination", destination().string()}}.dump();
    // Blanks after a JSON value are legal, so the padded text stays valid and only its size
    // decides: 16,384 bytes pass and 16,385 do not. The size asked for must not be smaller than
    // the unpadded text.
    auto padded = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };
    const std::string notPrepared = "The folder at " + destination().string() + notPreparedSuffix;

    struct Case {
        const char* name;
        std::string content;
        bool prepared;
    };
    const std::vector<Case> cases = {
        {"exactly 16384 bytes", padded(16'384), true},
        {"16385 bytes", padded(16'385), false},
        {"version 2", nlohmann::json{{"version", 2}, {"destination", destination().string()}}.dump(), false},
        {"another destination", nlohmann::json{{"version", 1}, {"destination", "/elsewhere"}}.dump(), false},
        {"no version", nlohmann::json{{"destination", destination().string()}}.dump(), false},
        {"not JSON", "version 1", false},
        {"unknown keys are ignored",
         nlohmann::json{{"version", 1}, {"destination", destination().string()}, {"extra", true}}.dump(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the marker in the same prepared folder, so no row depends on the one before
        // it.
        writeFile(markerPath, c.content);
        if (c.prepared) {
            EXPECT_EQ(migration.prepare(), destination());
        } else {
            EXPECT_EQ(migrationMessage([&] { migration.prepare(); }), notPrepared);
        }
    }

    fs::remove(markerPath);
    // A folder under the marker's name exists but cannot be read as a file, and has to give the
    // same refusal as bad content.
    fs::create_directory(markerPath);
    EXPECT_EQ(migrationMessage([&] { migration.prepare(); }), notPrepared);
}

// The first run found no old library and so recorded none. When one turns up later, nothing shows
// that its recordings were ever copied, and adopting the destination would silently hide them.
TEST_F(ArchiveMigrationTest, APreparedLibraryWithoutTheOldRootInItsMarkerIsRefusedOnceAnOldLibraryAppears) {
    ArchiveMigration migration(legacy(), destination());
    migration.prepare();
    writeFile(legacy() / "2024/x/manifest.json", "{}");

    EXPECT_EQ(migrationMessage([&] { migration.prepare(); }),
              "The folder at " + destination().string() + notPreparedSuffix);
}

TEST_F(ArchiveMigrationTest, ADestinationThatAppearsBeforeThePublishIsLeftAlone) {
    makeLegacyLibrary();
    ArchiveMigration migration(legacy(), destination(), [&](const fs::path&, const fs::path&, const fs::path&) {
        // Creates the destination after the run has already found it missing, so the publishing
        // step itself must refuse to replace a folder that exists.
        writeFile(destination() / "theirs.txt", "someone else's");
    });

    EXPECT_EQ(migrationMessage([&] { migration.prepare(); }),
              "The folder at " + destination().string() + notPreparedSuffix);
    EXPECT_EQ(readFile(destination() / "theirs.txt"), "someone else's");
    EXPECT_FALSE(fs::exists(destination() / ".mirvak-library.json"));
    EXPECT_TRUE(stagingLeftovers(parent()).empty());
}

TEST_F(ArchiveMigrationTest, AFailingHookAbortsTheRun) {
    makeLegacyLibrary();
    ArchiveMigration migration(legacy(), destination(), [](const fs::path&, const fs::path&, const fs::path&) {
        // An error of the hook has to reach the caller with its own text, after the staging folder
        // has been removed.
        throw Error("Another Mirvak copy is running.");
    });

    try {
        migration.prepare();
        FAIL() << "expected the hook's error";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), "Another Mirvak copy is running.");
    }
    EXPECT_FALSE(fs::exists(destination()));
    EXPECT_TRUE(stagingLeftovers(parent()).empty());
}

TEST_F(ArchiveMigrationTest, CancellationStopsTheRunAndRemovesTheStagingFolder) {
    makeLegacyLibrary();
    std::stop_source stop;
    ArchiveMigration migration(legacy(), destination(), [&](const fs::path&, const fs::path&, const fs::path&) {
        // The stop arrives when copying and verification are over, so it must still be noticed
        // between the hook and the publishing.
        stop.request_stop();
    });

    EXPECT_THROW(migration.prepare(stop.get_token()), CancellationError);
    EXPECT_FALSE(fs::exists(destination()));
    EXPECT_TRUE(stagingLeftovers(parent()).empty());

    std::stop_source already;
    already.request_stop();
    // With a token that is stopped beforehand, the run must end the same way although this
    // migration has no hook.
    EXPECT_THROW(ArchiveMigration(legacy(), destination()).prepare(already.get_token()), CancellationError);
}

TEST_F(ArchiveMigrationTest, WaitingForTheLockEndsOnCancellation) {
    fs::create_directories(parent());
    // A flock lock belongs to the open file, not to the process, so this descriptor also shuts out
    // the migration that opens the same path in a thread of this test.
    int holder = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    std::stop_source stop;
    bool cancelled = false;
    std::thread waiter([&] {
        try {
            ArchiveMigration(legacy(), destination()).prepare(stop.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Gives the waiter time to reach the lock. A slow thread cannot make the next check fail,
    // since the destination would be missing in that case too.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(destination())) << "nothing happens while another run holds the lock";
    // The lock is still held at this point, so the waiter can end only through cancellation.
    // Joining it before reading the flag makes the plain bool enough.
    stop.request_stop();
    waiter.join();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(fs::exists(destination()));

    ::close(holder);
    // Closing the descriptor released the lock, so a new run can go through.
    EXPECT_EQ(ArchiveMigration(legacy(), destination()).prepare(), destination());
}

TEST_F(ArchiveMigrationTest, ALockPathThatIsNotARegularFileIsRefused) {
    fs::create_directories(parent());
    // Puts a pipe where the lock file belongs, which must lead to a message and not to a run that
    // waits or goes on without a lock.
    ASSERT_EQ(::mkfifo(lockFile().c_str(), 0600), 0);

    EXPECT_EQ(migrationMessage([&] { ArchiveMigration(legacy(), destination()).prepare(); }),
              "The recording library migration lock is not a regular file.");
    EXPECT_FALSE(fs::exists(destination()));
}

// Two copies of the application start at once: one migrates while the
// other waits for the lock, then finds the library prepared.
TEST_F(ArchiveMigrationTest, TwoProcessesStartedAtOnceEndWithOnePreparedLibrary) {
    makeLegacyLibrary();
    auto before = treeOf(legacy());
    fs::path hookLog = folder.path() / "hook.log";
    fs::path startFile = folder.path() / "start";
    // The test starts a separate program from the build folder, so that program has to be built
    // before this test can pass.
    const std::string helper = std::string(MIRVAK_BINARY_DIR) + "/tests/migrate-library";

    std::vector<std::unique_ptr<ChildProcess>> racers;
    for (int i = 0; i < 2; ++i) {
        ChildProcess::Options options;
        options.executable = helper;
        options.arguments = {legacy().string(), destination().string(), hookLog.string(), startFile.string()};
        racers.push_back(std::make_unique<ChildProcess>(options));
    }
    // Written only after both processes were started, so it can serve them as a common signal to
    // begin.
    writeFile(startFile, "");

    for (auto& racer : racers) {
        // The output is read to its end before waiting, so that a child cannot get stuck on output
        // that nobody takes. The loser of the race must print the same line and succeed as well.
        std::string output = racer->readAll();
        EXPECT_TRUE(racer->wait().succeeded()) << output;
        EXPECT_EQ(output, "prepared " + destination().string() + "\n");
    }

    std::string hookLines = readFile(hookLog);
    // Two lines in the log would mean that both processes got as far as the copy.
    EXPECT_EQ(std::count(hookLines.begin(), hookLines.end(), '\n'), 1) << "only one run copied: " << hookLines;
    auto after = treeOf(destination());
    after.erase(".mirvak-library.json");
    EXPECT_EQ(after, before);
    EXPECT_EQ(treeOf(legacy()), before);
    EXPECT_TRUE(stagingLeftovers(parent()).empty());
}

} // namespace
} // namespace mirvak
