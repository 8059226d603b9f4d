/*
 * Checks the text that SystemLog writes to a file descriptor: its two line formats, the escaping
 * of line breaks, and whole lines under concurrent writers. Each test hands the descriptor of an
 * in-memory file to one or more logs, writes through them, then reads the file back split into
 * lines. JOURNAL_STREAM selects the format, so the tests that check a whole line set or unset it
 * before they construct the log.
 */
#include "MirvakCore/platform/SystemLog.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mirvak {
namespace {

// A memory file the log writes into, read back line by line.
class LogPipe {
public:
    LogPipe() : fd_(::memfd_create("system-log", MFD_CLOEXEC)) { EXPECT_GE(fd_, 0); }
    ~LogPipe() { ::close(fd_); }
    int writer() const { return fd_; }
    std::vector<std::string> lines() {
        std::string all;
        char buffer[4096];
        ssize_t n;
        off_t offset = 0;
        // Reading at an explicit offset leaves the descriptor's own position, which the writers
        // advance, where it was. A line may span several reads, so splitting waits until all bytes
        // are gathered.
        while ((n = ::pread(fd_, buffer, sizeof buffer, offset)) > 0) {
            all.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
        std::vector<std::string> result;
        std::istringstream stream(all);
        for (std::string line; std::getline(stream, line);) {
            result.push_back(line);
        }
        // getline also accepts a last line without a newline, so the terminator is checked on the
        // raw bytes.
        EXPECT_TRUE(all.empty() || all.back() == '\n');
        return result;
    }

private:
    int fd_;
};

TEST(SystemLog, EachLineNamesLevelSubsystemAndCategory) {
    test::ScopedEnvironment environment;
    environment.unset("JOURNAL_STREAM");
    LogPipe pipe;
    SystemLog log("CaptureLifecycle", pipe.writer());
    log.info("worker started");
    log.error("worker failed: code=5");
    log.debug("detail");
    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 3u);
    // Group 1 captures the level and group 2 the message.
    const std::regex shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (\w+) local\.mirvak\.recorder\[CaptureLifecycle\] (.*)$)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, shape)) << lines[0];
    EXPECT_EQ(match[1], "info");
    EXPECT_EQ(match[2], "worker started");
    ASSERT_TRUE(std::regex_match(lines[1], match, shape)) << lines[1];
    EXPECT_EQ(match[1], "error");
    EXPECT_EQ(match[2], "worker failed: code=5");
    ASSERT_TRUE(std::regex_match(lines[2], match, shape)) << lines[2];
    EXPECT_EQ(match[1], "debug");
}

TEST(SystemLog, AMessageStaysOneLine) {
    LogPipe pipe;
    SystemLog log("Detection", pipe.writer());
    log.info("{\"kind\":\"created\"}\n");
    // Inner breaks become visible escapes, while the single trailing newline of the message above
    // is dropped.
    log.info("first\nsecond\r\nthird");
    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with("[Detection] {\"kind\":\"created\"}")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("[Detection] first\\nsecond\\r\\nthird")) << lines[1];
}

TEST(SystemLog, JournalStreamGetsPriorityPrefixes) {
    LogPipe pipe;
    struct stat status {};
    ASSERT_EQ(::fstat(pipe.writer(), &status), 0);
    test::ScopedEnvironment environment;
    // The value is device:inode of the very file being written, which yields lines with a priority
    // prefix and no timestamp.
    environment.set("JOURNAL_STREAM", std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino));
    SystemLog log("CaptureLifecycle", pipe.writer());
    log.error("broken");
    log.info("fine");
    const auto lines = pipe.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "<3>error local.mirvak.recorder[CaptureLifecycle] broken");
    EXPECT_EQ(lines[1], "<6>info local.mirvak.recorder[CaptureLifecycle] fine");
}

TEST(SystemLog, LinesFromManyThreadsNeverInterleave) {
    LogPipe pipe;
    const std::string payload(6000, 'x'); // longer than one atomic pipe write
    {
        // Leaving this block joins the threads, so every write is done before the file is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t) {
            // The index is captured by value because the loop changes it while threads run.
            threads.emplace_back([&, t] {
                // Each thread has its own log on the shared descriptor, so lines must stay whole
                // across instances.
                SystemLog log("Thread" + std::to_string(t), pipe.writer());
                for (int i = 0; i < 10; ++i) {
                    log.info(payload);
                }
            });
        }
    }
    const auto lines = pipe.lines();
    // 8 threads times 10 messages.
    EXPECT_EQ(lines.size(), 80u);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.ends_with("] " + payload)) << line.substr(0, 80);
    }
}

} // namespace
} // namespace mirvak
