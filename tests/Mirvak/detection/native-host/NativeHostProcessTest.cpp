// The two browser-bridge run modes of the real executable, started by hand
// the way the browser and a user start them, without a session bus.
#include "MirvakCore/detection/BrowserIdentity.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Json.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Starts MIRVAK_EXECUTABLE as a child process and judges it from outside: by exit status, by the
// text on its two output streams and by files it leaves. The tests share mirvak(), which runs the
// program with its home, configuration and data below a temporary folder. GoogleTest builds a new
// fixture for each test, so what one test installs or stores is gone for the next. frame() makes
// the standard input a browser would send.
const std::string productOrigin = BrowserIdentity::origin(BrowserIdentity::extensionID);

// Puts the payload's byte count in front, in four bytes with the lowest first whatever the host's
// byte order. A payload of 300 bytes, 0x12c, gets the header 2c 01 00 00.
std::string frame(const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string header(4, '\0');
    for (int i = 0; i < 4; ++i) {
        header[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
    return header + payload;
}

class NativeHostProcessTest : public ::testing::Test {
protected:
    ChildProcess::Output mirvak(const std::vector<std::string>& arguments, const std::string& input = {}) const {
        ChildProcess::Options options;
        options.executable = MIRVAK_EXECUTABLE;
        options.arguments = arguments;
        auto environment = ChildProcess::currentEnvironment();
        environment.erase("MIRVAK_RUNNING_TESTS");
        environment["HOME"] = (temporary.path() / "home").string();
        environment["XDG_CONFIG_HOME"] = config.string();
        environment["XDG_DATA_HOME"] = data.string();
        // An address with no usable transport makes the connection fail, where an unset variable
        // would let D-Bus look for a bus by itself.
        environment["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
        options.environment = environment;
        return ChildProcess::run(options, input);
    }

    test::TemporaryFolder temporary;
    // Members are initialised in the order they are declared, so temporary must stay above the two
    // paths built from it.
    fs::path config = temporary.path() / "config";
    fs::path data = temporary.path() / "data";
};

TEST_F(NativeHostProcessTest, RefusedCallersAndFramingFaultsEndWithStatusOneAndOneLine) {
    // name, browser key, origin, standard input, the line on standard error
    const struct {
        const char* name;
        std::string browser;
        std::string origin;
        std::string input;
        std::string expected;
    } cases[] = {
        {"a wrong origin", "chromium", "chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/", "",
         "Native host caller is not allowed"},
        {"a wrong browser key", "safari", productOrigin, "", "Native host caller is not allowed"},
        {"a header of 65,537 bytes", "chromium", productOrigin, std::string("\x01\x00\x01\x00", 4),
         "Native message size exceeds limit"},
        {"a truncated frame", "chromium", productOrigin, frame("{\"kind\":\"ping\"}").substr(0, 9),
         "Truncated native message"},
    };
    // The header 01 00 01 00 reads as 1 + 65,536 = 65,537 and is refused though no payload
    // follows. The truncated frame announces 15 bytes and brings 5, since 4 of the 9 kept are
    // header.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto output = mirvak({"--native-host", row.browser, row.origin}, row.input);
        EXPECT_EQ(output.status.code, 1);
        EXPECT_EQ(output.standardError, "Mirvak native bridge: " + row.expected + "\n");
        EXPECT_EQ(output.standardOutput, "");
    }
}

TEST_F(NativeHostProcessTest, AnEmptyInputEndsWithStatusZeroAndNoOutput) {
    // Input that ends before a header begins is a normal end, unlike input that ends inside a
    // frame.
    const auto output = mirvak({"--native-host", "chromium", productOrigin, "ignored"});
    EXPECT_EQ(output.status.code, 0);
    EXPECT_EQ(output.standardOutput, "");
    EXPECT_EQ(output.standardError, "");
}

TEST_F(NativeHostProcessTest, AHandshakeWithoutABusIsAnsweredWithTheApplicationAway) {
    const auto output = mirvak({"--native-host", "chromium", productOrigin},
                               frame(R"({"kind":"ping","schemaVersion":1,"extensionVersion":"2.1.1"})"));
    EXPECT_EQ(output.status.code, 0);
    EXPECT_EQ(output.standardError, "");
    // The reply carries a four-byte header too, which substr(4) drops; the assertion stops the
    // test first if nothing stands behind it.
    ASSERT_GT(output.standardOutput.size(), 4u);
    const nlohmann::json reply = json::parse(output.standardOutput.substr(4));
    EXPECT_EQ(reply["kind"], "ack");
    EXPECT_EQ(reply["appRunning"], false);
    EXPECT_TRUE(fs::exists(data / "Mirvak" / "Detection" / "Bridge" / "presence" / "chromium.json"));
}

TEST_F(NativeHostProcessTest, TheInstallerWritesForTheRunningExecutable) {
    const auto output = mirvak({"--install-browser-bridge", "chromium"});
    const fs::path manifest = config / "chromium" / "NativeMessagingHosts" / "local.mirvak.detector.json";
    EXPECT_EQ(output.status.code, 0) << output.standardError;
    EXPECT_EQ(output.standardOutput, "Installed browser bridge: " + manifest.string() + "\n");
    EXPECT_EQ(output.standardError, "");
    const nlohmann::json written = json::parse(test::readFile(manifest));
    EXPECT_EQ(written["allowed_origins"], nlohmann::json::array({productOrigin}));
    // The manifest's path leads to a shell script, not to the executable: the script puts the mode
    // and the browser key before the arguments the browser passes.
    const std::string launcher = test::readFile(written["path"].get<std::string>());
    EXPECT_EQ(launcher, "#!/bin/sh\nexec '" + fs::canonical(MIRVAK_EXECUTABLE).string() +
                            "' --native-host chromium \"$@\"\n");

    const auto refused = mirvak({"--install-browser-bridge", "safari"});
    EXPECT_EQ(refused.status.code, 1);
    EXPECT_EQ(refused.standardError, "Bridge installation failed: Build Mirvak before installing its browser bridge\n");
    EXPECT_EQ(refused.standardOutput, "");
}

TEST_F(NativeHostProcessTest, ExtraExtensionIdsFromTheUserDefaultsAreAllowedAndMalformedOnesNamed) {
    fs::create_directories(config / "Mirvak");
    test::writeFile(config / "Mirvak" / "defaults.json",
                    R"({"detection.extraBrowserExtensionIDs": ["abcdefghijklmnopabcdefghijklmnop", "bad"]})");
    const auto output = mirvak({"--native-host", "chromium", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/"});
    // The input is empty, so status 0 shows that the added origin passed the caller check; the bad
    // entry costs only a line on standard error.
    EXPECT_EQ(output.status.code, 0);
    EXPECT_EQ(output.standardError,
              "Mirvak native bridge: ignoring malformed extension id \"bad\" in detection.extraBrowserExtensionIDs\n");
}

} // namespace
} // namespace mirvak
