// Which settings program opens which panel, found on a PATH of the test's
// own folders, and a real start of a recording script.
#include "Mirvak/platform/DesktopSettings.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Gives the tests small shell scripts that stand in for the settings programs. They lie in folders
// under a temporary one, and the tests make those folders the whole PATH, so a settings program
// installed on the machine cannot change the result.
class DesktopSettingsTest : public testing::Test {
protected:
    // A program called `name` in `folder`, executable unless told.
    fs::path program(const std::string& folderName, const std::string& name, const std::string& body,
                     bool executable = true) {
        const fs::path dir = folder.path() / folderName;
        fs::create_directories(dir);
        const fs::path path = dir / name;
        // The unnamed stream closes at the end of this statement. The script is then complete and
        // no longer open for writing, which matters because Linux refuses to run a file that is
        // still open for writing.
        std::ofstream(path) << "#!/bin/sh\n"
                            << body << "\n";
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }

    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
};

// The first row puts Plasma's folder ahead on PATH and still expects the GNOME program: the order
// of the desktops decides, not the order of the folders.
TEST_F(DesktopSettingsTest, GnomeComesFirstThenPlasmaAndEachPanelHasItsArgument) {
    const fs::path gnome = program("gnome", "gnome-control-center", "exit 0");
    const fs::path plasma = program("plasma", "systemsettings", "exit 0");
    program("broken", "gnome-control-center", "exit 0", false);
    const std::string gnomeDir = (folder.path() / "gnome").string();
    const std::string plasmaDir = (folder.path() / "plasma").string();
    const std::string brokenDir = (folder.path() / "broken").string();
    // PATH | panel | program | argument (empty program: none)
    const struct {
        std::string path;
        DesktopSettings::Panel panel;
        fs::path program;
        std::string argument;
    } cases[] = {
        {plasmaDir + ":" + gnomeDir, DesktopSettings::Panel::sound, gnome, "sound"},
        {gnomeDir, DesktopSettings::Panel::accessibility, gnome, "universal-access"},
        {gnomeDir, DesktopSettings::Panel::notifications, gnome, "notifications"},
        {plasmaDir, DesktopSettings::Panel::sound, plasma, "kcm_pulseaudio"},
        {plasmaDir, DesktopSettings::Panel::accessibility, plasma, "kcm_access"},
        {plasmaDir, DesktopSettings::Panel::notifications, plasma, "kcm_notifications"},
        // A file that cannot run is no program; a relative entry is never searched.
        {brokenDir + ":" + plasmaDir, DesktopSettings::Panel::sound, plasma, "kcm_pulseaudio"},
        {"gnome:" + brokenDir, DesktopSettings::Panel::sound, {}, {}},
        {"", DesktopSettings::Panel::sound, {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path + " " + row.argument);
        environment.set("PATH", row.path);
        const auto command = DesktopSettings::command(row.panel);
        // A row without a program expects open() to report failure too. Rows with a program check
        // the command alone and start nothing.
        if (row.program.empty()) {
            EXPECT_EQ(command, std::nullopt);
            EXPECT_FALSE(DesktopSettings::open(row.panel));
        } else {
            EXPECT_EQ(command, (DesktopSettings::Command{row.program, row.argument}));
        }
    }
}

TEST_F(DesktopSettingsTest, OpeningStartsTheProgramWithItsOneArgument) {
    const fs::path marker = folder.path() / "arguments";
    // The shell's printf repeats its format for every argument, so the count and then the
    // arguments come out as "1|sound|". Writing to a .part file and renaming it means that the
    // marker, once it exists, is complete. /bin/mv needs its full path because PATH holds nothing
    // but the test's folder.
    program("bin", "gnome-control-center",
            "printf '%s|' \"$#\" \"$@\" > '" + marker.string() + ".part'; /bin/mv '" + marker.string() + ".part' '" +
                marker.string() + "'");
    environment.set("PATH", (folder.path() / "bin").string());
    ASSERT_TRUE(DesktopSettings::open(DesktopSettings::Panel::sound));
    // The program runs detached: wait for what it wrote.
    for (int i = 0; i < 400 && !fs::exists(marker); ++i) {
        // 400 rounds of 25 ms give the program about ten seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::string written;
    // If the marker never appeared, the read fails and leaves the string empty, so the comparison
    // below reports it.
    std::getline(std::ifstream(marker), written);
    EXPECT_EQ(written, "1|sound|");
}

} // namespace
} // namespace mirvak
