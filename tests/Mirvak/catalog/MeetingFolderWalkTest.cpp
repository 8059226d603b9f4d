/*
 * Checks that one folder walk used for several paths answers the same as a new walk made for each
 * path. A case lists relative paths to visit in order; outcome turns a visit into a short string,
 * either the marker text read through the reached descriptor or the refusal. The fixture first
 * builds real folders, links and a fifo on disk, and the expected strings depend on that tree.
 */
#include "Mirvak/catalog/MeetingFolderWalk.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/PathComponents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Each message is a single word, so that the expected lists can name the reason for a refusal.
const MeetingFolderWalk::Messages messages{"relative", "outside", "linked"};

// What a walk to `relative` answers: the name of the marker file found
// through the reached descriptor (the folder reached being the standardised
// path), or the refusal.
std::string outcome(MeetingFolderWalk& walk, const fs::path& root, const std::string& relative) {
    try {
        const MeetingFolderWalk::Reached reached = walk.walk(root / relative, [] {});
        if (reached.folder != standardizedPath(root / relative)) {
            return "wrong path " + reached.folder.string();
        }
        char marker[64] = {};
        // Opening the marker relative to the descriptor, not by path, proves which folder the
        // descriptor is open on; a correct path with the wrong folder behind it would give another
        // marker's text.
        const int file = ::openat(reached.descriptor, "marker", O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            return "no marker";
        }
        const ssize_t size = ::read(file, marker, sizeof marker - 1);
        ::close(file);
        return size > 0 ? std::string(marker, static_cast<std::size_t>(size)) : "empty marker";
    } catch (const CatalogError& error) {
        return error.description();
    } catch (const PosixError& error) {
        // The cases expect "errno 2", ENOENT, for a folder that does not exist.
        return "errno " + std::to_string(error.code());
    }
}

struct WalkCase {
    const char* name;
    std::vector<std::string> walks; // in order, on one walk
    // Paired with walks by index, so both lists need the same length.
    std::vector<std::string> expected;
};

class MeetingFolderWalkTest : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mirvak-folder-walk-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left; creating the links below
        // would fail on old ones.
        fs::remove_all(root);
        for (const char* folder : {"2026/01/02/a", "2026/01/02/b", "2026/01/03/a", "2026/02/02/a", ".trash/2026/x"}) {
            fs::create_directories(root / folder);
            // Each marker holds its own relative path, so a walk to 2026/01/02/b must read back
            // exactly that.
            std::ofstream(root / folder / "marker") << folder;
        }
        fs::create_directory_symlink(root / "2026/01/02/a", root / "2026/01/02/linked");
        fs::create_directory_symlink(root / "2026/01", root / "2026/linkedmonth");
        std::ofstream(root / "2026/01/02/file") << "not a folder";
        // A plain read-only open of a fifo waits for a writer, so a walk that opened it that way
        // would hang instead of answering "linked".
        ASSERT_EQ(::mkfifo((root / "2026/01/02/fifo").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_P(MeetingFolderWalkTest, EachWalkAnswersAsAFreshWalkWould) {
    MeetingFolderWalk shared(root, messages);
    for (std::size_t index = 0; index < GetParam().walks.size(); ++index) {
        const std::string& relative = GetParam().walks[index];
        MeetingFolderWalk fresh(root, messages);
        // The shared walk may carry something over from earlier paths, the fresh one cannot. A
        // visit to the real 2026/01/02/a must therefore not let 2026/linkedmonth/02/a through
        // afterwards, though both lead to the same folder.
        EXPECT_EQ(outcome(shared, root, relative), GetParam().expected[index]) << relative;
        EXPECT_EQ(outcome(fresh, root, relative), GetParam().expected[index]) << relative << " (fresh)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeetingFolderWalkTest,
    ::testing::Values(
        WalkCase{"SiblingsOfOneDay", {"2026/01/02/a", "2026/01/02/b", "2026/01/02/a"}, {"2026/01/02/a", "2026/01/02/b", "2026/01/02/a"}},
        WalkCase{"OtherDayMonthAndBack",
                 {"2026/01/02/a", "2026/01/03/a", "2026/02/02/a", "2026/01/02/b"},
                 {"2026/01/02/a", "2026/01/03/a", "2026/02/02/a", "2026/01/02/b"}},
        WalkCase{"LinkedMeetingAfterARealSibling", {"2026/01/02/a", "2026/01/02/linked", "2026/01/02/b"}, {"2026/01/02/a", "linked", "2026/01/02/b"}},
        WalkCase{"LinkedMonthAfterTheRealMonth", {"2026/01/02/a", "2026/linkedmonth/02/a"}, {"2026/01/02/a", "linked"}},
        WalkCase{"FileAndFifoAreNoFolders", {"2026/01/02/file", "2026/01/02/fifo", "2026/01/02/a"}, {"linked", "linked", "2026/01/02/a"}},
        WalkCase{"MissingFolderThenARealOne", {"2026/01/09/a", "2026/01/02/missing", "2026/01/02/b"}, {"errno 2", "errno 2", "2026/01/02/b"}},
        WalkCase{"TrashDotsAndTheRootItself", {".trash/2026/x", "2026/../2026/01/02/a", "", "2026/01/02/a"}, {"outside", "relative", "outside", "2026/01/02/a"}},
        // Spellings that are not already standardised take the long way
        // and answer the same.
        WalkCase{"SpellingsToStandardise",
                 {"2026//01/02/a", "2026/01/02/a/", "2026/./01/02/b", ".trash/../2026/01/02/a", "2026/01/02/a"},
                 {"2026/01/02/a", "2026/01/02/a", "relative", "relative", "2026/01/02/a"}},
        WalkCase{"NamesThatOnlyLookSpecial", {".trashy", "2026/01/02/..a", ".trash"}, {"errno 2", "errno 2", "outside"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mirvak
