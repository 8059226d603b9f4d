/*
 * Pins three path helpers: one tidies a path as text, one names the first component below a root,
 * and one follows symbolic links on disk. The first two run on tables of made-up paths that need
 * not exist. The last builds a real folder with links in it and compares against the folder's own
 * resolved path.
 */
#include "MirvakCore/platform/PathComponents.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

TEST(PathComponentsTest, StandardizingWorksOnTheTextAlone) {
    struct Case {
        const char* path;
        const char* standardized;
    };
    // In the third row the doubled slash and "." vanish, ".." takes "05" with it, and the last
    // slash goes, which leaves /Library/2024/06. A ".." directly below the root ends at "/".
    const Case cases[] = {
        {"/", "/"},
        {"/Library/", "/Library"},
        {"/Library//2024/./05/../06/", "/Library/2024/06"},
        {"/Library/..", "/"},
        {"relative/./folder/", "relative/folder"},
    };
    for (const Case& c : cases) {
        // Paths compare component by component, so a slash left at the end would fail here:
        // fs::path treats "/Library/" and "/Library" as different.
        EXPECT_EQ(standardizedPath(c.path), fs::path(c.standardized)) << c.path;
    }
}

TEST(PathComponentsTest, FirstComponentBelowComparesWholeComponentsStrictly) {
    struct Case {
        const char* path;
        const char* root;
        // No value means the path is not strictly below the root. That covers the root itself as
        // well as "/LibraryCopy", which shares leading characters with "/Library" but not a whole
        // component.
        std::optional<fs::path> first;
    };
    const Case cases[] = {
        {"/Library/2024/meeting", "/Library", fs::path("2024")},
        {"/Library/.trash/entry", "/Library", fs::path(".trash")},
        {"/Library", "/Library", std::nullopt},
        {"/LibraryCopy/2024", "/Library", std::nullopt},
        {"/Lib", "/Library", std::nullopt},
        {"/elsewhere/Library/2024", "/Library", std::nullopt},
        {"/anything", "/", fs::path("anything")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstComponentBelow(c.path, c.root), c.first) << c.path << " below " << c.root;
    }
}

TEST(PathComponentsTest, ResolvingFollowsLinksAsFarAsThePathExists) {
    test::TemporaryFolder folder;
    const fs::path real = folder.path() / "real";
    fs::create_directories(real);
    fs::create_directory_symlink(real, folder.path() / "link");

    // The temporary folder may itself be reached through a link, so expected paths start from its
    // resolved form, not from folder.path().
    const fs::path realBase = *resolvedPath(folder.path());
    // The link is replaced by its target, and the two components that do not exist yet are kept as
    // written behind it.
    EXPECT_EQ(resolvedPath(folder.path() / "link" / "not-yet" / "file.md"), realBase / "real" / "not-yet" / "file.md");
    EXPECT_EQ(resolvedPath(folder.path() / "link" / "."), realBase / "real");

    // A link that leads to itself cannot be resolved.
    fs::create_symlink(folder.path() / "loop", folder.path() / "loop");
    EXPECT_EQ(resolvedPath(folder.path() / "loop" / "x"), std::nullopt);
}

} // namespace
} // namespace mirvak
