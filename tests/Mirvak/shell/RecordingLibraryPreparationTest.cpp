/*
 * Checks what happens before the recording library can be used: deciding from process list lines
 * whether another recorder runs, then moving an old library to its new place or refusing to. Each
 * preparation test builds both places inside a temporary folder and injects the process list
 * through Options, so the outcome depends on neither the real processes nor the real folders.
 * Calling get() on the result of prepare() yields the library root or raises the refusal, after
 * which the tests look at the disk to see what was left alone. The last test reads the real
 * process list instead.
 */
#include "Mirvak/shell/RecordingLibraryError.h"
#include "Mirvak/shell/RecordingLibraryPreparation.h"
#include "MirvakCore/archive/library/store/ArchiveMigrationError.h"
#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/processing/ProcessingArchiveRelocation.h"
#include "MirvakCore/processing/ProcessingPlanner.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <filesystem>
#include <string>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// Compared as a whole, so a change to the wording of the refusal has to be made here too.
const std::string otherRecorder = "Another copy of Mirvak is running. Finish any recording and quit that copy, then "
                                  "try again. Your recordings have not been moved.";

// Columns: name, one line of `ps -o pid=,command=`, whether it is another
// recorder for a process whose own pid is 100.
struct LineCase {
    const char* name;
    // Raw bytes as listed, with the pid perhaps padded by blanks and the command not necessarily
    // valid UTF-8.
    std::string line;
    bool other;
};

class OtherRecorderLineTest : public testing::TestWithParam<LineCase> {};

// The own pid is 100 in each row, so a line with pid 100 is not another recorder even when it
// carries a worker flag.
TEST_P(OtherRecorderLineTest, Decides) {
    EXPECT_EQ(RecordingLibraryPreparation::isOtherRecorder(GetParam().line, 100), GetParam().other);
}

// The program name has to match in full: MirvakWidgets and Mirvak_shell_tests do not count. A
// worker flag also counts behind another program, as with valgrind, while vim with a path ending
// in Mirvak does not. Among the modes, capture and processing workers count, but helpers, probes,
// the native host and the search provider do not. The pid is parsed strictly enough that
// 4294967396, which is 2^32 + 100, is no match, though a leading plus is accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, OtherRecorderLineTest,
    testing::Values(
        LineCase{"applicationByPath", "  4242 /usr/bin/Mirvak", true},
        LineCase{"applicationByName", "4242 Mirvak", true},
        LineCase{"applicationWithArguments", "4242 /opt/Mirvak/Mirvak --started-at-login", true},
        LineCase{"ownProcess", "  100 /usr/bin/Mirvak", false},
        LineCase{"ownProcessAsWorker", "100 /usr/bin/Mirvak --capture-worker /tmp/x.json", false},
        LineCase{"captureWorker", "77 /usr/bin/Mirvak --capture-worker /tmp/r/capture-request.json", true},
        LineCase{"processingWorker", "77 /usr/bin/Mirvak --processing-worker /tmp/job.json", true},
        LineCase{"workerOfAProgramStartedThroughAnotherTool", "77 valgrind /b/Mirvak --capture-worker r.json", true},
        LineCase{"strayHelperDoesNotCount", "77 /usr/bin/Mirvak --speech-helper --watch", false},
        LineCase{"helperSupervisorDoesNotCount", "77 /usr/bin/Mirvak --processing-helper-supervisor /s -- x", false},
        LineCase{"commandLineClientDoesNotCount", "77 /usr/bin/Mirvak intent start-recording", false},
        LineCase{"permissionProbeDoesNotCount", "77 /usr/bin/Mirvak --check-screen-permission", false},
        LineCase{"browserGuideIsTheApplication", "77 /usr/bin/Mirvak --show-browser-guide", true},
        LineCase{"nativeHostDoesNotCount", "77 /usr/bin/Mirvak --native-host chrome chrome-extension://x/", false},
        LineCase{"searchProviderDoesNotCount", "77 /usr/bin/Mirvak --search-provider", false},
        LineCase{"searchActivityIsTheApplication", "77 /usr/bin/Mirvak --search-activity item 6F1C", true},
        LineCase{"nameOnlyStartsWithTheProduct", "77 /build/tests/Mirvak_shell_tests", false},
        LineCase{"nameWithSuffix", "77 /usr/bin/MirvakWidgets", false},
        LineCase{"nameInsideAPathOnly", "77 /home/u/Mirvak/tool --capture", false},
        LineCase{"editorOpeningAFileNamedLikeIt", "77 vim /src/Mirvak", false},
        LineCase{"latin1BytesInAnotherCommand", std::string("77 /usr/bin/less caf\xE9.txt"), false},
        LineCase{"latin1BytesInAWorkerPath",
                 std::string("77 /home/Ren\xE9/Mirvak --capture-worker /tmp/caf\xE9/r.json"), true},
        LineCase{"pidWithPlus", "+77 /usr/bin/Mirvak", true},
        LineCase{"pidNotANumber", "abc /usr/bin/Mirvak", false},
        LineCase{"pidBeyond32Bits", "4294967396 /usr/bin/Mirvak", false},
        LineCase{"noCommand", "77", false},
        LineCase{"blank", "   ", false}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Options for a library under root, with the old and new places in separate trees (support and
// Videos), so a test can tell from the disk which one was touched. The list is captured by value,
// so it stays valid after this function returns.
RecordingLibraryPreparation::Options listing(std::string output, const fs::path& root) {
    RecordingLibraryPreparation::Options options;
    options.legacyRoot = root / "support" / "Mirvak" / "Archive";
    options.destinationRoot = root / "Videos" / "Mirvak";
    options.listProcesses = [output] { return output; };
    options.ownProcessID = 100;
    return options;
}

TEST(RecordingLibraryPreparationTest, AnotherRecorderStopsThePreparationBeforeAnythingMoves) {
    test::TemporaryFolder folder;
    test::writeFile(folder.path() / "support/Mirvak/Archive/2024/03/05/A/manifest.json", "{}\n");
    // Only pid 102 is a reason to refuse: 100 is the own process and 101 is another program.
    RecordingLibraryPreparation preparation(
        listing("  100 /usr/bin/Mirvak\n  101 /usr/bin/bash\n  102 /x/Mirvak --capture-worker r.json\n", folder.path()));
    // Caught by hand instead of with EXPECT_THROW, because both the kind and the text of the error
    // are checked.
    try {
        preparation.prepare().get();
        FAIL() << "no error";
    } catch (const RecordingLibraryError& error) {
        EXPECT_EQ(error.kind(), RecordingLibraryError::Kind::otherRecorderRunning);
        EXPECT_EQ(error.description(), otherRecorder);
    }
    // Looks at the parent of the destination, so even an empty folder created before the process
    // check would fail the test.
    EXPECT_FALSE(fs::exists(folder.path() / "Videos"));
}

// Job records name meeting folders in JSON, which holds only text: a
// library under a folder whose name is not UTF-8 would record meetings that
// could never be transcribed, so it is refused before anything is made.
TEST(RecordingLibraryPreparationTest, ALibraryWhosePathIsNotTextIsRefusedUpFront) {
    test::TemporaryFolder folder;
    test::writeFile(folder.path() / "support/Mirvak/Archive/2024/03/05/A/manifest.json", "{}\n");
    RecordingLibraryPreparation::Options options = listing("  100 /usr/bin/Mirvak\n", folder.path());
    // The byte E9 opens a three-byte sequence in UTF-8 and the letter o cannot continue it, so
    // this name is not valid text.
    options.destinationRoot = folder.path() / "Vid\xE9os" / "Mirvak"; // Latin-1, as an older locale names it
    RecordingLibraryPreparation preparation(options);
    try {
        preparation.prepare().get();
        FAIL() << "no error";
    } catch (const RecordingLibraryError& error) {
        EXPECT_EQ(error.kind(), RecordingLibraryError::Kind::locationNotText);
        EXPECT_THAT(error.description(), testing::HasSubstr("could never be transcribed"));
    }
    // The parent is the folder with the Latin-1 name, so this shows that the refusal came before
    // any directory was made.
    EXPECT_FALSE(fs::exists(options.destinationRoot.parent_path()));
    EXPECT_TRUE(fs::exists(options.legacyRoot / "2024/03/05/A/manifest.json"));
}

TEST(RecordingLibraryPreparationTest, MigratesTheOldLibraryWhenNoOtherRecorderRuns) {
    test::TemporaryFolder folder;
    const RecordingLibraryPreparation::Options options = listing("  100 /usr/bin/Mirvak\n", folder.path());
    fs::create_directories(options.legacyRoot);
    // Archive picks the meeting's folder under the root. The test keeps the returned path and
    // later looks for the same relative path under the destination.
    const fs::path legacyFolder = Archive(options.legacyRoot).create(Meeting("Weekly sync", 0, {}));
    const Meeting stored = Archive::read(legacyFolder);
    RecordingLibraryPreparation preparation(options);
    EXPECT_EQ(preparation.prepare().get(), folder.path() / "Videos" / "Mirvak");
    EXPECT_EQ(Archive::read(options.destinationRoot / fs::relative(legacyFolder, options.legacyRoot)).id(),
              stored.id());
}

// Queued jobs name their meeting folders by path: a moved library takes
// its processing state along, so the requests name the new folders.
TEST(RecordingLibraryPreparationTest, AMigratedLibraryKeepsItsQueuedJobsPointingAtTheMovedMeetings) {
    test::TemporaryFolder folder;
    const RecordingLibraryPreparation::Options options = listing("  100 /usr/bin/Mirvak\n", folder.path());
    fs::create_directories(options.legacyRoot);
    Meeting meeting("Weekly sync", 0, {{"application_audio", "Meeting audio", "audio"}});
    meeting.state = SessionState::finalized;
    Segment segment;
    segment.id = "seg-1";
    segment.sourceID = "application_audio";
    segment.file = "seg-1.mov";
    segment.duration = 30;
    segment.bytes = 1000;
    segment.sha256 = std::string(64, 'a');
    meeting.segments = {segment};
    const fs::path legacyFolder = Archive(options.legacyRoot).create(meeting);
    Catalog catalog(folder.path() / "catalog.sqlite");
    // Queued before the preparation runs, so the request is written with the old folder's path and
    // the move has something to rewrite.
    ProcessingPlanner::enqueue(meeting, legacyFolder, "/models/en-us", std::string(64, 'f'), "en", catalog);

    RecordingLibraryPreparation preparation(options);
    const fs::path root = preparation.prepare().get();
    // The move keeps the folder structure below the root, so the new place is the old relative
    // path joined to the new root.
    const fs::path moved = root / fs::relative(legacyFolder, options.legacyRoot);
    std::vector<ProcessingRequest> requests;
    for (const auto& entry : fs::directory_iterator(ProcessingPlanner::requestsDirectory(moved))) {
        requests.push_back(Archive::decode<ProcessingRequest>(entry.path()));
    }
    // An ASSERT, because the lines below index the first request. It also shows that the move
    // neither lost nor duplicated the job.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].directory, moved.string());
    // Two paths with different duties: directory follows the meeting to where its files now are,
    // while identityDirectory keeps the path the job was queued under. Rewriting both would change
    // the job's identity.
    EXPECT_EQ(requests[0].identityDirectory, legacyFolder.string()) << "the job keeps its identity";
    EXPECT_TRUE(ProcessingArchiveRelocation::provenance(moved, moved, meeting.id()));
}

TEST(RecordingLibraryPreparationTest, ARecorderThatStartsDuringTheCopyStopsThePublish) {
    test::TemporaryFolder folder;
    test::writeFile(folder.path() / "support/Mirvak/Archive/2024/03/05/A/manifest.json", "{\"id\":\"A\"}\n");
    RecordingLibraryPreparation::Options options = listing("", folder.path());
    // Captured by reference, so it has to outlive the preparation's work; get() returns only once
    // that work has ended.
    int listings = 0;
    options.listProcesses = [&listings] {
        // The first check sees nobody; the one before the publish sees a copy.
        return ++listings == 1 ? std::string() : std::string("7 /usr/bin/Mirvak\n");
    };
    RecordingLibraryPreparation preparation(options);
    EXPECT_THROW(preparation.prepare().get(), RecordingLibraryError);
    // Exactly two listings, one before the copy and one before the publish. With the first alone,
    // the recorder with pid 7 would go unnoticed and the library would be published.
    EXPECT_EQ(listings, 2);
    // Looks for the year folder and not for Videos/Mirvak itself, so the test makes no claim about
    // whether the destination folder may exist by then.
    EXPECT_FALSE(fs::exists(folder.path() / "Videos/Mirvak/2024"));
}

TEST(RecordingLibraryPreparationTest, MigrationRefusalsReachTheCallerWithTheirOwnText) {
    test::TemporaryFolder folder;
    // A file in the destination is enough for the refusal; this test sets up no old library at
    // all.
    test::writeFile(folder.path() / "Videos/Mirvak/stray.txt", "x");
    RecordingLibraryPreparation preparation(listing("", folder.path()));
    try {
        preparation.prepare().get();
        // The handler names ArchiveMigrationError, so a refusal wrapped in another type such as
        // RecordingLibraryError would escape and fail the test.
        FAIL() << "no error";
    } catch (const ArchiveMigrationError& error) {
        EXPECT_EQ(error.description(), "The folder at " + (folder.path() / "Videos/Mirvak").string() +
                                           " already exists and is not the prepared Mirvak library. No recordings "
                                           "were moved or overwritten.");
    }
}

TEST(RecordingLibraryPreparationTest, TheRealProcessListIsThisUsersAndShowsThisProcess) {
    const std::string output = RecordingLibraryPreparation::listOwnProcesses();
    const std::string own = std::to_string(::getpid()) + " ";
    EXPECT_NE(output.find(own), std::string::npos) << output;
    // Other users' copies cannot touch this user's library: every listed
    // process is this user's.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string pid;
        // Extraction skips leading blanks, so pids padded to a common width are read correctly.
        fields >> pid;
        // The word struct is needed, since the function stat hides the type of the same name.
        struct stat status {};
        // The owner of /proc/<pid> tells whose process it is. A process may end between the
        // listing and this call; stat then fails and the line is passed over.
        if (::stat(("/proc/" + pid).c_str(), &status) == 0) { // gone meanwhile otherwise
            EXPECT_EQ(status.st_uid, ::getuid()) << line;
        }
    }
}

} // namespace
} // namespace mirvak
