/*
 * Checks where a meeting notes export may be written. Each table case gets its own temporary
 * folder with a library, a catalog file and an exports folder, builds a destination in it and
 * passes that to MeetingNotesExport::validateDestination with the library root and the protected
 * files. The refusal helper turns the outcome into an optional message, so accepted and refused
 * destinations share one table. The last test calls the validator directly because it needs a
 * different root.
 */
#include "MirvakCore/artifacts/MeetingNotesExport.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string localFile = "Choose a local file for the export.";
const std::string insideArchive =
    "Choose an export location outside Mirvak\u2019s archive so saved recordings and notes stay unchanged.";
const std::string workingData = "Choose another export file. This location contains Mirvak\u2019s working data.";

// <temp>/Mirvak (the library), <temp>/catalog.sqlite beside it (its support
// folder is the parent), <temp>/Exports outside it.
class ExportDestinationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root() / "2025" / "01" / "02");
        fs::create_directories(folder.path() / "Exports");
        // The catalog has to exist because a later case makes a hard link to it. The -wal and -shm
        // files stay absent, so their paths must be refused by name.
        std::ofstream(catalog()) << "sqlite";
    }
    fs::path root() const { return folder.path() / "Mirvak"; }
    fs::path catalog() const { return folder.path() / "catalog.sqlite"; }
    // The suffixes go after the whole file name, giving catalog.sqlite-wal. Replacing the
    // extension would lose the .sqlite part.
    std::vector<fs::path> protectedFiles() const {
        return {catalog(), fs::path(catalog().string() + "-wal"), fs::path(catalog().string() + "-shm")};
    }

    // Gives nullopt when the destination is accepted, otherwise the message. An exception of
    // another type is not caught here and fails the test.
    std::optional<std::string> refusal(const fs::path& destination) const {
        try {
            MeetingNotesExport::validateDestination(destination, root(), protectedFiles());
            return std::nullopt;
        } catch (const CatalogError& error) {
            // EXPECT does not leave the function, so the message is still returned and compared
            // when this check fails.
            EXPECT_TRUE(error.isInvalid());
            return error.description();
        }
    }

    test::TemporaryFolder folder;
};

struct DestinationCase {
    const char* name;
    // Called in the test body, after SetUp, so it can add folders and links beside the library
    // before it returns the path.
    std::function<fs::path(const fs::path& base)> make; // base: the temporary folder
    std::optional<std::string> expected;
    // GoogleTest finds this by argument lookup and prints the case name for a parameter that has
    // no readable form of its own.
    friend void PrintTo(const DestinationCase& value, std::ostream* out) { *out << value.name; }
};

class DestinationCaseTest : public ExportDestinationTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(DestinationCaseTest, DecidesAsExpected) {
    const fs::path destination = GetParam().make(folder.path());
    EXPECT_EQ(refusal(destination), GetParam().expected) << destination;
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, DestinationCaseTest,
    ::testing::Values(
        DestinationCase{"RelativePath", [](const fs::path&) { return fs::path("notes.md"); }, localFile},
        DestinationCase{"NewFileOutside", [](const fs::path& base) { return base / "Exports" / "notes.md"; },
                        std::nullopt},
        DestinationCase{"SiblingWithTheLibrarysNameAsPrefix",
                        [](const fs::path& base) {
                            // The path of this sibling starts with the same characters as the
                            // library's, so a plain string prefix test would refuse it.
                            fs::create_directories(base / "Mirvak-exports");
                            return base / "Mirvak-exports" / "notes.md";
                        },
                        std::nullopt},
        DestinationCase{"InsideTheLibrary",
                        [](const fs::path& base) { return base / "Mirvak" / "2025" / "01" / "02" / "notes.md"; },
                        insideArchive},
        DestinationCase{"TheLibraryItself", [](const fs::path& base) { return base / "Mirvak" / ""; },
                        insideArchive},
        DestinationCase{"DotDotBackIntoTheLibrary",
                        [](const fs::path& base) { return base / "Exports" / ".." / "Mirvak" / "notes.md"; },
                        insideArchive},
        DestinationCase{"ThroughALinkIntoTheLibrary",
                        [](const fs::path& base) {
                            // As written, the path lies under Exports. Following the link shows
                            // that it ends in Mirvak/2025.
                            fs::create_directory_symlink(base / "Mirvak" / "2025", base / "Exports" / "link");
                            return base / "Exports" / "link" / "notes.md";
                        },
                        insideArchive},
        DestinationCase{"TheCatalog", [](const fs::path& base) { return base / "catalog.sqlite"; }, workingData},
        DestinationCase{"TheWriteAheadLogNotYetCreated",
                        [](const fs::path& base) { return base / "catalog.sqlite-wal"; }, workingData},
        DestinationCase{"TheCatalogThroughALink",
                        [](const fs::path& base) {
                            fs::create_symlink(base / "catalog.sqlite", base / "Exports" / "db");
                            return base / "Exports" / "db";
                        },
                        workingData},
        DestinationCase{"AHardLinkOfTheCatalog",
                        [](const fs::path& base) {
                            // A hard link has no target path to resolve. It is the same file as
                            // the catalog under another name, so comparing path text cannot find
                            // the match.
                            fs::create_hard_link(base / "catalog.sqlite", base / "Exports" / "copy.md");
                            return base / "Exports" / "copy.md";
                        },
                        workingData}),
    [](const ::testing::TestParamInfo<DestinationCase>& info) { return std::string(info.param.name); });

TEST_F(ExportDestinationTest, ARelativeRootIsNotLocal) {
    try {
        // The destination is absolute and outside the library, and the protected list is empty,
        // which leaves the relative root as the reason for the refusal.
        MeetingNotesExport::validateDestination(folder.path() / "Exports" / "a.md", "Mirvak", {});
        FAIL() << "accepted";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.description(), localFile);
    }
}

} // namespace
} // namespace mirvak
