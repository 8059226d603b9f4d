// The desktop's browser setup with the real chromium on the test display:
// connecting twice hands the second request to the running browser, which
// opens a new window instead of a second browser.
#include "Mirvak/onboarding/SystemBrowserSetup.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XdotoolSearch.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class BrowserOnTheDesktopTest : public testing::Test {
protected:
    ~BrowserOnTheDesktopTest() override {
        for (const std::string& pid : browserProcesses(true)) {
            ::kill(std::stoi(pid), SIGKILL);
        }
    }

    // The browser processes of this test's profile; the main ones only
    // unless `all`.
    std::vector<std::string> browserProcesses(bool all) const {
        ChildProcess::Options options;
        options.executable = "ps";
        options.arguments = {"-eo", "pid=,args="};
        std::vector<std::string> found;
        for (const std::string& line : test::nonEmptyLines(ChildProcess::run(options).standardOutput)) {
            if (line.find(profile().string()) == std::string::npos || line.find("ps -eo") != std::string::npos) {
                continue;
            }
            if (!all && line.find("--type=") != std::string::npos) {
                continue;
            }
            std::istringstream fields(line);
            std::string pid;
            fields >> pid;
            found.push_back(pid);
        }
        return found;
    }
    static std::size_t browserWindows() { return test::searchWindows({"--onlyvisible", "--class", "chromium"}).size(); }
    fs::path profile() const { return folder.path() / "profile"; }

    test::TemporaryFolder folder;
};

TEST_F(BrowserOnTheDesktopTest, TwoConnectsLeaveOneBrowserWithASecondWindow) {
    if (!fs::exists("/usr/bin/chromium")) {
        GTEST_SKIP() << "chromium is not installed";
    }
    // "chromium" on a private PATH: the real browser with a profile of
    // this test's own.
    const fs::path bin = folder.path() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "chromium") << "#!/bin/sh\nexec /usr/bin/chromium --no-sandbox --no-first-run "
                                       "--password-store=basic --user-data-dir='"
                                    << profile().string() << "' \"$@\"\n";
    fs::permissions(bin / "chromium", fs::perms::owner_all);
    SystemBrowserSetup::Options options;
    options.bundle.executable = folder.path() / "app" / "Mirvak";
    options.bundle.resourcesFolder = folder.path() / "app" / "resources";
    fs::create_directories(*options.bundle.resourcesFolder / "BrowserExtension");
    std::ofstream(*options.bundle.resourcesFolder / "BrowserExtension" / "manifest.json") << "{}";
    options.searchPath = {bin};
    SystemBrowserSetup setup(options);

    const auto open = [&] {
        bool failed = true;
        setup.openExtensionPage("chromium", [&](std::exception_ptr error) { failed = error != nullptr; });
        return !failed;
    };
    // True once `done` has been seen true: the browser maps and unmaps
    // windows of its own while it starts and hands a request over, so a
    // count asked again a moment later may already read one less.
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    const std::size_t before = browserWindows();
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitFor([&] { return browserWindows() >= before + 1; }));
    ASSERT_TRUE(open());
    EXPECT_TRUE(waitFor([&] { return browserWindows() >= before + 2; }));
    // The second start handed over and ended.
    EXPECT_TRUE(waitFor([&] { return browserProcesses(false).size() == 1; }));
}

} // namespace
} // namespace mirvak
