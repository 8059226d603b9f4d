#include "MirvakCore/platform/FileLock.h"

#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// util-linux flock(1) as the other process: with -n it exits 1 at once when
// the lock is taken elsewhere and 0 when it got it.
int tryLockElsewhere(const fs::path& file) {
    ChildProcess::Options options;
    options.executable = "flock";
    options.arguments = {"-n", "-E", "1", file.string(), "true"};
    return ChildProcess::run(std::move(options)).status.code.value_or(-1);
}

TEST(FileLockTest, AnotherProcessWaitsUntilUnlock) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / ".download.lock";
    FileLock lock(file);
    EXPECT_EQ(tryLockElsewhere(file), 1);
    lock.unlock();
    EXPECT_EQ(tryLockElsewhere(file), 0);
    lock.unlock(); // a second unlock does nothing
}

TEST(FileLockTest, CreatesAMissingFilePrivateAndLeavesAnExistingOneAlone) {
    test::TemporaryFolder folder;
    const fs::path created = folder.path() / "new.lock";
    {
        FileLock lock(created);
        struct stat info {};
        ASSERT_EQ(::stat(created.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u & ~static_cast<unsigned>(umask(umask(0))));
        EXPECT_EQ(info.st_size, 0);
    }
    EXPECT_TRUE(fs::exists(created)); // never removed
    const fs::path existing = folder.path() / "old.lock";
    test::writeFile(existing, "contents");
    { FileLock lock(existing); }
    EXPECT_EQ(test::readFile(existing), "contents");
}

TEST(FileLockTest, MissingFolderFailsWithEnoent) {
    test::TemporaryFolder folder;
    try {
        FileLock lock(folder.path() / "absent" / ".download.lock");
        FAIL() << "locked a file in a missing folder";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(FileLockTest, LockOfAKilledHolderIsFreeAtOnce) {
    test::TemporaryFolder folder;
    const fs::path file = folder.path() / ".download.lock";
    ChildProcess::Options options;
    options.executable = "flock";
    // -o: flock(1) holds the lock itself and runs cat without the
    // descriptor, so killing flock is killing the holder.
    options.arguments = {"-o", file.string(), "cat"};
    options.standardInput = ChildProcess::Stream::pipe;
    ChildProcess holder(std::move(options));
    // cat echoing a line proves flock has taken the lock and started it.
    holder.writeToStandardInput("holding\n");
    ASSERT_EQ(holder.readLine(), "holding");
    EXPECT_EQ(tryLockElsewhere(file), 1);
    holder.kill();
    holder.wait();
    holder.closeStandardInput(); // lets the orphaned cat end
    FileLock lock(file); // would block for good if the lock outlived its holder
    EXPECT_EQ(tryLockElsewhere(file), 1);
}

} // namespace
} // namespace mirvak
