/*
 * Checks how the XDG lookups turn environment variables and the user-dirs.dirs file into folder
 * paths. The fixture points HOME into a temporary folder and clears four XDG variables before each
 * test, so a test starts from the defaults. A test then sets variables or writes the file and
 * calls the lookups, which must take in such changes within the same process.
 */
#include "MirvakCore/platform/XdgPaths.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace mirvak::xdg {
namespace {

class XdgPaths : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", homePath().string());
        // Values from the session running the tests would otherwise replace the defaults. They are
        // unset, not emptied, since an empty value is a case of its own.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            environment.unset(name);
        }
    }

    std::filesystem::path homePath() const { return folder.path() / "home"; }

    // Opening the file truncates it, so a second call replaces the earlier contents. The stream is
    // a temporary that closes at the end of its statement, so the text is on disk before a lookup
    // reads it.
    void writeUserDirs(const std::filesystem::path& configFolder, const std::string& contents) {
        std::filesystem::create_directories(configFolder);
        std::ofstream(configFolder / "user-dirs.dirs") << contents;
    }

    // Members are destroyed in reverse order, so the environment object goes before the folder
    // that HOME points into.
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
};

TEST_F(XdgPaths, DefaultsBelowHome) {
    EXPECT_EQ(home(), homePath());
    EXPECT_EQ(dataHome(), homePath() / ".local/share");
    EXPECT_EQ(configHome(), homePath() / ".config");
    EXPECT_EQ(cacheHome(), homePath() / ".cache");
    EXPECT_EQ(applicationSupport(), homePath() / ".local/share/Mirvak");
    // No user-dirs.dirs exists here, so this is the fallback name.
    EXPECT_EQ(videosFolder(), homePath() / "Videos");
}

TEST_F(XdgPaths, AbsoluteVariablesWin) {
    environment.set("XDG_DATA_HOME", "/data/here");
    environment.set("XDG_CONFIG_HOME", "/config/here");
    environment.set("XDG_CACHE_HOME", "/cache/here");
    environment.set("XDG_RUNTIME_DIR", "/run/here");
    EXPECT_EQ(dataHome(), "/data/here");
    EXPECT_EQ(configHome(), "/config/here");
    EXPECT_EQ(cacheHome(), "/cache/here");
    EXPECT_EQ(runtimeDir(), "/run/here");
    EXPECT_EQ(applicationSupport(), "/data/here/Mirvak");
}

TEST_F(XdgPaths, RelativeAndEmptyVariablesAreIgnored) {
    environment.set("XDG_DATA_HOME", "relative/data");
    environment.set("XDG_CONFIG_HOME", "");
    environment.set("XDG_CACHE_HOME", "./cache");
    environment.set("XDG_RUNTIME_DIR", "run");
    EXPECT_EQ(dataHome(), homePath() / ".local/share");
    EXPECT_EQ(configHome(), homePath() / ".config");
    EXPECT_EQ(cacheHome(), homePath() / ".cache");
    // The fallback is not pinned to a path; being absolute is enough to show that "run" was not
    // used.
    EXPECT_TRUE(runtimeDir().is_absolute());
}

// The password database entry depends on the account running the test, so the result is checked
// only for what it must not be.
TEST_F(XdgPaths, RelativeHomeFallsBackToThePasswordDatabase) {
    environment.set("HOME", "not/absolute");
    EXPECT_TRUE(home().is_absolute());
    EXPECT_NE(home(), std::filesystem::path("not/absolute"));
}

struct UserDirsCase {
    const char* name;
    std::string contents;
    // "." stands for the home folder itself.
    std::string expectedBelowHome; // empty: expectedAbsolute is used
    std::string expectedAbsolute = {};
};

TEST_F(XdgPaths, VideosFolderFromUserDirs) {
    // Entries that must be ignored name Videos2 while the expected result is the default Videos,
    // so accepting one by mistake gives a different path.
    const std::vector<UserDirsCase> cases = {
        {"home relative", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "Filme"},
        {"among other entries and comments",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "Vidéos"},
        {"absolute", "XDG_VIDEOS_DIR=\"/media/videos\"\n", "", "/media/videos"},
        {"trailing slash", "XDG_VIDEOS_DIR=\"$HOME/Clips/\"\n", "Clips"},
        {"escaped quote", "XDG_VIDEOS_DIR=\"$HOME/My \\\"Videos\\\"\"\n", "My \"Videos\""},
        {"spaces around", "  XDG_VIDEOS_DIR = \"$HOME/Spaced\"\n", "Spaced"},
        {"last entry wins", "XDG_VIDEOS_DIR=\"$HOME/First\"\nXDG_VIDEOS_DIR=\"$HOME/Second\"\n", "Second"},
        {"relative value ignored", "XDG_VIDEOS_DIR=\"Videos2\"\n", "Videos"},
        {"other variable ignored", "XDG_VIDEOS_DIR=\"$HOMEX/Videos2\"\n", "Videos"},
        {"unquoted ignored", "XDG_VIDEOS_DIR=$HOME/Videos2\n", "Videos"},
        {"unterminated ignored", "XDG_VIDEOS_DIR=\"$HOME/Videos2\n", "Videos"},
        {"commented out", "# XDG_VIDEOS_DIR=\"$HOME/Videos2\"\n", "Videos"},
        {"similar key", "XDG_VIDEOS_DIRX=\"$HOME/Videos2\"\n", "Videos"},
        {"disabled entry means home", "XDG_VIDEOS_DIR=\"$HOME/\"\n", "."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        writeUserDirs(homePath() / ".config", item.contents);
        // Home is a separate case because paths compare element by element: home / "." is not
        // equal to home.
        const std::filesystem::path expected = item.expectedBelowHome.empty()
                                                   ? std::filesystem::path(item.expectedAbsolute)
                                                   : item.expectedBelowHome == "."
                                                         ? homePath()
                                                         : homePath() / item.expectedBelowHome;
        EXPECT_EQ(videosFolder(), expected);
    }
}

TEST_F(XdgPaths, UserDirsAreReadFromTheConfigHome) {
    const std::filesystem::path config = folder.path() / "elsewhere-config";
    environment.set("XDG_CONFIG_HOME", config.string());
    // A decoy in the default place: reading it would give Wrong. $HOME inside the other file still
    // means the home folder, not the config folder.
    writeUserDirs(homePath() / ".config", "XDG_VIDEOS_DIR=\"$HOME/Wrong\"\n");
    writeUserDirs(config, "XDG_VIDEOS_DIR=\"$HOME/Right\"\n");
    EXPECT_EQ(videosFolder(), homePath() / "Right");
}

} // namespace
} // namespace mirvak::xdg
