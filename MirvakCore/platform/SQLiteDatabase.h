#pragma once

#include "MirvakCore/platform/SQLiteStatement.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace mirvak {

// One connection to an SQLite database file, closed when the object goes
// away. A thin layer: it prepares statements, runs single statements and
// reports failures as `SQLiteError` carrying SQLite's own message. It holds
// no lock of its own; callers that share a connection between threads
// serialise their use of it (the message of a failure belongs to the
// connection, not to the call).
class SQLiteDatabase {
public:
    // Flags as for sqlite3_open_v2 (SQLITE_OPEN_READWRITE | …).
    // A failure throws `SQLiteError` with the message of the handle SQLite
    // returned (that handle is closed again). When SQLite could not even
    // allocate a handle the message is empty and callers supply their own.
    SQLiteDatabase(const std::filesystem::path& file, int flags);
    ~SQLiteDatabase();
    SQLiteDatabase(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase& operator=(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Closes the connection (sqlite3_close_v2, so statements still alive
    // are finalized later without leaking it). A second call does nothing.
    void close() noexcept;
    bool isOpen() const noexcept { return connection_ != nullptr; }

    void setBusyTimeout(std::chrono::milliseconds timeout);

    // Prepares exactly one statement. SQL text that holds no statement, or
    // more than one, is refused: the rest would silently never run.
    SQLiteStatement prepare(std::string_view sql);
    // Prepares and runs one statement to its end, reading no rows.
    void execute(std::string_view sql);

    // Rows inserted, updated or deleted through this connection since it
    // was opened (sqlite3_total_changes64).
    std::int64_t totalChanges() const noexcept;
    // True while a transaction begun on this connection is open.
    bool inTransaction() const noexcept;
    std::string errorMessage() const;
    sqlite3* handle() const noexcept { return connection_; }

private:
    void requireOpen() const;

    sqlite3* connection_ = nullptr;
};

} // namespace mirvak
