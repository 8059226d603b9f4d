#pragma once

#include "MirvakCore/platform/Error.h"

#include <string>

namespace mirvak {

// A failure reported by the SQLite library. The description is SQLite's own
// message for the connection (sqlite3_errmsg), or a fixed text where SQLite
// gave none; `code()` is the extended result code, kept so that callers can
// tell a busy database from a broken one without parsing text.
class SQLiteError : public Error {
public:
    SQLiteError(int code, std::string message);

    int code() const noexcept { return code_; }
    // The primary result code (SQLITE_BUSY for SQLITE_BUSY_SNAPSHOT …).
    int primaryCode() const noexcept { return code_ & 0xff; }

private:
    int code_;
};

} // namespace mirvak
