#include "MirvakCore/processing/ProcessingFailureText.h"

#include "MirvakCore/archive/library/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"

#include <cerrno>

#include <sqlite3.h>

namespace mirvak {

std::string processingFailureText(const std::exception& error, const std::function<std::int64_t()>& freeBytes) {
    if (const auto* posix = dynamic_cast<const PosixError*>(&error)) {
        if (posix->code() == ENOSPC || posix->code() == EDQUOT) {
            return diskFullText;
        }
        return posix->description();
    }
    // The catalog hands on SQLite's code with its own error.
    int sqliteCode = 0;
    if (const auto* sqlite = dynamic_cast<const SQLiteError*>(&error)) {
        sqliteCode = sqlite->code();
    } else if (const auto* catalog = dynamic_cast<const CatalogError*>(&error)) {
        sqliteCode = catalog->sqliteCode();
    }
    if ((sqliteCode & 0xff) == SQLITE_FULL) {
        return diskFullText;
    }
    if ((sqliteCode & 0xff) == SQLITE_IOERR) {
        try {
            if (freeBytes() < nearlyFull) {
                return diskFullText;
            }
        } catch (const std::exception&) {
            // Free space unknown: the error is told as it stands.
        }
    }
    return describe(error);
}

} // namespace mirvak
