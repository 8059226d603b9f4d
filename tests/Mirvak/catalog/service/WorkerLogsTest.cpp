/*
 * Checks how the catalog service finds the worker logs of a failed processing job, and with which
 * message it turns a job down. The fixture builds a meeting on disk, gives it a log folder and
 * fills in a job that passes, so a test can spoil one thing and read the outcome. Lookups go
 * through list(), and refusal() wraps it where an error text is expected. Tests change the folders
 * and the job in place, so the steps inside a test depend on their order. The closing test covers
 * the hex-digit helper alone.
 */
#include "Mirvak/catalog/service/CatalogService.h"

#include "MirvakCore/platform/Error.h"
#include "tests/Mirvak/catalog/service/LibraryFixture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

const std::string jobID(64, 'a');
// The tokens differ in their first character, and '0' < '1' < 'F' fixes the sorted order as A, B,
// C.
const std::string tokenA = "0A1B2C3D-0000-4000-8000-00000000000A";
const std::string tokenB = "1A1B2C3D-0000-4000-8000-00000000000B";
const std::string tokenC = "FA1B2C3D-0000-4000-8000-00000000000C";

class WorkerLogsTest : public test::LibraryFixture {
protected:
    void SetUp() override {
        meetingFolder = addMeeting();
        logs = meetingFolder / "processing" / "worker-logs";
        fs::create_directories(logs);
        job.id = jobID;
        job.state = ProcessingJobState::failed;
        job.request.meetingID = meetingAt(meetingFolder).id();
        job.request.directory = meetingFolder.string();
    }
    std::vector<fs::path> list() { return service.workerLogURLs(job).get(); }
    std::string refusal() {
        return catalogMessage([&] { list(); });
    }
    void touch(const std::string& name) const { writeFile(logs / name, "log"); }

    // The base class is constructed before this member, so archive() can already be called in the
    // initializer.
    CatalogService service{archive()};
    fs::path meetingFolder;
    fs::path logs;
    ProcessingJob job;
};

TEST_F(WorkerLogsTest, ReturnsOnlyThisJobsRegularLogFilesSortedByName) {
    // Written in the order C, A, B, so a listing in order of creation would not match the expected
    // one.
    touch(jobID + "-" + tokenC + ".log");
    touch(jobID + "-" + tokenA + ".log");
    touch(jobID + "-" + tokenB + ".log");
    touch(jobID + "-" + tokenA + ".json");                  // the attempt's configuration
    touch(std::string(64, 'b') + "-" + tokenA + ".log");   // another job
    touch(jobID + "-0a1b2c3d-0000-4000-8000-00000000000a.log"); // lower-case token
    touch(jobID + "-not-a-uuid-at-all-but-thirty-six-chr.log");
    touch(jobID + "-" + tokenA + ".log.old");
    // The link has a well-formed name and points to a log that is listed, so only its being a link
    // can keep it out. The directory below does the same for non-files.
    fs::create_symlink(logs / (jobID + "-" + tokenA + ".log"), logs / (jobID + "-" + std::string(
                                                                             "2A1B2C3D-0000-4000-8000-00000000000D") +
                                                                         ".log"));
    fs::create_directory(logs / (jobID + "-3A1B2C3D-0000-4000-8000-00000000000E.log"));

    const std::vector<fs::path> expected{logs / (jobID + "-" + tokenA + ".log"), logs / (jobID + "-" + tokenB + ".log"),
                                         logs / (jobID + "-" + tokenC + ".log")};
    EXPECT_EQ(list(), expected);
    EXPECT_EQ(service.workerLogsFolder(job).get(), logs);
}

TEST_F(WorkerLogsTest, OnlyFailedJobsWithLowerCaseIdsOfSixtyFourDigits) {
    touch(jobID + "-" + tokenA + ".log");
    const std::string message = "Choose a failed processing job to show its logs.";
    for (ProcessingJobState state :
         {ProcessingJobState::queued, ProcessingJobState::running, ProcessingJobState::succeeded}) {
        job.state = state;
        EXPECT_EQ(refusal(), message);
    }
    job.state = ProcessingJobState::failed;
    // Each id breaks one rule: upper case, one digit short, one digit too many, and the right
    // length with a letter past 'f'.
    for (const std::string& id : {std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a'),
                                  std::string(63, 'a') + "g"}) {
        job.id = id;
        EXPECT_EQ(refusal(), message) << id;
    }
}

TEST_F(WorkerLogsTest, MissingOrEmptyLogFolders) {
    fs::remove_all(meetingFolder / "processing");
    EXPECT_EQ(refusal(), "No worker logs remain for this processing job.");
    fs::create_directory(meetingFolder / "processing");
    EXPECT_EQ(refusal(), "No worker logs remain for this processing job.");
    fs::create_directory(logs);
    // The folder now exists and holds a file of this job, but not a log, which gives a different
    // message from a missing folder.
    touch(jobID + "-" + tokenA + ".json");
    EXPECT_EQ(refusal(), "No matching worker logs remain for this processing job.");
}

TEST_F(WorkerLogsTest, FoldersOutsideTheLiveArchiveOrNamedOddly) {
    touch(jobID + "-" + tokenA + ".log");
    job.request.directory = fs::relative(meetingFolder, base()).string();
    EXPECT_EQ(refusal(), "The processing job is not in the live archive.");
    // As text this normalises back to the meeting's own path, yet it is refused because of the
    // ".." inside it.
    job.request.directory = (root() / "2025" / ".." / meetingFolder.lexically_relative(root())).string();
    EXPECT_EQ(refusal(), "The processing job is not in the live archive.");
    job.request.directory = base().string();
    EXPECT_EQ(refusal(), "The processing job is outside the live archive or is in Trash.");

    fs::create_directories(root() / ".trash");
    // This moves the meeting away for good, so it has to be the last case here.
    fs::rename(meetingFolder, root() / ".trash" / "T1");
    job.request.directory = (root() / ".trash" / "T1").string();
    EXPECT_EQ(refusal(), "The processing job is outside the live archive or is in Trash.");
}

TEST_F(WorkerLogsTest, SymbolicLinksAnywhereOnTheWayAreRefused) {
    touch(jobID + "-" + tokenA + ".log");
    const std::string linked = "The meeting and processing log folders cannot be symbolic links or non-directory files.";

    // The worker-logs folder itself.
    fs::rename(logs, meetingFolder / "processing" / "real-logs");
    fs::create_directory_symlink(meetingFolder / "processing" / "real-logs", logs);
    EXPECT_EQ(refusal(), linked);
    // fs::remove deletes the link and not its target, so the folder can be renamed back. The
    // listing of one file then shows that the link alone caused the refusal.
    fs::remove(logs);
    fs::rename(meetingFolder / "processing" / "real-logs", logs);
    EXPECT_EQ(list().size(), 1u);

    // A day folder between the root and the meeting.
    const fs::path day = meetingFolder.parent_path();
    fs::rename(day, base() / "moved-day");
    fs::create_directory_symlink(base() / "moved-day", day);
    EXPECT_EQ(refusal(), linked);
}

TEST_F(WorkerLogsTest, TheManifestMustBeARealFileOfTheJobsMeeting) {
    touch(jobID + "-" + tokenA + ".log");
    job.request.meetingID = "another";
    EXPECT_EQ(refusal(), "The meeting at this location has changed. Reload the archive.");
    job.request.meetingID = "";
    EXPECT_EQ(refusal(), "The meeting at this location has changed. Reload the archive.");

    // The right id is put back first, otherwise the changed-meeting message would hide the
    // manifest check.
    job.request.meetingID = meetingAt(meetingFolder).id();
    fs::rename(meetingFolder / "manifest.json", base() / "manifest.json");
    fs::create_symlink(base() / "manifest.json", meetingFolder / "manifest.json");
    EXPECT_EQ(refusal(), "The meeting manifest is not a regular file or is a symbolic link.");

    fs::remove(meetingFolder / "manifest.json");
    // The error type and its errno matter here, not a message, so the call bypasses refusal().
    try {
        list();
        FAIL() << "listed without a manifest";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST_F(WorkerLogsTest, StopsWhenTheCallerCancels) {
    touch(jobID + "-" + tokenA + ".log");
    std::stop_source source;
    // Stop is requested before the call, so the result does not depend on timing.
    source.request_stop();
    EXPECT_THROW(service.workerLogURLs(job, source.get_token()).get(), CancellationError);
}

TEST(HexDigitTest, OnlyLowerCaseHexadecimalDigitsPass) {
    EXPECT_FALSE(containsNonLowercaseHexDigit(""));
    EXPECT_FALSE(containsNonLowercaseHexDigit("0123456789abcdef"));
    EXPECT_TRUE(containsNonLowercaseHexDigit("A"));
    EXPECT_TRUE(containsNonLowercaseHexDigit("g"));
    // These two bytes are "é" in UTF-8. Both lie above the ASCII range and are negative where char
    // is signed.
    EXPECT_TRUE(containsNonLowercaseHexDigit("\xc3\xa9"));
}

} // namespace
} // namespace mirvak
