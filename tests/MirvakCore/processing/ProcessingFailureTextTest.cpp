/*
 * Checks which failures processingFailureText reports as a full disk and which keep their own
 * text. One test feeds it ready-made errors together with a made-up amount of free space. The
 * other fills a small tmpfs, opens a Catalog on it and passes on whatever that throws, so the rule
 * is also tried against real errors. The second test is skipped where mounting is not permitted.
 */
#include "MirvakCore/processing/ProcessingFailureText.h"

#include "MirvakCore/archive/catalog/Catalog.h"
#include "MirvakCore/archive/library/Archive.h"
#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

namespace mirvak {
namespace {

namespace fs = std::filesystem;

// A full disk reads as one to the user, whichever call met it; every other
// failure keeps its own text.
TEST(ProcessingFailureTextTest, AFullDiskIsNamedAsSuch) {
    // 10 * 2^30, or 10,737,418,240 bytes: enough room that a disk I/O error is not put down to a
    // full disk.
    const std::int64_t plenty = std::int64_t{10} << 30;
    // name, the failure, free bytes (-1: cannot be asked), the text shown ("" for diskFullText)
    const struct {
        const char* name;
        // Held through the base class, so the function has to find the real type from a
        // std::exception reference, as it would in a general catch block.
        std::shared_ptr<std::exception> error;
        std::int64_t freeBytes;
        std::string expected;
    } cases[] = {
        {"no space left while writing", std::make_shared<PosixError>(ENOSPC, "/l/input.wav", "Write the file"), plenty,
         ""},
        {"quota exceeded", std::make_shared<PosixError>(EDQUOT, "/l/input.wav", "Write the file"), plenty, ""},
        {"SQLite: database or disk is full", std::make_shared<SQLiteError>(SQLITE_FULL, "database or disk is full"),
         plenty, ""},
        {"SQLite I/O error with nothing left", std::make_shared<SQLiteError>(SQLITE_IOERR_WRITE, "disk I/O error"), 0,
         ""},
        {"SQLite I/O error with room left", std::make_shared<SQLiteError>(SQLITE_IOERR_WRITE, "disk I/O error"), plenty,
         "disk I/O error"},
        {"SQLite I/O error, free space unknown", std::make_shared<SQLiteError>(SQLITE_IOERR, "disk I/O error"), -1,
         "disk I/O error"},
        {"another file failure", std::make_shared<PosixError>(EACCES, "/l/x", "Write the file"), 0,
         "Write the file: Permission denied (/l/x)"},
        {"catalog: disk I/O error with nothing left",
         std::make_shared<CatalogError>(CatalogError::sqlite("disk I/O error", SQLITE_IOERR_WRITE)), 0, ""},
        {"catalog: database or disk is full",
         std::make_shared<CatalogError>(CatalogError::sqlite("database or disk is full", SQLITE_FULL)), plenty, ""},
        {"catalog: disk I/O error with room left",
         std::make_shared<CatalogError>(CatalogError::sqlite("disk I/O error", SQLITE_IOERR_WRITE)), plenty,
         "disk I/O error"},
        {"a rule of the job", std::make_shared<CatalogError>(CatalogError::invalid("Transcription model changed")), 0,
         "Transcription model changed"},
        {"anything else", std::make_shared<std::runtime_error>("odd"), 0, "odd"},
    };
    // ENOSPC, EDQUOT and SQLITE_FULL mean a full disk even with plenty free. An SQLite I/O error
    // is ambiguous, so there the free space decides. EACCES keeps its own text even with 0 bytes
    // free, because lack of space does not explain it.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A negative entry makes the question itself fail. That exception must not replace the
        // error being described, so the row expects "disk I/O error".
        const auto freeBytes = [&]() -> std::int64_t {
            if (row.freeBytes < 0) {
                throw PosixError(EIO, "/l", "Cannot read volume attributes");
            }
            return row.freeBytes;
        };
        EXPECT_EQ(processingFailureText(*row.error, freeBytes), row.expected.empty() ? diskFullText : row.expected);
    }
}

// The catalog opened on a real file system with nothing or next to nothing
// left: whether it is new or already there, the failure reads as a full disk.
TEST(ProcessingFailureTextTest, OpeningTheCatalogOnAFullDiskIsAFullDisk) {
    test::TemporaryFolder temporary;
    const fs::path volume = temporary.path() / "volume";
    fs::create_directories(volume);
    // Mounting needs privileges that a normal test run may lack. The 4 MiB limit keeps filling it
    // quick and leaves the real disk alone.
    if (::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    // Declared after the temporary folder and therefore destroyed first, so the volume is gone
    // before that folder is deleted. MNT_DETACH works even while a file on it is still open.
    struct Unmount {
        fs::path volume;
        ~Unmount() { ::umount2(volume.c_str(), MNT_DETACH); }
    } unmount{volume};

    // name, whether the catalog exists before the disk fills, bytes left
    const struct {
        const char* name;
        bool existing;
        off_t left;
    } rows[] = {
        {"new catalog, nothing left", false, 0},
        {"new catalog, 20,000 bytes left", false, 20000},
        {"existing catalog, nothing left", true, 0},
        {"existing catalog, 20,000 bytes left", true, 20000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the last row's filler as well; otherwise there would be no room to create the
        // catalog.
        for (const auto& entry : fs::directory_iterator(volume)) {
            fs::remove_all(entry.path());
        }
        const fs::path catalogFile = volume / "library" / "catalog.sqlite";
        fs::create_directories(catalogFile.parent_path());
        if (row.existing) {
            // Creates a complete catalog file while there is still space. Without its -wal and
            // -shm files, the next opening cannot reuse room they already held.
            Catalog{catalogFile}.close();
            fs::remove(catalogFile.string() + "-wal");
            fs::remove(catalogFile.string() + "-shm");
        }
        // Fill the disk up, then give back what the row leaves.
        const fs::path filler = volume / "filler";
        {
            const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(descriptor, 0);
            const std::string block(64 * 1024, 'x');
            off_t written = 0;
            for (;;) {
                // A short write near the end is counted too. The loop ends at the first write that
                // stores nothing, so written is the full size of the filler.
                const ssize_t count = ::write(descriptor, block.data(), block.size());
                if (count <= 0) {
                    break;
                }
                written += count;
            }
            // Cutting 20,000 bytes off the end frees whole pages only: with pages of 4,096 bytes
            // that is four, or 16,384 bytes.
            ASSERT_EQ(::ftruncate(descriptor, written - row.left), 0);
            ::close(descriptor);
        }
        // Makes sure the disk really is nearly full; without this the opening below would prove
        // nothing.
        ASSERT_LT(Archive::availableBytes(volume), nearlyFull);

        try {
            Catalog catalog(catalogFile);
            ADD_FAILURE() << "the catalog opened on a full disk";
        } catch (const std::exception& error) {
            // The free space is asked of the real volume, which matters when SQLite reports a
            // plain I/O error instead of a full database.
            EXPECT_EQ(processingFailureText(error, [&] { return Archive::availableBytes(volume); }), diskFullText)
                << error.what();
        }
    }
}

} // namespace
} // namespace mirvak
