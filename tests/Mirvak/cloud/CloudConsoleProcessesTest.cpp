/*
 * Runs the `cloud-console` binary as real child processes on temporary libraries and checks what
 * one process leaves for the next: packages, partial copies, the queue file and the finished ZIPs.
 * The tests steer by the console's output, waiting for a progress or "ready" line before they
 * kill, stop or release a process, so that each of these falls at a known point of the work.
 * Results are then judged from exit statuses and from the files on disk, which are the only state
 * the processes share. Watching a process from outside goes through /proc and so needs Linux.
 */
#include "Mirvak/cloud/CloudUploadState.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/FolderLock.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/Uuid.h"
#include "tests/Mirvak/cloud/CloudLibraryFixture.h"
#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// The path comes from the build folder, given by a macro at compile time, so the console must have
// been built before these tests run.
const fs::path console = fs::path(MIRVAK_BINARY_DIR) / "tests" / "cloud-console";

ChildProcess start(std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.executable = console;
    options.arguments = std::move(arguments);
    // Piped so that the console's own error message can be printed next to a failed expectation.
    options.standardError = ChildProcess::Stream::pipe;
    return ChildProcess(std::move(options));
}

TEST(CloudConsoleProcessesTest, PreparesAPackageOrSaysWhyNot) {
    test::CloudLibrary library;
    auto [folder, meeting] = library.addMeeting();
    const std::string job = Uuid::random().text();

    // On success `prepare` prints three lines in a fixed order: the package's path, its size in
    // bytes and its SHA-256 digest.
    ChildProcess prepare = start({"prepare", library.root().string(), folder.string(), job});
    const auto path = prepare.readLine();
    const auto size = prepare.readLine();
    const auto digest = prepare.readLine();
    EXPECT_TRUE(prepare.wait().succeeded()) << prepare.readAllStandardError();
    // The three optionals are dereferenced below, so the test stops here if a line is missing. The
    // exit status is checked first, so that the error text is already shown in that case.
    ASSERT_TRUE(path && size && digest);
    EXPECT_EQ(fs::path(*path), library.cache() / job / ("Mirvak-" + meeting.id() + ".zip"));
    EXPECT_EQ(std::stoll(*size), static_cast<long long>(fs::file_size(*path)));
    EXPECT_EQ(*digest, sha256Hex(readFile(*path)));

    // The library's root is not a meeting, so this run must be refused. The message goes to
    // standard error and standard output stays empty, which keeps a caller who reads lines from
    // taking it for a path.
    ChildProcess refused = start({"prepare", library.root().string(), library.root().string(), job});
    EXPECT_EQ(refused.readAll(), "");
    EXPECT_EQ(refused.readAllStandardError(), "Choose a finalized meeting in the live archive.\n");
    EXPECT_EQ(refused.wait().code, 1);
}

TEST(CloudConsoleProcessesTest, ACopyKilledPartWayResumesFromItsPartialFile) {
    test::TemporaryFolder folder;
    const fs::path synced = folder.path() / "Synced";
    fs::create_directories(synced);
    const std::string meeting = Uuid::random().text();
    const std::string job = Uuid::random().text();
    const fs::path package = folder.path() / "cache" / ("Mirvak-" + meeting + ".zip");
    // 64 MiB, or 67,108,864 bytes, give the copy enough work that a kill after three reports comes
    // before its end. The content is random so that a piece written at a wrong offset would change
    // the digest.
    std::string bytes(64 << 20, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937_64 random(11);
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t word = random();
        bytes.replace(at, 8, reinterpret_cast<const char*>(&word), 8);
    }
    writeFile(package, bytes);
    const fs::path partial = synced / (".mirvak-" + job + ".partial");
    const fs::path finalFile = synced / ("Mirvak-" + meeting + "-" + job + ".zip");

    std::int64_t lastReported = 0;
    {
        ChildProcess first = start({"copy", package.string(), synced.string(), job});
        // Waiting for three reports makes sure that the partial file exists and has some length by
        // the time of the kill.
        for (int report = 0; report < 3; ++report) {
            const auto line = first.readLine();
            ASSERT_TRUE(line) << first.readAllStandardError();
            lastReported = std::stoll(*line);
        }
        first.kill();
        // Ending by SIGKILL, and not with an exit code, shows that the copy was still running when
        // it was killed.
        EXPECT_EQ(first.wait().signal, SIGKILL);
    }
    ASSERT_FALSE(fs::exists(finalFile)) << "the kill came before the end";
    // Measured after wait(), when the dead process can no longer make the file grow.
    const auto lengthAtKill = static_cast<std::int64_t>(fs::file_size(partial));
    // The file may be longer than the third report says, since copying goes on between the report
    // and the kill. It must not be shorter, or a report would have counted bytes not yet written.
    EXPECT_GE(lengthAtKill, lastReported) << "a report never runs ahead of the disk";

    ChildProcess second = start({"copy", package.string(), synced.string(), job});
    std::vector<std::string> lines;
    while (auto line = second.readLine()) {
        lines.push_back(*line);
    }
    EXPECT_TRUE(second.wait().succeeded()) << second.readAllStandardError();
    ASSERT_GE(lines.size(), 2U);
    // A copy begun again from zero would first report a small number. Starting at or above the old
    // length means that the bytes already there were kept.
    EXPECT_GE(std::stoll(lines.front()), lengthAtKill) << "the copy went on from the partial file";
    // The last two lines are the final progress report, equal to the full size, and then "done"
    // with the path of the finished file.
    EXPECT_EQ(lines[lines.size() - 2], std::to_string(bytes.size()));
    EXPECT_EQ(lines.back(), "done " + finalFile.string());
    // Compares digests and not the contents, so a failure prints two short texts instead of 64 MiB
    // of noise.
    EXPECT_EQ(sha256Hex(readFile(finalFile)), sha256Hex(bytes));
    EXPECT_FALSE(fs::exists(partial));
}

// Fills whole words of eight bytes, so a size that is no multiple of eight ends in zeros: with 20
// bytes the loop writes 0 to 15 and leaves the last four. The same seed gives the same bytes.
std::string noise(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    std::mt19937_64 random(seed);
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t word = random();
        bytes.replace(at, 8, reinterpret_cast<const char*>(&word), 8);
    }
    return bytes;
}

// The whole output of a console run that must succeed.
std::string outputOf(std::vector<std::string> arguments) {
    ChildProcess child = start(std::move(arguments));
    // The output is read to its end before wait(), so a child with much to print is not left
    // blocked on a full pipe while the test waits for it to exit.
    std::string output = child.readAll();
    const std::string errors = child.readAllStandardError();
    EXPECT_TRUE(child.wait().succeeded()) << errors;
    return output;
}

TEST(CloudConsoleProcessesTest, AQueueKilledDuringACopyFinishesTheJobOnTheNextRun) {
    test::CloudLibrary library;
    auto [meetingFolder, meeting] = library.addMeeting();
    // 200 MiB of noise hardly shrink in a ZIP, so the package stays large and the copy lasts long
    // enough to be interrupted.
    writeFile(meetingFolder / "segment.mov", noise(200 << 20, 17));
    const fs::path synced = library.folder.path() / "Synced";
    fs::create_directories(synced);
    const fs::path queueFile = Archive::supportRoot(library.root()) / "CloudUploads" / "queue.json";
    const std::string root = library.root().string();

    outputOf({"--library", root, "set-folder", synced.string()});
    std::string job = outputOf({"--library", root, "enqueue", meetingFolder.string(), "synced", "--approve"});
    // An empty output has no id in it, and pop_back() on an empty string is undefined, so the test
    // has to stop here.
    ASSERT_FALSE(job.empty());
    job.pop_back(); // the line's end
    const fs::path partial = synced / (".mirvak-" + job + ".partial");
    const fs::path finalFile = synced / ("Mirvak-" + meeting.id() + "-" + job + ".zip");

    // Meanwhile the queue file is read again and again: it must always be
    // a whole, valid queue.
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    std::atomic<int> broken{0};
    // A file caught half written would make reading or decoding throw. The exception is counted
    // inside the thread, because one that left the thread's function would end the whole test
    // program.
    std::thread reader([&] {
        while (reading) {
            try {
                (void)CloudUploadState::decode(readFile(queueFile));
            } catch (const std::exception&) {
                ++broken;
            }
            ++reads;
        }
    });

    std::int64_t lengthAtKill = 0;
    {
        ChildProcess first = start({"--library", root, "run"});
        for (int report = 0; report < 3; ++report) {
            const auto line = first.readLine();
            // rfind with position 0 matches only at the start of the line, so this asks whether
            // the line begins with "progress ".
            ASSERT_TRUE(line && line->rfind("progress ", 0) == 0) << first.readAllStandardError();
        }
        first.kill();
        EXPECT_EQ(first.wait().signal, SIGKILL);
        ASSERT_FALSE(fs::exists(finalFile)) << "the kill came before the end";
        lengthAtKill = static_cast<std::int64_t>(fs::file_size(partial));
    }
    // A killed process cannot put its job back to pending, so the file still says `uploading`. The
    // next run has to take up a job in that phase as well.
    const CloudUploadState killed = CloudUploadState::decode(readFile(queueFile));
    ASSERT_EQ(killed.jobs.size(), 1U);
    EXPECT_EQ(killed.jobs[0].phase, CloudUploadPhase::uploading) << "as last written";
    ASSERT_TRUE(killed.jobs[0].package);
    // Copied out now, because the size and digest recorded before the kill are compared with the
    // result of the second run.
    const CloudPreparedPackage package = *killed.jobs[0].package;

    ChildProcess second = start({"--library", root, "run"});
    std::vector<std::string> lines;
    while (auto line = second.readLine()) {
        lines.push_back(*line);
    }
    EXPECT_TRUE(second.wait().succeeded()) << second.readAllStandardError();
    // The reader is stopped only after the second run has ended, so its reads cover the kill as
    // well as the resumed upload.
    reading = false;
    reader.join();

    ASSERT_GE(lines.size(), 2U);
    ASSERT_EQ(lines.front().rfind("progress ", 0), 0U);
    // The number starts after the nine characters of "progress ", so "progress 1048576" gives
    // 1048576.
    const std::int64_t firstReport = std::stoll(lines.front().substr(9));
    EXPECT_GT(firstReport, lengthAtKill) << "the copy went on from the partial file";
    // The first report comes at most 1 MiB after the resume point. With 3,145,728 bytes at the
    // kill it has to lie between 3,145,729 and 4,194,304, which rules out both a restart from zero
    // and a skipped part.
    EXPECT_LE(firstReport, lengthAtKill + (1 << 20));
    EXPECT_EQ(lines.back(), job + " iCloudDrive uploaded " + std::to_string(package.bytes) + " Copied to synced folder");
    // This digest was recorded before the kill, so a match shows that the joined file is the
    // package prepared by the first run.
    EXPECT_EQ(sha256Hex(readFile(finalFile)), package.sha256);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(package.url.parent_path())) << "the package folder went after the upload";
    // Without at least one read, a count of zero broken reads would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(broken.load(), 0);
}

// Whether process `pid` holds `file` open.
bool holdsOpen(pid_t pid, const fs::path& file) {
    std::error_code error;
    // Each entry in this folder is a link to something the process has open. The error code keeps
    // a process that has already gone from throwing: the listing is then empty and the answer is
    // false.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // The link's target is compared as it stands, so `file` has to be a resolved path. A path
        // that leads through a symbolic link would not match.
        if (fs::read_symlink(entry.path(), error) == file) {
            return true;
        }
    }
    return false;
}

// Whether every thread of process `pid` is stopped.
bool stopped(pid_t pid) {
    std::error_code error;
    bool any = false;
    // Each thread has its own state, and a stop signal reaches them one after another, so a look
    // at the main thread alone could answer too early.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::string stat = readFile(task.path() / "stat");
        // The line reads like "4242 (cloud-console) T 1 …". The name may itself hold spaces and
        // brackets, so the last closing bracket is sought, and the state letter stands two places
        // after it.
        const std::size_t name = stat.rfind(')');
        // The length is checked before the letter is read, so an empty or cut-off line counts as
        // not stopped.
        if (name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] != 'T') {
            return false;
        }
        any = true;
    }
    // A process with no thread listed, such as one that has ended, is not called stopped.
    return any;
}

// A runner started while another one uploads the last job has nothing to
// take up itself. It follows the other's work all the same: when the other
// has uploaded the job, it sees so and ends; when the other is killed part
// way, it takes the job over and finishes it.
TEST(CloudConsoleProcessesTest, ARunnerStartedWhileAnotherUploadsEndsWithItOrTakesOver) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the first is killed" : "the first ends");
        // Each round gets a library and a queue of its own, so the finished job of the first round
        // cannot help the second.
        test::CloudLibrary library;
        auto [meetingFolder, meeting] = library.addMeeting();
        writeFile(meetingFolder / "segment.mov", noise(200 << 20, 23));
        const fs::path synced = library.folder.path() / "Synced";
        fs::create_directories(synced);
        const fs::path cloudFolder = Archive::supportRoot(library.root()) / "CloudUploads";
        const fs::path queueFile = cloudFolder / "queue.json";
        const std::string root = library.root().string();
        outputOf({"--library", root, "set-folder", synced.string()});
        std::string job = outputOf({"--library", root, "enqueue", meetingFolder.string(), "synced", "--approve"});
        ASSERT_FALSE(job.empty());
        job.pop_back(); // the line's end

        ChildProcess first = start({"--library", root, "run"});
        // A progress line shows that the first runner has taken the job and is copying it before
        // the second one is started.
        const auto report = first.readLine();
        ASSERT_TRUE(report && report->rfind("progress ", 0) == 0) << first.readAllStandardError();
        {
            // Held by the test, the queue's lock is not the first runner's
            // when it is stopped: the second can read the queue.
            const FolderLock quiet(cloudFolder);
            first.sendSignal(SIGSTOP);
            // The signal takes effect some time after it is sent. The lock must stay with the test
            // until every thread has stopped, or the first runner could still take it and freeze
            // while holding it.
            ASSERT_TRUE(test::eventually([&] { return stopped(first.pid()); }));
        }
        ChildProcess second = start({"--library", root, "run"});
        // The links in /proc hold resolved paths, so the queue file's path is made canonical
        // before it is compared.
        ASSERT_TRUE(test::eventually([&] { return holdsOpen(second.pid(), fs::canonical(queueFile)); }))
            << "the second runner read the queue";
        const CloudUploadState meanwhile = CloudUploadState::decode(readFile(queueFile));
        ASSERT_EQ(meanwhile.jobs.size(), 1U);
        // Makes sure the case is the one meant: had the first runner finished before it was
        // stopped, there would be nothing left to follow or take over.
        ASSERT_EQ(meanwhile.jobs[0].phase, CloudUploadPhase::uploading) << "the first was stopped part way";

        std::atomic<bool> secondEnded{false};
        std::string secondOutput;
        // readAll() blocks until the second runner ends, so it runs in its own thread and the test
        // can wait with a time limit. `secondOutput` is read by the test only after join().
        std::thread reader([&] {
            secondOutput = second.readAll();
            secondEnded = true;
        });
        if (killed) {
            first.kill();
            EXPECT_EQ(first.wait().signal, SIGKILL);
        } else {
            // Wakes the first runner, which then goes on with its copy and ends by itself. Its
            // output is drained before its exit is waited for.
            first.sendSignal(SIGCONT);
            (void)first.readAll();
            const std::string errors = first.readAllStandardError();
            EXPECT_TRUE(first.wait().succeeded()) << errors;
        }
        const auto firstEnded = std::chrono::steady_clock::now();
        const bool ended = test::eventually([&] { return secondEnded.load(); }, std::chrono::seconds(60));
        const auto secondTook = std::chrono::steady_clock::now() - firstEnded;
        if (!ended) {
            // Killing the second runner closes its output, so the reader's readAll() returns.
            // Without this, join() would wait as long as the runner does.
            second.kill();
        }
        reader.join();
        ASSERT_TRUE(ended) << "the second runner still waited a minute after the first had ended";
        const std::string errors = second.readAllStandardError();
        EXPECT_TRUE(second.wait().succeeded()) << errors;
        // The time is only recorded in the test report. The one limit that is enforced is the
        // sixty seconds above.
        RecordProperty(killed ? "takeOverMilliseconds" : "endMilliseconds",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(secondTook).count()));

        const CloudUploadState done = CloudUploadState::decode(readFile(queueFile));
        ASSERT_EQ(done.jobs.size(), 1U);
        EXPECT_EQ(done.jobs[0].phase, CloudUploadPhase::uploaded);
        ASSERT_TRUE(done.jobs[0].checkpoint.uploadedBytes > 0);
        // The second runner has to report the job as uploaded in both rounds, even when the first
        // did the work. It is searched for and not compared whole, since progress lines can come
        // before it.
        EXPECT_NE(secondOutput.find(job + " iCloudDrive uploaded " +
                                    std::to_string(done.jobs[0].checkpoint.uploadedBytes) +
                                    " Copied to synced folder\n"),
                  std::string::npos)
            << secondOutput;
        // Whoever finished it, one whole copy is in the folder.
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(synced)) {
            copies.push_back(entry.path().filename().string());
        }
        // Comparing the full list also rules out a partial file left behind and a second copy
        // under another name.
        EXPECT_EQ(copies, std::vector<std::string>{"Mirvak-" + meeting.id() + "-" + job + ".zip"});
    }
}

// A library with `count` finished meetings and a chosen synced folder.
struct QueuedLibrary {
    explicit QueuedLibrary(std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            meetings.push_back(library.addMeeting().first);
        }
        fs::create_directories(synced);
        // The choice of folder is made by a console process of its own, so the processes started
        // later have to find it in what the library has stored.
        outputOf({"--library", library.root().string(), "set-folder", synced.string()});
    }
    // Reads the file anew on each call, so it shows what other processes have written up to that
    // moment.
    CloudUploadState onDisk() const {
        return CloudUploadState::decode(
            readFile(Archive::supportRoot(library.root()) / "CloudUploads" / "queue.json"));
    }

    test::CloudLibrary library;
    // Derived from `library`, which must therefore be declared before it: members are initialised
    // in the order of their declaration, and both are ready when the constructor's body runs.
    fs::path synced = library.folder.path() / "Synced";
    std::vector<fs::path> meetings;
};

// Sixteen processes, each with the queue open and ready, ask at the same
// moment for a backup of a meeting of their own: every request is kept.
TEST(CloudConsoleProcessesTest, RequestsOfManyProcessesAtOnceAreAllKept) {
    QueuedLibrary queued(16);
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const fs::path& meeting : queued.meetings) {
        // Set up by hand and not through start(), because these clients also need a pipe to their
        // standard input for the "go" line.
        ChildProcess::Options options;
        options.executable = console;
        options.arguments = {"--wait", "--library", queued.library.root().string(), "enqueue", meeting.string(),
                             "synced", "--approve"};
        options.standardInput = ChildProcess::Stream::pipe;
        options.standardError = ChildProcess::Stream::pipe;
        // Held by pointer, so the vector can grow without moving a running child.
        clients.push_back(std::make_unique<ChildProcess>(std::move(options)));
    }
    for (auto& client : clients) {
        // All the clients must be ready before the first is released. Were the "ready" and "go"
        // steps done in one loop, the requests would come one after another and would hardly
        // compete for the queue.
        ASSERT_EQ(client->readLine(), "ready") << client->readAllStandardError();
    }
    for (auto& client : clients) {
        client->writeToStandardInput("go\n");
    }
    for (auto& client : clients) {
        (void)client->readAll();
        const std::string errors = client->readAllStandardError();
        EXPECT_TRUE(client->wait().succeeded()) << errors;
    }
    // Each request starts the queue's drain until its process shuts the
    // queue down; on a busy machine a drain can copy a job or two first. A
    // request is kept whether or not its job has run yet.
    const CloudUploadState state = queued.onDisk();
    std::set<std::string> sources;
    for (const CloudUploadJob& job : state.jobs) {
        // A drain that was cut short must leave its job pending again, so a phase between the two,
        // such as `uploading`, is an error here.
        EXPECT_TRUE(job.phase == CloudUploadPhase::pending || job.phase == CloudUploadPhase::uploaded)
            << toString(job.phase);
        sources.insert(job.source.string());
    }
    EXPECT_EQ(state.jobs.size(), 16U);
    // Both counts are needed: 16 jobs from only 15 sources would mean that one request was stored
    // twice and another one lost.
    EXPECT_EQ(sources.size(), 16U);
}

// Two runners started together share the work: every job is uploaded, and
// copied once.
TEST(CloudConsoleProcessesTest, TwoRunnersAtOnceCopyEachJobOnce) {
    QueuedLibrary queued(12);
    for (const fs::path& meeting : queued.meetings) {
        outputOf({"--library", queued.library.root().string(), "enqueue", meeting.string(), "synced", "--approve"});
    }
    ChildProcess first = start({"--library", queued.library.root().string(), "run"});
    ChildProcess second = start({"--library", queued.library.root().string(), "run"});
    // Both runners must succeed, also one that finds little or nothing left to do because the
    // other was faster.
    for (ChildProcess* runner : {&first, &second}) {
        (void)runner->readAll();
        const std::string errors = runner->readAllStandardError();
        EXPECT_TRUE(runner->wait().succeeded()) << errors;
    }
    const CloudUploadState state = queued.onDisk();
    ASSERT_EQ(state.jobs.size(), 12U);
    std::set<std::string> expected;
    for (const CloudUploadJob& job : state.jobs) {
        SCOPED_TRACE(job.id);
        EXPECT_EQ(job.phase, CloudUploadPhase::uploaded);
        // The streamed part is evaluated only when the expectation fails, so the optional is not
        // dereferenced while it is empty.
        EXPECT_FALSE(job.problem) << *job.problem;
        // The file name holds the job's id, so twelve jobs give twelve different names to compare
        // with the folder.
        expected.insert("Mirvak-" + job.meetingID + "-" + job.id + ".zip");
    }
    std::set<std::string> copies;
    for (const auto& entry : fs::directory_iterator(queued.synced)) {
        copies.insert(entry.path().filename().string());
    }
    EXPECT_EQ(copies, expected) << "one copy of each job, and no partial file";
}

// A queue write killed part way leaves its temporary file in the queue's
// folder; the next start removes it, and nothing else there.
TEST(CloudConsoleProcessesTest, TheNextStartRemovesATemporaryFileOfAKilledQueueWrite) {
    QueuedLibrary queued(1);
    const fs::path folder = Archive::supportRoot(queued.library.root()) / "CloudUploads";
    const fs::path left = folder / (".mirvak-" + Uuid::random().text() + ".tmp");
    // Has the same beginning and ending as the leftover and differs only in the middle, so the
    // clean-up must check for a UUID and not just for prefix and suffix.
    const fs::path other = folder / ".mirvak-not-a-uuid.tmp";
    // Cut off in the middle of the JSON, as a write that was killed part way would leave it.
    writeFile(left, "{\"version\":1,");
    writeFile(other, "kept");
    outputOf({"--library", queued.library.root().string(), "status"});
    EXPECT_TRUE(fs::exists(left)) << "reading the file alone is no start of the queue";
    // Unlike `status`, this command starts the queue, and the clean-up comes with that start.
    outputOf({"--library", queued.library.root().string(), "enqueue", queued.meetings[0].string(), "synced",
              "--approve"});
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(readFile(other), "kept");
    // The new job is stored as usual, so the cut-off temporary file was not taken for the queue
    // itself.
    EXPECT_EQ(queued.onDisk().jobs.size(), 1U);
}

} // namespace
} // namespace mirvak
