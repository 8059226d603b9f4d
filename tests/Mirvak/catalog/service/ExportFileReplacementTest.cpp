/*
 * Exercises replaceExportFile and exportFileIdentity against real files in a temporary folder. An
 * export runs the caller's validation, has its text or writer callback fill a temporary file
 * beside the destination, validates again, then puts the result in place. The tests step into that
 * sequence through the callbacks: a validation that throws, a writer that fails or requests a
 * stop, or a writer that alters the destination behind the export's back. Afterwards they compare
 * the destination's content, its mode and the folder listing, so a stray temporary file shows up
 * as an extra name.
 */
#include "Mirvak/catalog/ExportFileReplacement.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stop_token>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace mirvak {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// Compared in full with the error's description, so a change of wording in the export code has to
// be repeated here.
const std::string changedMessage =
    "The export destination changed while saving. Choose the file again to confirm replacement.";

// Lists the direct children only, without descending. Names starting with a dot are included,
// which is what lets a forgotten temporary file fail the comparison, and the set makes the
// unspecified directory order irrelevant.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class ExportFileReplacementTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    fs::path destination() const { return folder.path() / "notes.md"; }
};

// Uses lstat, so for a symbolic link this is the mode of the link itself. The mask drops the file
// type bits: a regular file's 0100644 comes back as 0644.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
public:
    // umask can only be read by setting it, so the one call both installs the new mask and yields
    // the old one. The mask belongs to the whole process, hence the restore in the destructor even
    // when an assertion leaves the test early.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// The expected modes are what 0666 leaves after the umask: 0666 without 022 is 0644, without 077
// is 0600, and without 002 is 0664.
TEST_F(ExportFileReplacementTest, CreatesAnAbsentDestinationWithTheUsersMode) {
    // umask → mode of the new export
    const struct {
        mode_t umask;
        mode_t mode;
    } rows[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.umask);
        const ScopedUmask mask(row.umask);
        // Rows after the first would otherwise find the previous export and test replacement
        // instead of creation. On the first pass there is nothing to remove, which fs::remove
        // reports by returning false, not by throwing.
        fs::remove(destination());
        int validations = 0;
        replaceExportFile(destination(), [&] { ++validations; }, std::string_view("# Notes\n"));
        EXPECT_EQ(readFile(destination()), "# Notes\n");
        // One validation runs before the temporary file is written and one after it, so a
        // successful export counts exactly two.
        EXPECT_EQ(validations, 2);
        EXPECT_EQ(modeOf(destination()), row.mode);
        EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"notes.md"}));
    }
}

TEST_F(ExportFileReplacementTest, ReplacesAnUnchangedExistingFileWholeKeepingItsMode) {
    // With this mask a newly created file could not get 0664, only 0644. The 0664 row therefore
    // passes only if the old file's mode is applied explicitly.
    const ScopedUmask mask(022);
    for (const mode_t mode : {0600, 0640, 0664}) {
        SCOPED_TRACE(mode);
        // Longer than the replacement on purpose: writing "new" over the start of the old bytes
        // would leave a tail behind and fail the content check.
        writeFile(destination(), "an older and much longer export text");
        ASSERT_EQ(::chmod(destination().c_str(), mode), 0);
        replaceExportFile(destination(), {}, std::string_view("new"));
        EXPECT_EQ(readFile(destination()), "new");
        EXPECT_EQ(modeOf(destination()), mode);
        EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"notes.md"}));
    }
}

// The writer gets a path to a file that already exists and is empty, and fills it in place. The
// name is captured so that its form can be checked after the export has finished.
TEST_F(ExportFileReplacementTest, WriteFormFillsTheEmptyTemporaryFile) {
    fs::path seen;
    replaceExportFile(destination(), {}, [&](const fs::path& temporary) {
        seen = temporary;
        EXPECT_TRUE(fs::is_regular_file(temporary));
        EXPECT_EQ(fs::file_size(temporary), 0u);
        writeFile(temporary, "clip bytes");
    });
    EXPECT_EQ(seen.parent_path(), folder.path());
    const std::string name = seen.filename().string();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(".mirvak-export-", 0), 0u);
    // The prefix has 15 characters, the variable part 36 and the ending ".tmp" 4, giving 55 in
    // total.
    EXPECT_EQ(name.size(), std::string(".mirvak-export-").size() + 36 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(readFile(destination()), "clip bytes");
}

// Another program touches the chosen file while the export is written: the
// export fails, leaves what is now there alone and leaves no temporary file.
struct Interference {
    // Also becomes the suffix of the generated test name, so it must be unique in the list and
    // hold only letters, digits and underscores.
    const char* name;
    bool existsBefore;
    std::function<void(const fs::path& destination)> act;
    std::optional<std::string> expectedAfter; // absent: nothing at the destination
    // GoogleTest finds this overload by argument-dependent lookup and prints the case name in
    // place of the struct's raw bytes.
    friend void PrintTo(const Interference& value, std::ostream* out) { *out << value.name; }
};

class DestinationChangeTest : public ExportFileReplacementTest,
                              public ::testing::WithParamInterface<Interference> {};

TEST_P(DestinationChangeTest, RefusesAndLeavesTheDestinationAlone) {
    const Interference& interference = GetParam();
    if (interference.existsBefore) {
        writeFile(destination(), "original");
    }
    try {
        replaceExportFile(destination(), {}, [&](const fs::path& temporary) {
            writeFile(temporary, "export");
            // Runs inside the writer, after the export has begun and before the result is put in
            // place, so the change falls between the first look at the destination and the final
            // check.
            interference.act(destination());
        });
        FAIL() << "the export succeeded";
    } catch (const CatalogError& error) {
        EXPECT_TRUE(error.isInvalid());
        EXPECT_EQ(error.description(), changedMessage);
    }
    if (interference.expectedAfter) {
        EXPECT_EQ(readFile(destination()), *interference.expectedAfter);
        EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"notes.md"}));
    } else {
        // symlink_status does not follow links, so even a dangling link left at the destination
        // would count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(destination())));
    }
    // Completes the deleted case, where the folder must be entirely empty. When content is
    // expected, the listing was already compared above and this holds at once.
    EXPECT_TRUE(interference.expectedAfter || entries(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Interferences, DestinationChangeTest,
    ::testing::Values(
        Interference{"Rewritten", true,
                     [](const fs::path& destination) { writeFile(destination, "rewritten by another program"); },
                     "rewritten by another program"},
        Interference{"Deleted", true, [](const fs::path& destination) { fs::remove(destination); }, std::nullopt},
        Interference{"SwappedByRename", true,
                     [](const fs::path& destination) {
                         // The replacement is prepared under another name and renamed over the
                         // destination, which gives the path a different inode. A comparison of
                         // size or content alone would miss this change.
                         const fs::path other = destination.parent_path() / "swap";
                         writeFile(other, "original"); // same size and content, another file
                         fs::rename(other, destination);
                     },
                     "original"},
        Interference{"Appeared", false,
                     [](const fs::path& destination) { writeFile(destination, "appeared"); }, "appeared"}),
    [](const ::testing::TestParamInfo<Interference>& info) { return std::string(info.param.name); });

TEST_F(ExportFileReplacementTest, SecondValidationSeesTheLatestStateAndCanRefuse) {
    writeFile(destination(), "original");
    int calls = 0;
    EXPECT_THROW(replaceExportFile(destination(),
                                   [&] {
                                       // Passes on the first call and throws on the second, as if
                                       // a recording had started while the export was being
                                       // written. By then the temporary file exists, so the
                                       // refusal must also clean it up.
                                       if (++calls == 2) {
                                           throw CatalogError::invalid("Finish recording before exporting this meeting.");
                                       }
                                   },
                                   std::string_view("export")),
                 CatalogError);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(readFile(destination()), "original");
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"notes.md"}));
}

// A refusal before any work must keep the writer from being called at all, which the flag shows,
// and must leave the folder empty.
TEST_F(ExportFileReplacementTest, FirstValidationFailureCreatesNothing) {
    bool wrote = false;
    EXPECT_THROW(replaceExportFile(
                     destination(), [] { throw CatalogError::invalid("refused"); },
                     [&](const fs::path&) { wrote = true; }),
                 CatalogError);
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(entries(folder.path()).empty());
}

TEST_F(ExportFileReplacementTest, AWriteFailureLeavesTheDestinationAndNoTemporary) {
    writeFile(destination(), "original");
    // The writer's own exception must come through with its type intact, after the temporary file
    // has been removed.
    EXPECT_THROW(replaceExportFile(destination(), {},
                                   [](const fs::path&) { throw PosixError(ENOSPC, "clip", "Write the clip"); }),
                 PosixError);
    EXPECT_EQ(readFile(destination()), "original");
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"notes.md"}));
}

TEST_F(ExportFileReplacementTest, CancellationWhileWritingLeavesNothingBehind) {
    std::stop_source source;
    EXPECT_THROW(replaceExportFile(
                     destination(), {},
                     [&](const fs::path& temporary) {
                         writeFile(temporary, "partial");
                         // The writer asks for the stop and then returns normally, so the
                         // CancellationError has to come from replaceExportFile looking at the
                         // token after the write.
                         source.request_stop();
                     },
                     source.get_token()),
                 CancellationError);
    EXPECT_TRUE(entries(folder.path()).empty());
}

TEST_F(ExportFileReplacementTest, AMissingFolderFailsWithTheSystemError) {
    try {
        replaceExportFile(folder.path() / "missing" / "notes.md", {}, std::string_view("x"));
        FAIL() << "the export succeeded";
    } catch (const PosixError& error) {
        // The folder is not created on demand; the ENOENT of the failed system call reaches the
        // caller as the error code.
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_TRUE(entries(folder.path()).empty());
}

// The user chose one file and never sees the temporary one beside it: a
// failure on the way names the file chosen.
TEST_F(ExportFileReplacementTest, AFailureNamesTheChosenFileNotTheTemporaryOne) {
    // Columns: the case, the file chosen, the writer (none: the text form).
    const struct {
        const char* name;
        fs::path chosen;
        // An empty std::function selects the text form in the loop below.
        ExportWriter write;
    } cases[] = {
        {"the folder is gone", folder.path() / "missing" / "notes.md", {}},
        {"the writer fails on the temporary file", destination(),
         [](const fs::path& temporary) { throw PosixError(ENOSPC, temporary.string(), "Write the export"); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            if (row.write) {
                replaceExportFile(row.chosen, {}, row.write);
            } else {
                replaceExportFile(row.chosen, {}, std::string_view("x"));
            }
            // Records a failure without returning, so the remaining rows still run; FAIL would end
            // the test here.
            ADD_FAILURE() << "the export succeeded";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.path(), row.chosen.string());
            EXPECT_NE(error.description().find(row.chosen.string()), std::string::npos) << error.description();
            // In the second row the writer puts the temporary path into its error, so this holds
            // only if the path is replaced by the chosen one on the way out.
            EXPECT_EQ(error.description().find(".mirvak-export-"), std::string::npos) << error.description();
        }
    }
}

TEST_F(ExportFileReplacementTest, ASymbolicLinkIsReplacedItselfNeverFollowed) {
    const fs::path target = folder.path() / "target.md";
    writeFile(target, "target");
    fs::create_symlink(target, destination());
    replaceExportFile(destination(), {}, [&](const fs::path& temporary) {
        writeFile(temporary, "export");
        // Changes the target's size and content while the link's own identity stays the same. An
        // identity taken through the link would see a change and refuse the export.
        writeFile(target, "target changed meanwhile"); // not a change of the link
    });
    EXPECT_FALSE(fs::is_symlink(destination()));
    EXPECT_EQ(readFile(destination()), "export");
    EXPECT_EQ(readFile(target), "target changed meanwhile");
}

TEST_F(ExportFileReplacementTest, ALeftoverTemporaryFileIsNeitherUsedNorRemoved) {
    // Has the shape of a real temporary name, prefix, 36 characters and ".tmp", so code that
    // cleaned up or reused files by pattern would touch it.
    const fs::path leftover = folder.path() / ".mirvak-export-00000000-0000-4000-8000-000000000000.tmp";
    writeFile(leftover, "from a crash");
    replaceExportFile(destination(), {}, std::string_view("export"));
    EXPECT_EQ(readFile(leftover), "from a crash");
    EXPECT_EQ(readFile(destination()), "export");
}

TEST_F(ExportFileReplacementTest, IdentityDescribesTheLinkAndNothingForAMissingPath) {
    EXPECT_FALSE(exportFileIdentity(destination()).has_value());
    writeFile(destination(), "abc");
    const auto first = exportFileIdentity(destination());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 3);
    EXPECT_TRUE(S_ISREG(first->mode));
    EXPECT_EQ(exportFileIdentity(destination()), first);
    fs::create_symlink(destination(), folder.path() / "link");
    const auto link = exportFileIdentity(folder.path() / "link");
    ASSERT_TRUE(link.has_value());
    EXPECT_TRUE(S_ISLNK(link->mode));
    // The link has an inode of its own, which shows that the identity was taken without following
    // it to notes.md.
    EXPECT_NE(link->inode, first->inode);
    try {
        // A path below a regular file fails with ENOTDIR, unlike a plainly missing path, which
        // gives an empty result. Only absence may be read as nothing there; other failures must be
        // thrown.
        exportFileIdentity(destination() / "below-a-file");
        FAIL() << "no error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

} // namespace
} // namespace mirvak
