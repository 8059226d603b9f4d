// The strict folder check shared by a new collection from a meeting and
// notes at the playhead: the meeting must be reached from the library root
// without any symbolic link, and a refusal writes nothing.

#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/artifacts/MomentArtifacts.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// What an arrangement hands back to the test. The root differs from the fixture's own only when
// the library itself is reached through a link.
struct Place {
    fs::path root;      // the library root the service is given
    fs::path directory; // the folder the entry names
};

// One way of disturbing the library, with the two messages expected afterwards. The arrangement is
// a plain function pointer, so its lambda cannot capture and gets the paths it needs as arguments.
struct WalkCase {
    const char* name;
    // Changes the library around the meeting at `folder` and says where
    // the service and the entry point.
    Place (*arrange)(const fs::path& base, const fs::path& root, const fs::path& folder);
    std::string collectionRefusal;
    // Differs from the collection's message only for a linked manifest, where each operation names
    // the files it works with.
    std::string noteRefusal;
};

const std::string notInLibrary = "Choose a meeting folder in the live archive.";
const std::string outsideOrTrash = "This meeting is outside the live archive or is in Trash.";
const std::string linked = "The meeting and archive folders cannot be symbolic links.";

// name, arrangement, refusal of the new collection, refusal of the note
const WalkCase walkCases[] = {
    {"RootIsALink",
     [](const fs::path& base, const fs::path& root, const fs::path& folder) {
         // The real library stays where it is. The meeting's path is rebuilt below the link, so
         // the root is the only linked component on the way.
         fs::create_directory_symlink(root, base / "LinkedLibrary");
         return Place{base / "LinkedLibrary", base / "LinkedLibrary" / folder.lexically_relative(root)};
     },
     linked, linked},
    {"YearFolderIsALink",
     [](const fs::path& base, const fs::path& root, const fs::path& folder) {
         // The first component below the root: for a meeting at 2025/01/02/meeting this is the
         // folder 2025. A link this far above the meeting must be noticed too.
         const fs::path year = root / *folder.lexically_relative(root).begin();
         // The real folder has to move away first, because the link takes over its name. The
         // meeting can still be opened through the old path, so a check of the last component
         // alone would accept it.
         fs::rename(year, base / "moved-year");
         fs::create_directory_symlink(base / "moved-year", year);
         return Place{root, folder};
     },
     linked, linked},
    {"MeetingFolderIsALink",
     [](const fs::path& base, const fs::path& root, const fs::path& folder) {
         // Here the last component is the link, while the folders above it are real.
         fs::rename(folder, base / "moved-meeting");
         fs::create_directory_symlink(base / "moved-meeting", folder);
         return Place{root, folder};
     },
     linked, linked},
    {"DotComponent",
     [](const fs::path&, const fs::path& root, const fs::path& folder) {
         // Joining paths does not normalise them, so the "." survives into the entry. It names the
         // same folder, yet the walk accepts only ordinary component names.
         return Place{root, root / "." / folder.lexically_relative(root)};
     },
     notInLibrary, notInLibrary},
    {"TheRootItself", [](const fs::path&, const fs::path& root, const fs::path&) { return Place{root, root}; },
     outsideOrTrash, outsideOrTrash},
    {"TrashEntry",
     [](const fs::path&, const fs::path& root, const fs::path& folder) {
         // The rename below needs its parent folder to exist.
         fs::create_directories(root / ".trash");
         fs::rename(folder, root / ".trash" / "x");
         return Place{root, root / ".trash" / "x"};
     },
     outsideOrTrash, outsideOrTrash},
    {"ManifestIsALink",
     [](const fs::path& base, const fs::path& root, const fs::path& folder) {
         // The folders remain real and only the file inside is linked, so the folder walk passes
         // and the refusal comes from the check on the file.
         fs::rename(folder / "manifest.json", base / "manifest.json");
         fs::create_symlink(base / "manifest.json", folder / "manifest.json");
         return Place{root, folder};
     },
     "The meeting manifest or collections file is not a regular file or is a symbolic link.",
     "A meeting manifest or notes file is not a regular file or is a symbolic link."},
};

class MeetingFolderWalkTest : public test::LibraryFixture, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(MeetingFolderWalkTest, RefusesAndWritesNothing) {
    const fs::path folder = addMeeting();
    // Read before the arrangement runs, since the folder may have moved afterwards.
    const Meeting meeting = meetingAt(folder);
    const Place place = GetParam().arrange(base(), root(), folder);
    // Built after the arrangement, because the root it is given may be a link that was only just
    // created.
    CatalogService service{Archive(place.root)};
    const ArchiveEntry entry(place.directory, meeting);

    EXPECT_EQ(catalogMessage([&] { service.createCollection("Client A", entry).get(); }),
              GetParam().collectionRefusal);
    // The second operation runs on the same disturbed library, so the checks below cover what
    // either refusal might have written.
    EXPECT_EQ(catalogMessage([&] { service.addNote({"N1", 0, "Title", "Note"}, entry).get(); }),
              GetParam().noteRefusal);
    EXPECT_FALSE(fs::exists(root() / ArchiveCollections::fileName));
    EXPECT_FALSE(fs::exists(base() / ArchiveCollections::fileName));
    // The places where the meeting's files may be after the various arrangements. A candidate that
    // does not exist in the current case simply passes.
    for (const fs::path& candidate : {folder, base() / "moved-meeting", root() / ".trash" / "x"}) {
        EXPECT_FALSE(fs::exists(candidate / MomentArtifacts::fileName)) << candidate;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, MeetingFolderWalkTest, ::testing::ValuesIn(walkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

} // namespace
} // namespace mirvak
