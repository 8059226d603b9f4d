// Google Drive backup across processes: the cloud console signs in through
// the desktop's https handler (a fake browser), keeps everything in a real
// keyring on a private bus, and uploads to a fake Drive over HTTPS; a
// console killed part way resumes the same Drive session in the next one.
#include "Mirvak/cloud/CloudUploadState.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Date.h"
#include "tests/support/FakeDrive.h"
#include "tests/support/FileContents.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

// Runs the cloud console as real child processes against a private keyring and a fake Drive, then
// checks what they printed, stored and sent. The fixture copies this process's environment, strips
// what would identify a desktop, and registers a fake browser in the keyring's home. A sign-in
// reaches that browser only after importClient has run, and each console run goes through start,
// either directly or by way of outputOf. The keyring, the library folder and the fake Drive
// outlive the single processes, which is how a later run can pick up what a killed one left
// behind.
extern char** environ;

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::FakeDrive;
using test::readFile;
using test::writeFile;

const fs::path helpers = fs::path(MIRVAK_BINARY_DIR) / "tests";
// 4 MiB, 4194304 bytes. The upload test waits for a progress line at three of these, "progress
// 12582912".
constexpr std::int64_t chunk = 4 * 1024 * 1024;
// Must keep the "GOCSPX" start: expectNoSecrets searches for that fragment, so a value without it
// could be printed unnoticed.
const std::string clientSecret = "GOCSPX-console-secret";

// The same seed gives the same bytes. Only whole 8-byte words are filled, so a size that is no
// multiple of 8 keeps zeros at its end: 20 bytes get two words and four zeros. The 40 MiB used
// below divides evenly.
std::string noise(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::mt19937_64 random(seed);
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t word = random();
        bytes.replace(at, 8, reinterpret_cast<const char*>(&word), 8);
    }
    return bytes;
}

class GoogleDriveConsoleProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no console runs without a
        // keyring.
        ASSERT_TRUE(keyring.started());
        registerBrowser("");

        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // Split at the first equals sign, since a value may contain more of them: "A=b=c"
            // becomes A with the value "b=c".
            const std::size_t equals = text.find('=');
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
        // A desktop of no known kind, so that the generic handler lookup
        // decides. It consults the scheme handlers only where a display is
        // named; the test's own, or a name no server answers to, which
        // only makes the desktop detection find no desktop of a known kind.
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "DESKTOP", "KDE_FULL_SESSION",
              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER",
              "WAYLAND_DISPLAY"}) {
            environment.erase(name);
        }
        // The lookup creates the entry if it is absent, so an unset and an empty DISPLAY are both
        // replaced.
        if (environment["DISPLAY"].empty()) {
            environment["DISPLAY"] = ":0";
        }
    }

    // Handed to the fake browser as its --log argument. The file's absence is the sign that no
    // browser was opened.
    fs::path browserLog() const { return keyring.home() / "browser.log"; }

    // The desktop's handler of https addresses is the fake browser,
    // registered as a user's browser is: a desktop entry and the user's
    // default for the scheme.
    void registerBrowser(const std::string& flags) {
        // The flags are appended directly to the log path, so a non-empty value needs its own
        // leading space, as in " --decline". The handler lookup puts the address in place of %u.
        writeFile(keyring.home() / "data" / "applications" / "mirvak-fake-browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + (helpers / "fake-browser").string() +
                      " --log " + browserLog().string() + flags + " %u\nMimeType=x-scheme-handler/https;\n");
        writeFile(keyring.home() / "config" / "mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/https=mirvak-fake-browser.desktop\n");
    }

    // Goes through outputOf, so an import that fails, or that echoes the secret, already fails the
    // test here.
    void importClient() {
        const fs::path clientFile = keyring.home() / "client_secret.json";
        writeFile(clientFile, nlohmann::json{{"installed",
                                              {{"client_id", "1234-abc.apps.googleusercontent.com"},
                                               {"client_secret", clientSecret},
                                               {"redirect_uris", {"http://localhost"}}}}}
                                  .dump());
        outputOf({"import-client", clientFile.string()});
    }

    // Returns a console that is still running; the caller reads its streams and waits for it or
    // kills it. The trust and connection options come before the command: they make the console
    // accept the test's certificate and reach the fake Drive.
    ChildProcess start(std::vector<std::string> command) {
        std::vector<std::string> arguments{"--trust", test::TestAuthority::shared().certificate().string()};
        for (const std::string& entry : drive.connectEntries()) {
            arguments.insert(arguments.end(), {"--connect-to", entry});
        }
        arguments.insert(arguments.end(), command.begin(), command.end());
        ChildProcess::Options options;
        options.executable = helpers / "cloud-console";
        options.arguments = std::move(arguments);
        options.environment = environment;
        options.standardError = ChildProcess::Stream::pipe;
        return ChildProcess(std::move(options));
    }

    // The whole standard output of a console run that must succeed; no
    // run ever prints a token or the client's secret.
    std::string outputOf(std::vector<std::string> command) {
        ChildProcess child = start(std::move(command));
        std::string output = child.readAll();
        const std::string errors = child.readAllStandardError();
        // Not fatal, so the output is returned even after a failed run; callers that cut off the
        // last character assert first that there is one.
        EXPECT_TRUE(child.wait().succeeded()) << errors;
        expectNoSecrets(output + errors);
        return output;
    }

    static void expectNoSecrets(const std::string& printed) {
        // Fragments rather than whole values, so that differently numbered tokens are caught too:
        // "access-" is how the bearer tokens checked in the upload test begin.
        for (const char* secret : {"access-", "refresh-token", "GOCSPX", "fake-code"}) {
            EXPECT_EQ(printed.find(secret), std::string::npos) << secret << " in: " << printed;
        }
    }

    test::PrivateKeyring keyring;
    FakeDrive drive;
    std::map<std::string, std::string> environment;
};

TEST_F(GoogleDriveConsoleProcessesTest, ASignedInQueueKilledAfterThreeChunksFinishesTheSameDriveSession) {
    test::TemporaryFolder folder;
    importClient();

    std::string connection = outputOf({"sign-in"});
    ASSERT_FALSE(connection.empty());
    connection.pop_back(); // the line's end
    EXPECT_EQ(readFile(browserLog()),
              "HTTP/1.1 200 OK\tYou can return to Mirvak. No recording has been uploaded yet.\n");
    // One exchange of the code for tokens, made during the sign-in itself.
    const auto exchanges = drive.requests(FakeDrive::Kind::token);
    ASSERT_EQ(exchanges.size(), 1u);

    // A meeting of 40 MiB.
    const fs::path root = folder.path() / "Mirvak";
    const Archive archive(root);
    Meeting meeting("Planning", 1000, {});
    meeting.startedAt = Date::parseISO8601("2024-03-05T10:15:07Z");
    meeting.state = SessionState::finalized;
    const fs::path meetingFolder = archive.create(meeting);
    writeFile(meetingFolder / "segment.mov", noise(40 << 20, 23));
    writeFile(meetingFolder / "transcripts" / "r1" / "transcript.json", R"({"utterances":[]})");

    std::string job =
        outputOf({"--library", root.string(), "enqueue", meetingFolder.string(), "googleDrive", connection, "--approve"});
    ASSERT_FALSE(job.empty());
    job.pop_back();

    {
        ChildProcess first = start({"--library", root.string(), "run"});
        std::string printed;
        // Stops at the third chunk's progress line. If the console ends before that, readLine
        // returns nothing, the loop ends too, and the checks below report the printed text.
        while (auto line = first.readLine()) {
            printed += *line + "\n";
            if (*line == "progress " + std::to_string(3 * chunk)) {
                break;
            }
        }
        // SIGKILL cannot be handled, so the process gets no chance to save anything: the next run
        // has only what was already on disk and in the keyring.
        first.kill();
        EXPECT_EQ(first.wait().signal, SIGKILL) << first.readAllStandardError();
        ASSERT_NE(printed.find("progress " + std::to_string(3 * chunk)), std::string::npos) << printed;
        expectNoSecrets(printed);
    }
    const fs::path queueFile = Archive::supportRoot(root) / "CloudUploads" / "queue.json";
    const CloudUploadState killed = CloudUploadState::decode(readFile(queueFile));
    ASSERT_EQ(killed.jobs.size(), 1u);
    ASSERT_TRUE(killed.jobs[0].package);
    const CloudPreparedPackage package = *killed.jobs[0].package;
    // The segment alone is 41943040 bytes, so a package that contains it along with the meeting's
    // other files must be larger.
    ASSERT_GT(package.bytes, std::int64_t{40} << 20);
    // The first process opened the session itself and had no reason to ask for its status.
    EXPECT_TRUE(drive.requests(FakeDrive::Kind::sessionStatus).empty());

    const std::string finished = outputOf({"--library", root.string(), "run"});
    EXPECT_NE(finished.find(job + " googleDrive uploaded " + std::to_string(package.bytes) + " "), std::string::npos)
        << finished;

    // One status query, and then the bytes Drive did not hold yet, each
    // once, in one session.
    const auto requests = drive.requests();
    std::int64_t committed = 0;
    std::int64_t resent = 0;
    std::int64_t statusQueries = 0;
    std::string firstRangeAfter;
    for (const auto& request : requests) {
        if (request.kind == FakeDrive::Kind::sessionStatus) {
            ++statusQueries;
        } else if (request.kind == FakeDrive::Kind::chunk) {
            (statusQueries == 0 ? committed : resent) += request.bodyBytes;
            if (statusQueries == 1 && firstRangeAfter.empty()) {
                firstRangeAfter = request.contentRange;
            }
        }
    }
    EXPECT_EQ(statusQueries, 1);
    EXPECT_EQ(drive.requests(FakeDrive::Kind::openSession).size(), 1u);
    // At least, not exactly: the console may have sent another chunk between printing the line and
    // being killed. The checks that follow therefore use the counted bytes. With 12582912
    // committed, the next range has to start with "bytes 12582912-".
    EXPECT_GE(committed, 3 * chunk);
    EXPECT_EQ(resent, package.bytes - committed);
    EXPECT_EQ(firstRangeAfter.rfind("bytes " + std::to_string(committed) + "-", 0), 0u) << firstRangeAfter;

    // Verified and recorded with Drive's file.
    const std::string fileID = outputOf({"--library", root.string(), "receipt", job});
    ASSERT_EQ(fileID, "drive-file-1\n");
    const auto stored = drive.file("drive-file-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size, package.bytes);
    // Equal checksums show that the parts sent by the two processes join into the package without
    // a gap or an overlap.
    EXPECT_EQ(stored->sha256Checksum, package.sha256);
    EXPECT_EQ(stored->appProperties["mirvakMeetingID"], meeting.id());
    for (const auto& request : requests) {
        // Token requests are left out because they are what supplies the access token in the first
        // place.
        if (request.kind != FakeDrive::Kind::token) {
            EXPECT_EQ(request.authorization.rfind("Bearer access-", 0), 0u) << request.target;
        }
    }
    // The queue file holds no token, code or secret either.
    expectNoSecrets(readFile(queueFile));
}

TEST_F(GoogleDriveConsoleProcessesTest, SigningInNeedsAClientAndADeclineInTheBrowserConnectsNothing) {
    ChildProcess early = start({"sign-in"});
    EXPECT_EQ(early.readAll(), "");
    EXPECT_EQ(early.readAllStandardError(), "Import a Google Desktop OAuth client in Settings before connecting.\n");
    EXPECT_EQ(early.wait().code, 1);
    EXPECT_FALSE(fs::exists(browserLog())) << "no browser opened";

    importClient();
    // Replaces the entry written by SetUp, so the next sign-in opens a browser that declines.
    registerBrowser(" --decline");
    ChildProcess declined = start({"sign-in"});
    EXPECT_EQ(declined.readAll(), "");
    EXPECT_EQ(declined.readAllStandardError(), "Google sign-in was declined. Your recordings are unchanged.\n");
    EXPECT_EQ(declined.wait().code, 1);
    EXPECT_EQ(readFile(browserLog()),
              "HTTP/1.1 200 OK\tYou can return to Mirvak. No recording has been uploaded yet.\n");
    // A decline brings no code, so there is nothing to exchange.
    EXPECT_TRUE(drive.requests(FakeDrive::Kind::token).empty());
}

} // namespace
} // namespace mirvak
