#include "MirvakCore/processing/ProcessingFailureText.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <sqlite3.h>

namespace mirvak {
namespace {

// A full disk reads as one to the user, whichever call met it; every other
// failure keeps its own text.
TEST(ProcessingFailureTextTest, AFullDiskIsNamedAsSuch) {
    const std::int64_t plenty = std::int64_t{10} << 30;
    // name, the failure, free bytes (-1: cannot be asked), the text shown ("" for diskFullText)
    const struct {
        const char* name;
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
        {"a rule of the job", std::make_shared<CatalogError>(CatalogError::invalid("Transcription model changed")), 0,
         "Transcription model changed"},
        {"anything else", std::make_shared<std::runtime_error>("odd"), 0, "odd"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto freeBytes = [&]() -> std::int64_t {
            if (row.freeBytes < 0) {
                throw PosixError(EIO, "/l", "Cannot read volume attributes");
            }
            return row.freeBytes;
        };
        EXPECT_EQ(processingFailureText(*row.error, freeBytes), row.expected.empty() ? diskFullText : row.expected);
    }
}

} // namespace
} // namespace mirvak
