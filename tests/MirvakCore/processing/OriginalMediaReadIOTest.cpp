/*
 * Exercises the low-level reading of a meeting's folder: checking that it lies in the library,
 * opening it without following links below the root, reading the manifest through the open handle,
 * and confirming afterwards that the path still leads to the same folder. The fixture creates a
 * real archive with one finished meeting in a temporary folder, and the tests then move, replace
 * or link parts of it. Refusals are compared by their exact message, so a case that fails for the
 * wrong reason is noticed.
 */
#include "MirvakCore/processing/OriginalMediaReadIO.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Json.h"
#include "tests/MirvakCore/processing/ProcessingTestMeetings.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using namespace test;
using ReadIO = OriginalMediaReadIO;

// Turns the outcome of a call into text, so that one comparison covers both whether it failed and
// why. System errors appear as their errno number, refusals as their message. Other exceptions,
// such as CancellationError or json::DecodingError, pass through and need EXPECT_THROW.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ReadIO::Failure& failure) {
        return failure.description();
    } catch (const PosixError& error) {
        return "errno " + std::to_string(error.code());
    }
    return "(no error)";
}

class OriginalMediaReadIOTest : public testing::Test {
protected:
    OriginalMediaReadIOTest() { meetingFolder = archive.create(meeting); }

    // Each call opens the file anew, so reading starts at offset 0 whatever an earlier handle has
    // consumed. The descriptor moves into the handle, which owns it from then on.
    std::shared_ptr<ReadIO::Handle> openFile(const fs::path& path) {
        FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(descriptor);
        return std::make_shared<ReadIO::Handle>(std::move(descriptor));
    }

    // Members are initialised in this order: root needs folder, and archive needs root. The
    // meeting folder is filled in last, by the constructor body, because archive.create() returns
    // it.
    TemporaryFolder folder;
    fs::path root = folder.path() / "Library";
    Archive archive{root};
    Meeting meeting = finishedMeeting();
    fs::path meetingFolder;
};

TEST_F(OriginalMediaReadIOTest, RelativeComponents) {
    const fs::path relative = fs::relative(meetingFolder, root);
    std::vector<std::string> expected;
    for (const auto& part : relative) {
        expected.push_back(part.string());
    }
    EXPECT_EQ(ReadIO::relativeComponents(meetingFolder, root), expected);
    // Dot and dot-dot parts are resolved before the comparison, in the meeting path as well as in
    // the root.
    EXPECT_EQ(ReadIO::relativeComponents(meetingFolder / "x" / "..", root / "."), expected);

    // A folder named .trash at any depth is refused, other spellings are not.
    fs::create_directories(root / "a/.trash/b");
    fs::create_directories(root / "a/.Trash/b");
    fs::create_directories(root / "a/trash/b");
    struct Row {
        const char* name;
        fs::path directory;
        fs::path root;
        const char* message; // none: accepted
    };
    // Two messages separate two kinds of refusal: a path of unusable form (relative, or with a NUL
    // inside) and a well-formed path that is not an available place below the root. In the nul row
    // the explicit length 4 keeps the NUL and the b in the string; without it the literal would
    // end after "/a" and name an existing folder.
    const Row rows[] = {
        {"theRootItself", root, root, "The meeting is no longer in the available archive."},
        {"outside", folder.path(), root, "The meeting is no longer in the available archive."},
        {"dotDotOut", root / "a" / ".." / "..", root, "The meeting is no longer in the available archive."},
        {"deepTrash", root / "a/.trash/b", root, "The meeting is no longer in the available archive."},
        {"trash", root / ".trash", root, "The meeting is no longer in the available archive."},
        {"capitalTrash", root / "a/.Trash/b", root, nullptr},
        {"plainTrash", root / "a/trash/b", root, nullptr},
        {"relative", "Library/a", root, "The meeting must be in the local archive."},
        {"relativeRoot", root / "a", "Library", "The meeting must be in the local archive."},
        {"nul", fs::path(root.string() + std::string("/a\0b", 4)), root,
         "The meeting must be in the local archive."},
        {"missing", root / "missing", root, "The meeting is no longer in the available archive."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.message) {
            EXPECT_EQ(failureOf([&] { ReadIO::relativeComponents(row.directory, row.root); }), row.message);
        } else {
            EXPECT_NO_THROW(ReadIO::relativeComponents(row.directory, row.root));
        }
    }
}

TEST_F(OriginalMediaReadIOTest, OpeningFollowsLinksOnlyInTheRootsOwnPath) {
    // A root that is itself a link to the library works.
    fs::create_symlink(root, folder.path() / "linked-root");
    // The same relative path is appended to the link, so only the root part of the path differs
    // from meetingFolder.
    const fs::path viaLinkedRoot = folder.path() / "linked-root" / fs::relative(meetingFolder, root);
    const auto handle = ReadIO::openMeetingDirectory(viaLinkedRoot, folder.path() / "linked-root");
    struct stat status {};
    ASSERT_EQ(::stat(meetingFolder.c_str(), &status), 0);
    // Equal inode numbers show that the handle refers to the real meeting folder, reached through
    // the link.
    EXPECT_EQ(ReadIO::identity(*handle).inode, status.st_ino);
    EXPECT_EQ(ReadIO::readManifest(*handle).id(), meeting.id());

    // A link inside the library, in place of a folder on the way, passes the
    // path checks (it resolves below the root) but is refused by the walk.
    const fs::path day = meetingFolder.parent_path();
    // The day folder moves elsewhere within the library and a link takes its old name, so
    // meetingFolder still resolves to the same files. Only a walk that looks at each part by
    // itself can notice the difference.
    fs::rename(day, root / "real-day");
    fs::create_symlink(root / "real-day", day);
    EXPECT_EQ(failureOf([&] { ReadIO::openMeetingDirectory(meetingFolder, root); }),
              "The meeting directory could not be read safely.");
}

TEST_F(OriginalMediaReadIOTest, ReadContentsWantsExactlyTheExpectedSize) {
    const fs::path file = folder.path() / "data";
    std::ofstream(file) << "0123456789";
    // The file holds 10 bytes. Expecting 9 leaves a byte over, which counts as growth; expecting
    // 11 meets the end of the file too early, which counts as a change; a negative size is refused
    // as such.
    EXPECT_EQ(ReadIO::readContents(*openFile(file), 10), "0123456789");
    EXPECT_EQ(failureOf([&] { ReadIO::readContents(*openFile(file), 9); }),
              "The meeting manifest grew while being read. Run verification again.");
    EXPECT_EQ(failureOf([&] { ReadIO::readContents(*openFile(file), 11); }),
              "The meeting manifest changed while being read. Run verification again.");
    EXPECT_EQ(failureOf([&] { ReadIO::readContents(*openFile(file), -1); }),
              "The meeting manifest has an invalid size.");
    std::ofstream(folder.path() / "empty");
    EXPECT_EQ(ReadIO::readContents(*openFile(folder.path() / "empty"), 0), "");
    // Larger than the buffer.
    const std::string big(ReadIO::bufferBytes * 2 + 3, 'x');
    std::ofstream(file, std::ios::trunc) << big;
    EXPECT_EQ(ReadIO::readContents(*openFile(file), static_cast<std::int64_t>(big.size())), big);
    std::stop_source stop;
    stop.request_stop();
    // The expected size of 1 is wrong for this file too, so the exception also shows that the stop
    // request is noticed before a size verdict is given.
    EXPECT_THROW(ReadIO::readContents(*openFile(file), 1, stop.get_token()), CancellationError);
}

TEST_F(OriginalMediaReadIOTest, ManifestRefusals) {
    // The handle is opened once and stays valid while manifest.json is replaced below. Each
    // readManifest() call looks the name up again in that open folder.
    const auto handle = ReadIO::openMeetingDirectory(meetingFolder, root);
    const fs::path manifest = meetingFolder / "manifest.json";
    const std::string original = [&] {
        std::ifstream input(manifest);
        return std::string(std::istreambuf_iterator<char>(input), {});
    }();

    fs::rename(manifest, folder.path() / "real.json");
    fs::create_symlink(folder.path() / "real.json", manifest);
    // The link leads to the genuine manifest, so its content cannot be the reason for the refusal.
    // ELOOP is what open() reports for a link in the last place under O_NOFOLLOW.
    EXPECT_EQ(failureOf([&] { ReadIO::readManifest(*handle); }), "errno " + std::to_string(ELOOP));
    fs::remove(manifest);

    fs::create_directory(manifest);
    EXPECT_EQ(failureOf([&] { ReadIO::readManifest(*handle); }), "The meeting manifest is not a regular file.");
    fs::remove(manifest);

    std::ofstream(manifest).flush();
    // An empty regular file passes the type and size checks and fails only when parsed, hence
    // another exception type than in the cases above.
    EXPECT_THROW(ReadIO::readManifest(*handle), json::DecodingError);

    std::ofstream(manifest, std::ios::trunc) << original;
    EXPECT_EQ(ReadIO::readManifest(*handle).id(), meeting.id());
}

TEST_F(OriginalMediaReadIOTest, ConfirmNoticesAReplacedFolderButNotNewFiles) {
    const auto handle = ReadIO::openMeetingDirectory(meetingFolder, root);
    // A new entry alters the folder's modification time but not which folder it is, so the
    // confirmation cannot rest on times.
    std::ofstream(meetingFolder / "new-file") << "x";
    EXPECT_NO_THROW(ReadIO::confirmMeetingDirectory(*handle, meetingFolder, root));
    const fs::path copy = folder.path() / "copy";
    fs::copy(meetingFolder, copy, fs::copy_options::recursive);
    fs::rename(meetingFolder, folder.path() / "moved");
    // The copy has the same contents at the same path, but is another folder. The original is
    // moved away and not deleted, so its inode number cannot be given to the copy.
    fs::rename(copy, meetingFolder);
    EXPECT_EQ(failureOf([&] { ReadIO::confirmMeetingDirectory(*handle, meetingFolder, root); }),
              "The meeting moved or changed while checking. Run verification again.");
}

TEST_F(OriginalMediaReadIOTest, EntryIdentityDoesNotFollowLinks) {
    const auto handle = ReadIO::openMeetingDirectory(meetingFolder, root);
    std::ofstream(meetingFolder / "file") << "x";
    fs::create_symlink("file", meetingFolder / "link");
    const auto file = ReadIO::entryIdentity("file", *handle);
    const auto link = ReadIO::entryIdentity("link", *handle);
    ASSERT_TRUE(file && link);
    EXPECT_TRUE(file->isRegularFile());
    EXPECT_FALSE(link->isRegularFile());
    // Had the link been followed, both entries would show the same inode.
    EXPECT_NE(file->inode, link->inode);
    // An absent name gives an empty result, not an exception.
    EXPECT_FALSE(ReadIO::entryIdentity("absent", *handle));
}

} // namespace
} // namespace mirvak
