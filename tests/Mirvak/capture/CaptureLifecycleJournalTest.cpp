/*
 * Records capture lifecycle events into temporary folders and checks both places they reach: a
 * JSON-lines journal for each producer and the system log on standard error. Most tests call
 * recordCaptureLifecycle and then parse the journal, while those about the log first redirect
 * standard error into a file and take its text once the calls are over. The remaining tests are
 * tables for the helpers that turn errors, stop reasons and raw bytes into values fit for a
 * record.
 */
#include "Mirvak/capture/CaptureLifecycleJournal.h"

#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Json.h"
#include "MirvakCore/platform/UptimeClock.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// The line feeds are dropped, and a last line without one still counts as a line.
std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sends this process's standard error (the system log) into a file while
// it lives.
class CapturedStandardError {
public:
    // Flushing first sends text that is already buffered to the old target. The duplicate in
    // saved_ is the only way back to the real standard error. O_TRUNC empties the file, so a
    // second capture on the same path starts afresh.
    explicit CapturedStandardError(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStandardError() { restore(); }
    // Ends the capture before reading, so whatever is logged after this call goes to the real
    // standard error again. Take the text only after the last call under test.
    std::string text() {
        restore();
        return contentsOf(file_);
    }

private:
    // Runs at most once in effect: text() and the destructor both call it, and saved_ is set to -1
    // so that the second call does not close a descriptor number that may by then belong to
    // something else.
    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }

    fs::path file_;
    // -1 means there is nothing to put back.
    int saved_ = -1;
};

class CaptureLifecycleJournalTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    // For the worker runtime this gives worker-runtime-events.jsonl, so the name follows the same
    // text that the record carries as its producer.
    fs::path journal(CaptureLifecycleProducer producer) {
        return folder.path() / (std::string(toString(producer)) + "-events.jsonl");
    }
};

TEST_F(CaptureLifecycleJournalTest, WritesOneSortedCompactRecordPerLine) {
    // The clock is read before and after the call, so the record's uptime has to fall between the
    // two readings.
    double before = hostUptime();
    Date earliest = Date::now();
    recordCaptureLifecycle("worker_runtime_started", CaptureLifecycleProducer::workerRuntime,
                           {{"windowID", "4194312"}, {"appBuild", "unknown"}, {"parentPID", "77"}}, folder.path());
    double after = hostUptime();

    auto lines = linesOf(journal(CaptureLifecycleProducer::workerRuntime));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    // Sorted keys at every level, no white space.
    std::size_t position = 0;
    // Each search starts where the last match was found, so a key that is present but out of order
    // fails. The nested fields are matched as one piece, which fixes their order too, although the
    // call names windowID first.
    for (const char* key : {"\"fields\":{\"appBuild\":\"unknown\",\"parentPID\":\"77\",\"windowID\":\"4194312\"}", "\"kind\":",
                            "\"processIdentifier\":", "\"producer\":\"worker-runtime\"", "\"schemaVersion\":1",
                            "\"uptime\":", "\"utc\":"}) {
        std::size_t found = line.find(key, position);
        ASSERT_NE(found, std::string::npos) << key << " in " << line;
        position = found;
    }
    // This works as a check on the layout because none of the values passed in contains a space.
    EXPECT_EQ(line.find(' '), std::string::npos);

    nlohmann::json record = json::parse(line);
    // Seven keys are the whole record, so adding one to the format has to be matched here.
    EXPECT_EQ(record.size(), 7u);
    EXPECT_EQ(record["kind"], "worker_runtime_started");
    EXPECT_EQ(record["processIdentifier"], ::getpid());
    EXPECT_EQ(record["schemaVersion"], 1);
    EXPECT_GE(record["uptime"].get<double>(), before);
    EXPECT_LE(record["uptime"].get<double>(), after);
    std::string utc = record["utc"];
    // Twenty characters is a time in whole seconds, such as 2001-02-03T04:05:06Z.
    EXPECT_EQ(utc.size(), 20u) << utc;
    EXPECT_EQ(utc.back(), 'Z');
    Date written = Date::parseISO8601(utc);
    // The record has no fraction of a second. An event at 12.7 s reads back as 12, which is before
    // the 12.6 s that earliest might hold, so earliest is rounded down first.
    EXPECT_GE(written.secondsSince1970, std::floor(earliest.secondsSince1970));
    EXPECT_LE(written.secondsSince1970, Date::now().secondsSince1970);
}

TEST_F(CaptureLifecycleJournalTest, EachProducerHasItsOwnPrivateFileThatOnlyGrows) {
    recordCaptureLifecycle("capture_start_completed", CaptureLifecycleProducer::workerRuntime, {}, folder.path());
    recordCaptureLifecycle("stop_requested", CaptureLifecycleProducer::recorder, {{"reason", "user"}}, folder.path());
    recordCaptureLifecycle("worker_finished", CaptureLifecycleProducer::workerRuntime, {}, folder.path());

    for (auto producer : {CaptureLifecycleProducer::workerRuntime, CaptureLifecycleProducer::recorder}) {
        struct stat status {};
        ASSERT_EQ(::stat(journal(producer).c_str(), &status), 0);
        // Only the owner may read or write the journal, whichever producer made it.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    auto worker = linesOf(folder.path() / "worker-runtime-events.jsonl");
    ASSERT_EQ(worker.size(), 2u);
    EXPECT_EQ(json::parse(worker[0])["kind"], "capture_start_completed");
    // Without any fields the record still has the key, with an empty object rather than null.
    EXPECT_EQ(json::parse(worker[0])["fields"], nlohmann::json::object());
    EXPECT_EQ(json::parse(worker[1])["kind"], "worker_finished");
    auto recorder = linesOf(folder.path() / "recorder-events.jsonl");
    ASSERT_EQ(recorder.size(), 1u);
    EXPECT_EQ(json::parse(recorder[0])["producer"], "recorder");
}

TEST_F(CaptureLifecycleJournalTest, SlashesAreWrittenEscaped) {
    recordCaptureLifecycle("a/b", CaptureLifecycleProducer::recorder, {{"path/key", "/tmp/x"}}, folder.path());
    std::string line = contentsOf(journal(CaptureLifecycleProducer::recorder));
    // The raw string keeps the backslash, so this compares the bytes in the file. Parsing them, as
    // done below, gives back the plain slash.
    EXPECT_NE(line.find(R"("kind":"a\/b")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("path\/key":"\/tmp\/x")"), std::string::npos) << line;
    EXPECT_EQ(json::parse(line)["fields"]["path/key"], "/tmp/x");
}

TEST_F(CaptureLifecycleJournalTest, InvalidTextIsKeptWithReplacementCharacters) {
    recordCaptureLifecycle("microphone_seen", CaptureLifecycleProducer::workerRuntime, {{"name", "Mic \xff\xfe"}},
                           folder.path());
    auto lines = linesOf(journal(CaptureLifecycleProducer::workerRuntime));
    ASSERT_EQ(lines.size(), 1u);
    // Neither 0xFF nor 0xFE can occur in UTF-8, and each becomes a replacement character of its
    // own, so the two bad bytes give two. The text before them is kept.
    EXPECT_EQ(json::parse(lines[0])["fields"]["name"], "Mic \uFFFD\uFFFD");
}

// The padding takes each record past 5000 bytes, so writes that were split up and not serialized
// could mix two records. A mixed line would fail to parse or upset the counts.
TEST_F(CaptureLifecycleJournalTest, RecordsOfConcurrentThreadsStayWholeAndInCallOrder) {
    constexpr int threads = 4;
    constexpr int perThread = 50;
    CapturedStandardError log(folder.path() / "stderr");
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads are
        // running. Everything else is captured by reference and outlives the joins.
        writers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                recordCaptureLifecycle("tick", CaptureLifecycleProducer::workerRuntime,
                                       {{"thread", std::to_string(t)}, {"index", std::to_string(i)},
                                        {"padding", std::string(5000, 'x')}},
                                       folder.path());
            }
        });
    }
    for (auto& writer : writers) {
        // All writers have to be done before the log is taken, as taking it points standard error
        // back.
        writer.join();
    }
    // The system log got the same records, whole.
    std::string logged = log.text();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), threads * perThread);
    auto lines = linesOf(journal(CaptureLifecycleProducer::workerRuntime));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    // Holds the index expected next from each thread. Threads may interleave in any way, but the
    // records of one thread have to read 0, 1, 2 and so on up to 49.
    std::vector<int> next(threads, 0);
    for (const auto& line : lines) {
        nlohmann::json record = json::parse(line);
        int thread = std::stoi(record["fields"]["thread"].get<std::string>());
        EXPECT_EQ(std::stoi(record["fields"]["index"].get<std::string>()), next[thread]++);
    }
}

TEST_F(CaptureLifecycleJournalTest, WithoutAFolderTheRecordOnlyReachesTheSystemLog) {
    CapturedStandardError log(folder.path() / "stderr");
    recordCaptureLifecycle("worker_start_failed", CaptureLifecycleProducer::workerRuntime,
                           {{"errorDomain", "NSCocoaErrorDomain"}, {"errorCode", "260"}}, std::nullopt);
    std::string text = log.text();
    EXPECT_NE(text.find("info local.mirvak.recorder[CaptureLifecycle] {\"fields\""), std::string::npos) << text;
    EXPECT_NE(text.find("worker_start_failed"), std::string::npos) << text;
    // One line feed means that the record took one line and that no error line about the absent
    // folder followed it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1); // only the log
}

TEST_F(CaptureLifecycleJournalTest, AFolderThatCannotTakeTheRecordIsReportedNotThrown) {
    // A symbolic link in place of the journal is not followed.
    fs::path elsewhere = folder.path() / "elsewhere";
    fs::create_directory(folder.path() / "meeting");
    fs::create_symlink(elsewhere, folder.path() / "meeting" / "recorder-events.jsonl");
    // Nor does a FIFO stall the recorder: opening one used to wait for a
    // reader for ever.
    fs::create_directory(folder.path() / "piped");
    test::makeNamedPipe(folder.path() / "piped" / "recorder-events.jsonl");
    struct Case {
        const char* name;
        fs::path directory;
        int code;
    };
    // The three expected codes differ, so each case shows that its own obstacle was met: ENOENT
    // for no folder, ELOOP for a link that is not followed and EINVAL for the FIFO.
    for (const Case& c : {Case{"missing folder", folder.path() / "missing", ENOENT},
                          Case{"journal is a link", folder.path() / "meeting", ELOOP},
                          Case{"journal is a FIFO", folder.path() / "piped", EINVAL}}) {
        SCOPED_TRACE(c.name);
        // A new capture in each round empties the file, so the text checked belongs to this case
        // alone.
        CapturedStandardError log(folder.path() / "stderr");
        EXPECT_TRUE(test::returnsWithoutWaitingOnPipe(c.directory / "recorder-events.jsonl", [&] {
            recordCaptureLifecycle("stop_requested", CaptureLifecycleProducer::recorder, {}, c.directory);
        }));
        std::string text = log.text();
        // The event itself still reaches the system log, next to the line that reports the failed
        // write.
        EXPECT_NE(text.find("stop_requested"), std::string::npos) << text;
        EXPECT_NE(text.find("error local.mirvak.recorder[CaptureLifecycle] Lifecycle journal write failed: code=" +
                            std::to_string(c.code)),
                  std::string::npos)
            << text;
    }
    // Writing through the link would have created its target, and the missing folder must not be
    // created on the way either.
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

TEST(LifecycleErrorFields, NamesPlatformDomainsAndCallsTheRestOther) {
    struct Case {
        const char* name;
        // An exception_ptr keeps the error's real type. Holding std::exception by value would cut
        // it down to the base class and lose the domain and code.
        std::exception_ptr error;
        std::string domain;
        std::string code;
    };
    // The codes are the decimal text of the error's number, sign included: ENOSPC gives 28 and
    // EACCES gives 13. An exception with neither domain nor code gives other and 0.
    const std::vector<Case> cases{
        {"POSIX", std::make_exception_ptr(PosixError(ENOSPC, "/x")), "NSPOSIXErrorDomain", "28"},
        {"system error", std::make_exception_ptr(std::system_error(EACCES, std::generic_category())), "NSPOSIXErrorDomain",
         "13"},
        {"window capture", std::make_exception_ptr(DomainError("SCStreamErrorDomain", -3801)), "SCStreamErrorDomain",
         "-3801"},
        {"audio capture", std::make_exception_ptr(DomainError("AVFoundationErrorDomain", 5)), "AVFoundationErrorDomain", "5"},
        {"the application's own", std::make_exception_ptr(DomainError(DomainError::mirvak, 2)), "other", "2"},
        {"corrupt file", std::make_exception_ptr(DomainError::corruptFile()), "NSCocoaErrorDomain", "259"},
        {"invalid file name", std::make_exception_ptr(DomainError::invalidFileName()), "NSCocoaErrorDomain", "258"},
        {"plain exception", std::make_exception_ptr(std::runtime_error("x")), "other", "0"},
    };
    for (const Case& c : cases) {
        try {
            // Throwing and catching by reference hands the function a base reference to the full
            // error, much as a handler in a program would.
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            auto fields = lifecycleErrorFields(error);
            EXPECT_EQ(fields, (std::map<std::string, std::string>{{"errorDomain", c.domain}, {"errorCode", c.code}}))
                << c.name;
        }
    }
}

// The whole text has to match: a capital letter or a trailing space turns a known reason into
// other, as does an empty one. The hiddenWindow pause is the one detection_pause reason here whose
// recorded cause is spelled differently.
TEST(LifecycleStopCause, MapsKnownReasonsExactly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"user", "user"},
        {"application_quit", "application_quit"},
        {"setup_test_complete", "setup_test_complete"},
        {"New meeting in the same window or tab", "detection_meeting_replaced"},
        {"Explicit leave", "detection_explicit_leave"},
        {"Stopped by user; this occurrence is suppressed", "detection_user_stop"},
        {"Meeting signals lost after grace interval", "detection_signals_lost_after_grace"},
        {"detection_pause_manual", "detection_pause_manual"},
        {"detection_pause_hiddenWindow", "detection_pause_hidden_window"},
        {"detection_pause_retarget", "detection_pause_retarget"},
        {"Detection_pause_manual", "other"},
        {"user ", "other"},
        {"", "other"},
    };
    for (const auto& [reason, cause] : cases) {
        EXPECT_EQ(lifecycleStopCause(reason), cause) << reason;
    }
}

// The byte 0xC3 opens a two-byte sequence. With 0xA9 after it the pair is one character and is
// kept, while at the end of the text it is incomplete and becomes one replacement character.
TEST(Utf8Text, ReplacesInvalidSequences) {
    EXPECT_EQ(utf8Text("ok \xc3\xa9"), "ok \u00e9");
    EXPECT_EQ(utf8Text("bad \xc3"), "bad \uFFFD");
}

} // namespace
} // namespace mirvak
