/*
 * Checks the file operations that must either finish completely or leave the disk as it was.
 * writeFileAtomically replaces a document by way of a temporary file, while publishExclusively
 * moves a staged file or folder to a name that must still be free. Failures arrive as PosixError
 * with the errno value, and the tests compare folder listings before and after to find leftovers.
 * Two tests lower process limits to force errors, so restoring those limits, or confining them to
 * a child process, is part of their order.
 */
#include "MirvakCore/platform/AtomicFile.h"

#include "MirvakCore/platform/Error.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvak {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// Lists the direct children, hidden names included, so a leftover temporary shows up whatever it
// is called. The set makes the result independent of directory order.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class AtomicFileTest : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
};

TEST_F(AtomicFileTest, WritesAndReplacesLeavingNoTemporary) {
    const fs::path target = folder.path() / "manifest.json";
    writeFileAtomically(target, "first");
    EXPECT_EQ(readFile(target), "first");
    // The explicit length is needed because a plain literal would stop at the NUL and give
    // "second". The count is 6 + 1 + 8 = 15.
    writeFileAtomically(target, std::string("second\0with nul", 15));
    EXPECT_EQ(readFile(target), std::string("second\0with nul", 15));
    writeFileAtomically(target, "");
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"manifest.json"}));
}

TEST_F(AtomicFileTest, AppliesTheModeThroughTheUmask) {
    const fs::path target = folder.path() / "secret.json";
    writeFileAtomically(target, "x", 0600);
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask drops the file type bits that stat also returns. A umask such as 022 leaves 0600
    // unchanged, since it clears no owner bits.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A symbolic link at the target is replaced, never written through.
TEST_F(AtomicFileTest, ReplacesALinkInsteadOfFollowingIt) {
    const fs::path outside = folder.path() / "outside.txt";
    writeFile(outside, "keep");
    const fs::path target = folder.path() / "document.json";
    fs::create_symlink(outside, target);
    writeFileAtomically(target, "new");
    // is_symlink looks at the name itself, so this proves that the link is gone, and the last
    // check proves that the file it pointed to was not written.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(outside), "keep");
}

struct FailedWrite {
    std::string name;
    // Receives the case's own empty folder and sets up the obstacle in it before the listing is
    // taken.
    std::function<fs::path(const fs::path&)> prepare; // returns the target
    int code;
};

// Every failure is reported and leaves the folder as it was: no temporary.
TEST_F(AtomicFileTest, FailuresLeaveNoTemporaryBehind) {
    const std::vector<FailedWrite> cases = {
        {"target is an empty folder",
         [](const fs::path& base) {
             fs::create_directory(base / "empty");
             return base / "empty";
         },
         EISDIR},
        {"target is a non-empty folder",
         [](const fs::path& base) {
             fs::create_directory(base / "full");
             writeFile(base / "full" / "inside", "x");
             return base / "full";
         },
         EISDIR},
        {"folder missing", [](const fs::path& base) { return base / "missing" / "file.json"; }, ENOENT},
    };
    for (const auto& entry : cases) {
        // A new folder for each case keeps one case's leftovers out of the next one's listing.
        test::TemporaryFolder scratch;
        const fs::path target = entry.prepare(scratch.path());
        const auto before = entries(scratch.path());
        // Taken as well because a temporary could end up inside the target folder, where the outer
        // listing would not show it.
        const auto targetBefore = fs::is_directory(target) ? entries(target) : std::set<std::string>{};
        try {
            writeFileAtomically(target, "content");
            ADD_FAILURE() << entry.name << ": no error";
        } catch (const PosixError& error) {
            EXPECT_EQ(error.code(), entry.code) << entry.name;
        }
        EXPECT_EQ(entries(scratch.path()), before) << entry.name;
        if (fs::is_directory(target)) {
            EXPECT_EQ(entries(target), targetBefore) << entry.name;
        }
    }
}

// A write that fails half-way (here: beyond the file size limit) removes
// the temporary file and leaves the old document untouched.
TEST_F(AtomicFileTest, FailedWriteRemovesTheTemporary) {
    const fs::path target = folder.path() / "document.json";
    writeFile(target, "old");
    struct rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Once it is ignored,
    // the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = original;
    // Just the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    int code = 0;
    std::string named;
    try {
        // 4,096 bytes against a limit of 1,024: the temporary can be created and partly filled
        // before the error comes.
        writeFileAtomically(target, std::string(4096, 'x'));
    } catch (const PosixError& error) {
        code = error.code();
        named = error.path();
    }
    ::setrlimit(RLIMIT_FSIZE, &original);
    // The limit and the handler belong to the whole process, so both are put back before any check
    // can fail and write output. If nothing was thrown, code is still 0 and the next check fails.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(named, target.string()) << "the message names the document, not its removed temporary";
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"document.json"}));
}

// The temporary file cannot be created. A child process that may open no
// file at all stands in for a folder that refuses new files: permissions
// do not bind the superuser, the limit does. The error is reported, and
// the old document stays with nothing beside it.
TEST_F(AtomicFileTest, FailsWhenTheTemporaryCannotBeCreated) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens files of its own while it checks a
    // throw; with no descriptor left it reports a false type error.
    GTEST_SKIP() << "needs descriptors the sanitizer runtime takes";
#endif
    const fs::path target = folder.path() / "document.json";
    writeFile(target, "old");
    // The limit is set in a child because it would otherwise hold for the whole test process. The
    // child reports by its exit status alone: 0 for EMFILE, 1 for anything else, including a write
    // that succeeded. It leaves through _exit, so it neither runs the remaining tests nor the
    // parent's exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const struct rlimit original = limit;
        // With a soft limit of 0 each new open fails with EMFILE, while descriptors that are
        // already open keep working.
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int code = 0;
        try {
            writeFileAtomically(target, "new");
        } catch (const PosixError& error) {
            // Descriptors back before looking at the error: a sanitizer
            // build checks the object through a pipe of its own.
            ::setrlimit(RLIMIT_NOFILE, &original);
            code = error.code();
        } catch (...) {
            code = -1;
        }
        ::_exit(code == EMFILE ? 0 : 1);
    }
    int status = 0;
    // Waiting comes first, so the file checks below see the state after the child has finished.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail with EMFILE";
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"document.json"}));
}

// create puts an obstacle at the path that publishing will aim for.
struct ExistingTarget {
    std::string name;
    std::function<void(const fs::path&)> create;
};

// Nothing that exists at the destination is ever replaced: a plain rename
// would silently replace an empty folder, and publishing must not.
TEST_F(AtomicFileTest, PublishRefusesAnyExistingTarget) {
    const std::vector<ExistingTarget> targets = {
        {"file", [](const fs::path& to) { writeFile(to, "existing"); }},
        {"empty folder", [](const fs::path& to) { fs::create_directory(to); }},
        {"folder with content",
         [](const fs::path& to) {
             fs::create_directory(to);
             writeFile(to / "inside", "x");
         }},
        {"dangling link", [](const fs::path& to) { fs::create_symlink("nowhere", to); }},
    };
    // Two kinds of source against four kinds of target give eight combinations, each in its own
    // folder.
    for (const bool sourceIsFolder : {false, true}) {
        for (const auto& target : targets) {
            test::TemporaryFolder scratch;
            const fs::path from = scratch.path() / "staging";
            if (sourceIsFolder) {
                fs::create_directory(from);
                writeFile(from / "marker", "staged");
            } else {
                writeFile(from, "staged");
            }
            const fs::path to = scratch.path() / "published";
            target.create(to);
            // symlink_status does not follow links. With a plain status the dangling link would
            // look like a free name.
            const bool targetWasFolder = fs::is_directory(fs::symlink_status(to));
            try {
                publishExclusively(from, to);
                ADD_FAILURE() << target.name << ": replaced";
            } catch (const PosixError& error) {
                EXPECT_EQ(error.code(), EEXIST) << target.name;
            }
            // A refused publish must leave the staged source in place, so that the caller still
            // has it.
            EXPECT_TRUE(fs::exists(fs::symlink_status(from))) << target.name;
            EXPECT_EQ(fs::is_directory(fs::symlink_status(to)), targetWasFolder) << target.name;
            // If the staged folder had replaced the target or been merged into it, its marker
            // would be found here.
            EXPECT_FALSE(fs::exists(fs::symlink_status(to / "marker"))) << target.name;
        }
    }
}

TEST_F(AtomicFileTest, PublishMovesFilesAndFolders) {
    const fs::path file = folder.path() / ".staging.tmp";
    writeFile(file, "marker");
    publishExclusively(file, folder.path() / "marker.json");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFile(folder.path() / "marker.json"), "marker");

    const fs::path staging = folder.path() / "staging";
    fs::create_directory(staging);
    writeFile(staging / "a.json", "a");
    // The folder moves as a whole, so its content is there under the new name and the staging name
    // is gone.
    publishExclusively(staging, folder.path() / "library");
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(readFile(folder.path() / "library" / "a.json"), "a");
}

TEST_F(AtomicFileTest, PublishReportsAMissingSource) {
    try {
        publishExclusively(folder.path() / "missing", folder.path() / "to", "Publish the recording library marker");
        ADD_FAILURE() << "no error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        // rfind with position 0 can match at the start alone, so this checks that the caller's
        // operation text opens the message.
        EXPECT_EQ(error.description().rfind("Publish the recording library marker", 0), 0u) << error.description();
    }
}

// The fallback for file systems without the exclusive rename flag.
TEST_F(AtomicFileTest, LinkFallbackPublishesFilesWithoutReplacing) {
    const fs::path from = folder.path() / "staged";
    const fs::path to = folder.path() / "published";
    writeFile(from, "new");
    writeFile(to, "existing");
    try {
        // Called directly, so the fallback is tested even where the file system supports the
        // exclusive rename.
        detail::publishFileByLink(from, to, "Publish");
        ADD_FAILURE() << "replaced";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    EXPECT_EQ(readFile(to), "existing");
    EXPECT_EQ(readFile(from), "new");

    // The refused attempt left the staged file intact, so the same source can be published once
    // the name is free.
    fs::remove(to);
    detail::publishFileByLink(from, to, "Publish");
    EXPECT_EQ(readFile(to), "new");
    // The staged name must be gone at the end, or the file would stay reachable under both names.
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(AtomicFileTest, SynchronizeFolderReportsAMissingFolder) {
    // The existing folder comes first, so the error below can be put down to the missing folder
    // and not to a call that always fails.
    EXPECT_NO_THROW(synchronizeFolder(folder.path()));
    try {
        synchronizeFolder(folder.path() / "missing");
        ADD_FAILURE() << "no error";
    } catch (const PosixError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
}

} // namespace
} // namespace mirvak
