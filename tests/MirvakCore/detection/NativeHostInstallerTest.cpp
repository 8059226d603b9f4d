#include "MirvakCore/detection/NativeHostInstaller.h"

#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/detection/DetectionInputError.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> origins{"chrome-extension://hgojkbmepcdlnafihgojkbmepcdlnafi/"};

mode_t permissions(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class NativeHostInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(executable.parent_path());
        test::writeFile(executable, "#!/bin/sh\n");
        fs::permissions(executable, fs::perms::owner_all);
    }
    fs::path install(const std::string& browser) {
        return NativeHostInstaller::install(browser, executable, config, data, origins);
    }

    test::TemporaryFolder temporary;
    fs::path executable = temporary.path() / "bin" / "Mirvak";
    fs::path config = temporary.path() / "config";
    fs::path data = temporary.path() / "data";
    fs::path launchers = data / "Mirvak" / "Detection" / "NativeHosts";
};

TEST_F(NativeHostInstallerTest, WritesAPrivateLauncherAndTheManifest) {
    const fs::path manifest = install("chromium");
    EXPECT_EQ(manifest, config / "chromium" / "NativeMessagingHosts" / "local.mirvak.detector.json");
    const nlohmann::json written = json::parse(test::readFile(manifest));
    const fs::path launcher = launchers / "chromium-host";
    EXPECT_EQ(written, (nlohmann::json{{"allowed_origins", origins},
                                       {"description", "Mirvak local meeting detection"},
                                       {"name", "local.mirvak.detector"},
                                       {"path", launcher.string()},
                                       {"type", "stdio"}}));
    EXPECT_EQ(test::readFile(launcher),
              "#!/bin/sh\nexec '" + executable.string() + "' --native-host chromium \"$@\"\n");
    EXPECT_EQ(permissions(launcher), 0700u);
    EXPECT_EQ(permissions(launchers), 0700u);
    EXPECT_TRUE(NativeHostInstaller::isInstalled("chromium", config));
    EXPECT_FALSE(NativeHostInstaller::isInstalled("edge", config));

    install("chromium");
    install("chrome");
    EXPECT_EQ(entries(launchers), 2u);
    EXPECT_EQ(entries(manifest.parent_path()), 1u);
    EXPECT_EQ(entries(config / "google-chrome" / "NativeMessagingHosts"), 1u);
}

TEST_F(NativeHostInstallerTest, RefusesWithoutABuiltExecutableAndCreatesNothing) {
    const fs::path plain = temporary.path() / "bin" / "plain";
    test::writeFile(plain, "");
    // name, browser key, executable
    const struct {
        const char* name;
        std::string browser;
        fs::path executable;
    } cases[] = {
        {"an unknown browser", "safari", executable},
        {"a relative path", "chrome", "bin/Mirvak"},
        {"a missing file", "chrome", temporary.path() / "bin" / "missing"},
        {"a file without execute permission", "chrome", plain},
        {"a folder", "chrome", temporary.path() / "bin"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            NativeHostInstaller::install(row.browser, row.executable, config, data, origins);
            ADD_FAILURE() << "installed";
        } catch (const DetectionInputError& error) {
            EXPECT_EQ(error.description(), "Build Mirvak before installing its browser bridge");
        }
        EXPECT_FALSE(fs::exists(config));
        EXPECT_FALSE(fs::exists(data));
    }
}

TEST(NativeHostInstaller, QuotesInTheExecutablePathAreEscapedForTheShell) {
    EXPECT_EQ(NativeHostInstaller::launcherScript("chromium", "/tmp/a'b/app"),
              "#!/bin/sh\nexec '/tmp/a'\\''b/app' --native-host chromium \"$@\"\n");
}

TEST_F(NativeHostInstallerTest, WhatCountsAsInstalled) {
    const fs::path manifest = config / "google-chrome" / "NativeMessagingHosts" / "local.mirvak.detector.json";
    // name, manifest text ("" for none), whether chrome counts as installed
    const struct {
        const char* name;
        std::string text;
        bool installed;
    } cases[] = {
        {"no manifest", "", false},
        {"an array", "[]", false},
        {"a numeric path", R"({"path": 3})", false},
        {"a path to a file without execute permission", R"({"path": ")" + manifest.string() + R"("})", false},
        {"a path to an executable", R"({"path": ")" + executable.string() + R"("})", true},
        {"broken JSON", "{", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove_all(config);
        if (!row.text.empty()) {
            fs::create_directories(manifest.parent_path());
            test::writeFile(manifest, row.text);
        }
        EXPECT_EQ(NativeHostInstaller::isInstalled("chrome", config), row.installed);
    }
    EXPECT_FALSE(NativeHostInstaller::isInstalled("safari", config));
}

TEST(BrowserIdentity, AllowedOriginsAreTheProductsAndWellFormedExtraIds) {
    std::vector<std::string> ignored;
    const auto allowed = BrowserIdentity::allowedOrigins(
        {"abcdefghijklmnopabcdefghijklmnop", "abcdefghijklmnopabcdefghijklmnoq", "short",
         "abcdefghijklmnopabcdefghijklmnop"},
        &ignored);
    EXPECT_EQ(allowed, (std::vector<std::string>{"chrome-extension://hgojkbmepcdlnafihgojkbmepcdlnafi/",
                                                 "chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}));
    EXPECT_EQ(ignored, (std::vector<std::string>{"abcdefghijklmnopabcdefghijklmnoq", "short"}));
}

} // namespace
} // namespace mirvak
