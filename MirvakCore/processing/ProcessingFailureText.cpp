#include "MirvakCore/processing/ProcessingFailureText.h"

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
    if (const auto* sqlite = dynamic_cast<const SQLiteError*>(&error)) {
        if (sqlite->primaryCode() == SQLITE_FULL) {
            return diskFullText;
        }
        if (sqlite->primaryCode() == SQLITE_IOERR) {
            try {
                if (freeBytes() < nearlyFull) {
                    return diskFullText;
                }
            } catch (const std::exception&) {
                // Free space unknown: the error is told as it stands.
            }
        }
    }
    return describe(error);
}

} // namespace mirvak
