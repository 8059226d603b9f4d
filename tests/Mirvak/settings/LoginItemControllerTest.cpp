// Start at login as an XDG autostart entry: the status read from crafted
// entries, turning it on and off, and what the desktop's validator says of
// the entry written.
#include "Mirvak/settings/LoginItemController.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Exercises the autostart entry from both sides: entries written by hand and read with statusOf(),
// and entries the controller writes itself. The autostart folder and the executable lie under the
// fixture's temporary folder, so the user's own startup entries are not touched. The fixture only
// computes these paths; neither exists until a test makes it, and some tests depend on that
// absence. Outcomes are read from status(), problem() and isUpdating(), and notices are counted
// through the changed callback.
class LoginItemControllerTest : public testing::Test {
protected:
    fs::path autostart() const { return folder.path() / "config" / "autostart"; }
    // The space in the folder name makes the quotes around the path in the Exec line necessary.
    fs::path executable() const { return folder.path() / "bin dir" / "Mirvak"; }
    LoginItemController::Options options() const { return {autostart(), executable()}; }
    void makeExecutable() {
        fs::create_directories(executable().parent_path());
        std::ofstream(executable()) << "#!/bin/sh\n";
        fs::permissions(executable(), fs::perms::owner_all);
    }
    void writeEntry(const std::string& text) {
        fs::create_directories(autostart());
        // Opening the file truncates it, so a new text replaces an earlier entry.
        std::ofstream(autostart() / LoginItemController::entryFileName) << text;
    }
    test::TemporaryFolder folder;
};

// Columns: name, entry text (none: no file), status.
struct StatusCase {
    const char* name;
    const char* entry;
    LoginItemStatus status;
};

TEST_F(LoginItemControllerTest, StatusOfCraftedEntries) {
    makeExecutable();
    const std::string exec = "Exec=\"" + executable().string() + "\" --started-at-login\n";
    const std::string head = "[Desktop Entry]\nType=Application\nName=Mirvak\n";
    const StatusCase cases[] = {
        {"NoEntry", nullptr, LoginItemStatus::notRegistered},
        {"Written", "", LoginItemStatus::enabled},
        {"Hidden", "Hidden=true\n", LoginItemStatus::notRegistered},
        {"SwitchedOffInTheStartupTool", "X-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"SwitchedOnAgain", "X-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the folder, so no entry of the case before can affect it, and
        // NoEntry also covers a missing folder.
        fs::remove_all(autostart());
        // A null entry writes no file, while an empty one still writes the head and the Exec line.
        // That is the Written case, which counts as enabled.
        if (c.entry) {
            writeEntry(head + exec + c.entry);
        }
        EXPECT_EQ(LoginItemController::statusOf(autostart()), c.status);
    }

    SCOPED_TRACE("executable gone");
    // The entry is well formed and only its program is missing, which is enough to count as not
    // registered.
    writeEntry(head + "Exec=/nonexistent/Mirvak --started-at-login\n");
    EXPECT_EQ(LoginItemController::statusOf(autostart()), LoginItemStatus::notRegistered);
    SCOPED_TRACE("key of another group");
    // Hidden=true counts only in the [Desktop Entry] group. Here it follows a second group header,
    // so the entry stays enabled.
    writeEntry(head + exec + "[Desktop Action New]\nHidden=true\n");
    EXPECT_EQ(LoginItemController::statusOf(autostart()), LoginItemStatus::enabled);
}

TEST_F(LoginItemControllerTest, AFileWhereTheFolderBelongsIsUnavailable) {
    // Only the parent is made, which leaves the folder's own name free for the plain file.
    fs::create_directories(autostart().parent_path());
    std::ofstream(autostart()) << "a file where the folder belongs";
    EXPECT_EQ(LoginItemController::statusOf(autostart()), LoginItemStatus::unavailable);
    LoginItemController controller(options());
    controller.setEnabled(true);
    ASSERT_TRUE(controller.problem());
    // rfind with position 0 matches only at the start, so this checks the opening sentence and
    // leaves the cause after it open.
    EXPECT_EQ(controller.problem()->rfind("Couldn’t change Start at Login. ", 0), 0u) << *controller.problem();
    EXPECT_EQ(controller.status(), LoginItemStatus::unavailable);
    EXPECT_FALSE(controller.isUpdating());
}

TEST_F(LoginItemControllerTest, AFolderWithoutWriteAccessIsUnavailable) {
    // Root can write in spite of the mode bits, so the failure could not be provoked.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    fs::create_directories(autostart());
    // Read and execute let the folder be listed and entered; without write, no entry can be
    // created in it.
    fs::permissions(autostart(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(LoginItemController::statusOf(autostart()), LoginItemStatus::unavailable);
    LoginItemController controller(options());
    controller.setEnabled(true);
    EXPECT_TRUE(controller.problem());
    EXPECT_EQ(controller.problem()->rfind("Couldn’t change Start at Login. ", 0), 0u) << *controller.problem();
    EXPECT_FALSE(controller.isUpdating());
    // Write access comes back only now, because the controller's attempt above has to fail.
    fs::permissions(autostart(), fs::perms::owner_all);
}

TEST_F(LoginItemControllerTest, TurningOnWritesTheEntryAndOffRemovesIt) {
    makeExecutable();
    LoginItemController controller(options());
    int changes = 0;
    controller.changed = [&] { ++changes; };
    EXPECT_EQ(controller.status(), LoginItemStatus::notRegistered);

    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), LoginItemStatus::enabled);
    EXPECT_FALSE(controller.problem());
    EXPECT_FALSE(controller.isUpdating());
    ASSERT_TRUE(fs::exists(controller.entryPath()));
    EXPECT_EQ(controller.entryPath(), autostart() / "local.mirvak.Recorder.desktop");
    std::ifstream entry(controller.entryPath());
    const std::string text((std::istreambuf_iterator<char>(entry)), {});
    EXPECT_NE(text.find("Exec=\"" + executable().string() + "\" --started-at-login\n"), std::string::npos) << text;
    EXPECT_GT(changes, 0);

    const int before = changes;
    controller.setEnabled(true); // already on
    EXPECT_EQ(changes, before);

    controller.setEnabled(false);
    EXPECT_EQ(controller.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(fs::exists(controller.entryPath()));
}

TEST_F(LoginItemControllerTest, ASecondCallWhileUpdatingReturnsAtOnce) {
    makeExecutable();
    LoginItemController controller(options());
    controller.setEnabled(true);
    ASSERT_EQ(controller.status(), LoginItemStatus::enabled);
    // A switch clicked again from the change notification of the first
    // call: the entry is removed once and the second call does nothing.
    int nested = 0;
    controller.changed = [&] {
        // Calls back in only while the update runs. Without this condition, a notice sent after it
        // would start a new update and write the entry again.
        if (controller.isUpdating()) {
            ++nested;
            // Asks for the opposite state on purpose: if this call were carried out, the entry
            // would be back and the final status enabled.
            controller.setEnabled(true);
        }
    };
    controller.setEnabled(false);
    EXPECT_GT(nested, 0);
    EXPECT_EQ(controller.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(fs::exists(controller.entryPath()));
    EXPECT_FALSE(controller.problem());
    EXPECT_FALSE(controller.isUpdating());
}

TEST_F(LoginItemControllerTest, RefreshPicksUpAnEditInTheDesktopsTool) {
    makeExecutable();
    LoginItemController controller(options());
    controller.setEnabled(true);
    int changes = 0;
    controller.changed = [&] { ++changes; };
    controller.refresh();
    EXPECT_EQ(changes, 0) << "no change, no notice";
    // The temporary stream closes at the end of this statement, so the added line is in the file
    // before refresh() reads it.
    std::ofstream(controller.entryPath(), std::ios::app) << "X-GNOME-Autostart-enabled=false\n";
    controller.refresh();
    EXPECT_EQ(controller.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(changes, 1);
    // Turning on again writes a fresh entry over the switched-off one.
    controller.setEnabled(true);
    EXPECT_EQ(controller.status(), LoginItemStatus::enabled);
}

TEST_F(LoginItemControllerTest, TurningOnForAMissingExecutableSaysItDidNotTakeEffect) {
    LoginItemController controller(options()); // the executable was never made
    controller.setEnabled(true);
    // The entry's program is missing, so the status stays not registered. The message differs from
    // that of the folder failures, where the entry could not be written.
    EXPECT_EQ(controller.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(controller.problem());
    EXPECT_EQ(*controller.problem(), "Mirvak didn’t enable Start at Login. Check the startup applications in "
                                     "your desktop’s settings.");
    makeExecutable();
    controller.setEnabled(true);
    EXPECT_FALSE(controller.problem()) << "the next change clears the old problem";
}

TEST_F(LoginItemControllerTest, TheDesktopsValidatorAcceptsTheEntry) {
    if (::access("/usr/bin/desktop-file-validate", X_OK) != 0) {
        // Fails instead of skipping, so a machine without the tool does not pass unnoticed.
        GTEST_FAIL() << "desktop-file-validate is missing: run scripts/setup";
    }
    makeExecutable();
    LoginItemController controller(options());
    controller.setEnabled(true);
    ChildProcess::Options run;
    run.executable = "/usr/bin/desktop-file-validate";
    run.arguments = {controller.entryPath().string()};
    run.standardOutput = ChildProcess::Stream::pipe;
    ChildProcess validator(run);
    // Read to the end before waiting: a child facing a full pipe would block on its output and
    // never exit.
    const std::string output = validator.readAll();
    EXPECT_TRUE(validator.wait().succeeded()) << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
}

} // namespace
} // namespace mirvak
