// Revision folders written once, whole or not at all.
#include "MirvakCore/archive/library/RevisionFolderPublisher.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FileDescriptor.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <fcntl.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const RevisionFolderPublisher::Texts texts{"Note revision already exists", "Check the note revision",
                                           "Create the note staging folder", "Publish the note revision"};

// Every path below the folder with the bytes of each file (links by
// target), to prove what a call left behind.
std::map<std::string, std::string> tree(const fs::path& folder) {
    // A sorted map, so two snapshots compare equal whatever order the file system lists the
    // entries in.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Links are tested first because is_regular_file follows them: a link to a file would show
        // that file's bytes, and a dangling one would pass for a folder.
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else {
            entries[name] = entry.is_regular_file() ? test::readFile(entry.path()) : std::string("<folder>");
        }
    }
    return entries;
}

// The order of the members matters: folder is built from temporary, and revisions, declared last,
// is destroyed before the temporary folder.
class RevisionFolderPublisherTest : public ::testing::Test {
protected:
    test::TemporaryFolder temporary;
    fs::path folder = temporary.path() / "notes";
    FileDescriptor revisions;

    void SetUp() override {
        fs::create_directories(folder);
        // The descriptor and the path name the same directory, and the publisher is given both.
        // The folder must exist before it can be opened.
        revisions = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(revisions);
    }

    // Built anew for each call around a descriptor the fixture keeps, since one test publishes
    // several times through it.
    RevisionFolderPublisher publisher() const { return RevisionFolderPublisher(revisions.get(), folder, texts); }

    // Static, so it can be passed as the write callback without a fixture object.
    static void writeNote(const fs::path& staging) {
        RevisionFolderPublisher::writeNewFile(staging / "note.md", "# Note\n", "Write the note");
    }

    // The failure's text, or "published".
    std::string outcome(const std::string& id, const RevisionFolderPublisher::Write& write,
                        const RevisionFolderPublisher::PublishStep& step = {}) const {
        // Turning failures into text lets one comparison check both that a call failed and why.
        // With no step given, the publisher uses its own way of publishing.
        try {
            publisher().publish(id, write, step);
        } catch (const std::exception& error) {
            return describe(error);
        }
        return "published";
    }
};

TEST_F(RevisionFolderPublisherTest, PublishesTheWrittenFolderUnderItsIDAndLeavesNoStaging) {
    EXPECT_EQ(outcome("note-1", writeNote), "published");
    // Comparing the whole tree also proves that no staging folder stayed behind.
    EXPECT_EQ(tree(folder), (std::map<std::string, std::string>{{"note-1", "<folder>"}, {"note-1/note.md", "# Note\n"}}));
}

TEST_F(RevisionFolderPublisherTest, AnythingAtTheRevisionsPlaceRefusesItAndChangesNothing) {
    // name, what stands at notes/note-1 before the call
    const struct {
        // A check that followed links would see nothing at the dangling link, so that case proves
        // the link itself counts as taken.
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a published revision", [&] { test::writeFile(folder / "note-1/note.md", "older"); }},
        {"an empty folder", [&] { fs::create_directory(folder / "note-1"); }},
        {"a file", [&] { test::writeFile(folder / "note-1", "not a folder"); }},
        {"a dangling link", [&] { fs::create_symlink(temporary.path() / "elsewhere", folder / "note-1"); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Clears what the previous case planted. For a link this removes the link and not its
        // target.
        fs::remove_all(folder / "note-1");
        item.plant();
        const auto before = tree(folder);
        // Stays false only if the refusal comes before the write callback runs, so no work is done
        // for a revision that cannot be published.
        bool wrote = false;
        EXPECT_EQ(outcome("note-1", [&](const fs::path&) { wrote = true; }), texts.alreadyExists);
        EXPECT_FALSE(wrote);
        EXPECT_EQ(tree(folder), before);
    }
}

TEST_F(RevisionFolderPublisherTest, AFailedWriteOrPublicationLeavesNeitherRevisionNorStaging) {
    EXPECT_EQ(outcome("note-1",
                      [](const fs::path& staging) {
                          // Writes the note first, so the staging folder already has contents when
                          // the failure comes and cleaning up must remove more than an empty
                          // folder.
                          writeNote(staging);
                          throw std::runtime_error("disk on fire");
                      }),
              "disk on fire");
    EXPECT_TRUE(tree(folder).empty());

    // The publication step sees the complete revision in its hidden folder.
    EXPECT_EQ(outcome("note-1", writeNote,
                      [&](const fs::path& staging, const fs::path& revision) {
                          EXPECT_TRUE(staging.filename().string().starts_with(".staging-"));
                          // Staging lies beside the revision's final place, under the same parent.
                          EXPECT_EQ(staging.parent_path(), folder);
                          EXPECT_EQ(test::readFile(staging / "note.md"), "# Note\n");
                          EXPECT_EQ(revision, folder / "note-1");
                          // Fails in place of the real publication. The error must reach the
                          // caller unchanged, and the finished staging folder must still be
                          // removed.
                          throw PosixError(EIO, revision.string(), texts.publish);
                      }),
              PosixError(EIO, (folder / "note-1").string(), texts.publish).description());
    EXPECT_TRUE(tree(folder).empty());
}

TEST_F(RevisionFolderPublisherTest, ANewFileIsNeverWrittenOverAnythingOrThroughALink) {
    test::writeFile(folder / "taken.md", "kept");
    // The target does not exist, so opening the link for creation without demanding a new file
    // would create outside.md through it.
    fs::create_symlink(temporary.path() / "outside.md", folder / "link.md");
    for (const char* name : {"taken.md", "link.md"}) {
        SCOPED_TRACE(name);
        try {
            RevisionFolderPublisher::writeNewFile(folder / name, "new", "Write the note");
            // ADD_FAILURE records the problem and goes on, so the second name is still tried; FAIL
            // would leave the test.
            ADD_FAILURE() << "written";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.code(), EEXIST);
        }
    }
    EXPECT_EQ(test::readFile(folder / "taken.md"), "kept");
    EXPECT_FALSE(fs::exists(temporary.path() / "outside.md"));
}

} // namespace
} // namespace mirvak
