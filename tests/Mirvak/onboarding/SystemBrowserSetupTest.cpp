// The desktop's browser setup with browsers that are scripts on a private
// PATH: each records its arguments, so the test sees how it was started.
#include "Mirvak/onboarding/SystemBrowserSetup.h"
#include "MirvakCore/detection/NativeHostInstaller.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

constexpr const char* storeURL = "https://chromewebstore.google.com/detail/mirvak/hgojkbmepcdlnafihgojkbmepcdlnafi";

class SystemBrowserSetupTest : public testing::Test {
protected:
    fs::path bin() const { return folder.path() / "bin"; }
    fs::path arguments() const { return folder.path() / "arguments.txt"; }

    // A browser that writes its arguments, one a line, and ends.
    void installBrowser(const std::string& name) {
        fs::create_directories(bin());
        std::ofstream(bin() / name) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << arguments().string()
                                    << ".tmp'\nmv '" << arguments().string() << ".tmp' '" << arguments().string()
                                    << "'\n";
        fs::permissions(bin() / name, fs::perms::owner_all);
    }

    SystemBrowserSetup make(std::optional<std::string> store = std::nullopt, bool withExtension = false) {
        SystemBrowserSetup::Options options;
        const fs::path executable = folder.path() / "app" / "Mirvak";
        fs::create_directories(executable.parent_path() / "resources");
        std::ofstream(executable) << "#!/bin/sh\n";
        fs::permissions(executable, fs::perms::owner_all);
        options.bundle.executable = executable;
        options.bundle.resourcesFolder = executable.parent_path() / "resources";
        if (withExtension) {
            fs::create_directories(*options.bundle.resourcesFolder / "BrowserExtension");
            std::ofstream(*options.bundle.resourcesFolder / "BrowserExtension" / "manifest.json") << "{}";
        }
        options.storeAddress = std::move(store);
        options.configHome = folder.path() / "config";
        options.dataHome = folder.path() / "data";
        options.searchPath = {folder.path() / "empty", bin()};
        options.extensionOrigins = [] { return std::vector<std::string>{"chrome-extension://hgojkbmepcdlnafihgojkbmepcdlnafi/"}; };
        return SystemBrowserSetup(std::move(options));
    }

    std::optional<std::string> openAndWait(SystemBrowserSetup& setup, const std::string& browser) {
        std::optional<std::string> failure;
        bool finished = false;
        setup.openExtensionPage(browser, [&](std::exception_ptr error) {
            finished = true;
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const Error& known) {
                    failure = known.description();
                }
            }
        });
        EXPECT_TRUE(finished);
        return failure;
    }

    std::vector<std::string> startedWith() const {
        for (int attempt = 0; attempt < 200 && !fs::exists(arguments()); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::vector<std::string> lines;
        std::ifstream file(arguments());
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    test::TemporaryFolder folder;
};

TEST_F(SystemBrowserSetupTest, AMissingBrowserIsNamedForTheUser) {
    SystemBrowserSetup setup = make();
    for (const auto& [browser, text] : std::vector<std::pair<std::string, std::string>>{
             {"chrome", "Install Google Chrome first, then try connecting again."},
             {"edge", "Install Microsoft Edge first, then try connecting again."},
             {"brave", "Install Brave first, then try connecting again."},
             {"netscape", "Install Google Chrome first, then try connecting again."}}) {
        SCOPED_TRACE(browser);
        try {
            setup.installBridge(browser);
            ADD_FAILURE() << "installed without a browser";
        } catch (const Error& error) {
            EXPECT_EQ(error.description(), text);
        }
        EXPECT_EQ(openAndWait(setup, browser), text);
    }
    EXPECT_FALSE(fs::exists(folder.path() / "config"));
}

TEST_F(SystemBrowserSetupTest, TheFirstExecutableOnThePathIsTheBrowser) {
    installBrowser("google-chrome");
    SystemBrowserSetup setup = make();
    EXPECT_EQ(setup.applicationURL("chrome"), bin() / "google-chrome");
    installBrowser("google-chrome-stable");
    EXPECT_EQ(setup.applicationURL("chrome"), bin() / "google-chrome-stable");
    setup.installBridge("chrome");
    EXPECT_TRUE(NativeHostInstaller::isInstalled("chrome", folder.path() / "config"));
}

TEST_F(SystemBrowserSetupTest, WithoutABundledExtensionTheBrowserStartsAndTheAttemptFails) {
    installBrowser("google-chrome");
    SystemBrowserSetup setup = make();
    EXPECT_TRUE(setup.usesUnpackedExtension());
    EXPECT_EQ(openAndWait(setup, "chrome"), "The bundled extension is missing. Reinstall Mirvak and try again.");
    // Started without a page: the browser ignores its internal pages given
    // on the command line.
    EXPECT_TRUE(startedWith().empty());
    EXPECT_TRUE(fs::exists(arguments()));
}

TEST_F(SystemBrowserSetupTest, WithTheBundledExtensionTheAttemptSucceeds) {
    installBrowser("google-chrome");
    SystemBrowserSetup setup = make(std::nullopt, true);
    EXPECT_EQ(openAndWait(setup, "chrome"), std::nullopt);
}

TEST_F(SystemBrowserSetupTest, AValidStorePageIsTheOneArgument) {
    installBrowser("google-chrome");
    SystemBrowserSetup setup = make(storeURL);
    EXPECT_FALSE(setup.usesUnpackedExtension());
    EXPECT_EQ(openAndWait(setup, "chrome"), std::nullopt);
    EXPECT_EQ(startedWith(), std::vector<std::string>{storeURL});
}

TEST_F(SystemBrowserSetupTest, OnlyAnHttpsStorePageForTheExtensionCounts) {
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"scheme", "http://chromewebstore.google.com/detail/mirvak/hgojkbmepcdlnafihgojkbmepcdlnafi"},
        {"host", "https://chromewebstore.example.com/detail/mirvak/hgojkbmepcdlnafihgojkbmepcdlnafi"},
        {"port", "https://chromewebstore.google.com:8443/detail/mirvak/hgojkbmepcdlnafihgojkbmepcdlnafi"},
        {"user", "https://someone:secret@chromewebstore.google.com/detail/mirvak/hgojkbmepcdlnafihgojkbmepcdlnafi"},
        {"path", "https://chromewebstore.google.com/mirvak/hgojkbmepcdlnafihgojkbmepcdlnafi"},
        {"last component", "https://chromewebstore.google.com/detail/mirvak/aaaabbbbccccddddeeeeffffgggghhhh"},
        {"not an address", "chromewebstore"},
    };
    for (const auto& [name, address] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SystemBrowserSetup::validStoreURL(address), std::nullopt);
        EXPECT_TRUE(make(address).usesUnpackedExtension());
    }
    EXPECT_EQ(SystemBrowserSetup::validStoreURL(storeURL), storeURL);
}

TEST_F(SystemBrowserSetupTest, NamesAndPagesOfTheBrowsers) {
    EXPECT_EQ(SystemBrowserSetup::displayName("edge"), "Microsoft Edge");
    EXPECT_EQ(SystemBrowserSetup::displayName("brave"), "Brave");
    EXPECT_EQ(SystemBrowserSetup::displayName("chromium"), "Chromium");
    EXPECT_EQ(SystemBrowserSetup::extensionsPage("edge"), "edge://extensions");
    EXPECT_EQ(SystemBrowserSetup::extensionsPage("brave"), "brave://extensions");
    EXPECT_EQ(SystemBrowserSetup::extensionsPage("chromium"), "chrome://extensions");
}

} // namespace
} // namespace mirvak
