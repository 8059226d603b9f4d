/*
 * Opens a connection, compiles SQL into statement objects on it and turns failed calls into
 * SQLiteError. Methods that need a live connection pass through requireOpen() first, while the
 * noexcept queries and errorMessage() answer with zero, false or empty text once it is closed. SQL
 * text enters through prepare(), and execute() builds on it.
 */
#include "MirvakCore/platform/SQLiteDatabase.h"

#include "MirvakCore/platform/SQLiteError.h"

#include <sqlite3.h>

#include <cctype>
#include <limits>
#include <utility>

namespace mirvak {

SQLiteDatabase::SQLiteDatabase(const std::filesystem::path& file, int flags) {
    sqlite3* connection = nullptr;
    int result = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
    if (result != SQLITE_OK) {
        if (connection == nullptr) {
            throw SQLiteError(result, std::string());
        }
        // Code and message are read before the close, since both belong to the handle. The
        // destructor does not run when a constructor throws, so the handle has to be closed here.
        SQLiteError error(sqlite3_extended_errcode(connection), sqlite3_errmsg(connection));
        sqlite3_close_v2(connection);
        throw error;
    }
    // Extended codes tell SQLITE_BUSY_SNAPSHOT and the like apart.
    sqlite3_extended_result_codes(connection, 1);
    connection_ = connection;
}

SQLiteDatabase::~SQLiteDatabase() { close(); }

SQLiteDatabase::SQLiteDatabase(SQLiteDatabase&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

SQLiteDatabase& SQLiteDatabase::operator=(SQLiteDatabase&& other) noexcept {
    if (this != &other) {
        close();
        connection_ = std::exchange(other.connection_, nullptr);
    }
    return *this;
}

void SQLiteDatabase::close() noexcept {
    if (connection_ != nullptr) {
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    }
}

void SQLiteDatabase::requireOpen() const {
    if (connection_ == nullptr) {
        throw SQLiteError(SQLITE_MISUSE, "The database connection is closed");
    }
}

void SQLiteDatabase::setBusyTimeout(std::chrono::milliseconds timeout) {
    requireOpen();
    auto milliseconds = timeout.count();
    // SQLite takes an int, so longer waits are cut to 2147483647 ms instead of wrapping in the
    // cast.
    if (milliseconds > std::numeric_limits<int>::max()) {
        milliseconds = std::numeric_limits<int>::max();
    }
    int result = sqlite3_busy_timeout(connection_, static_cast<int>(milliseconds));
    if (result != SQLITE_OK) {
        throw SQLiteError(sqlite3_extended_errcode(connection_), sqlite3_errmsg(connection_));
    }
}

SQLiteStatement SQLiteDatabase::prepare(std::string_view sql) {
    requireOpen();
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SQLiteError(SQLITE_TOOBIG, "string or blob too big");
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int result = sqlite3_prepare_v2(connection_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    if (result != SQLITE_OK) {
        throw SQLiteError(sqlite3_extended_errcode(connection_), sqlite3_errmsg(connection_));
    }
    // Wrapped before the checks below, so a throw from them finalizes the statement.
    SQLiteStatement statement(connection_, raw);
    if (raw == nullptr) {
        throw SQLiteError(SQLITE_MISUSE, "The SQL text holds no statement");
    }
    // The tail is the text SQLite left uncompiled. "SELECT 1; " leaves a space and passes; "SELECT
    // 1; SELECT 2" is refused at the second S, and so is a comment after the semicolon.
    for (const char* end = sql.data() + sql.size(); tail != nullptr && tail < end; ++tail) {
        if (*tail == ';' || std::isspace(static_cast<unsigned char>(*tail))) {
            continue;
        }
        throw SQLiteError(SQLITE_MISUSE, "The SQL text holds more than one statement");
    }
    return statement;
}

void SQLiteDatabase::execute(std::string_view sql) {
    SQLiteStatement statement = prepare(sql);
    while (statement.step()) {
    }
}

std::int64_t SQLiteDatabase::totalChanges() const noexcept {
    return connection_ != nullptr ? static_cast<std::int64_t>(sqlite3_total_changes64(connection_)) : 0;
}

bool SQLiteDatabase::inTransaction() const noexcept {
    // SQLite leaves autocommit mode while a transaction is open, so 0 means there is one.
    return connection_ != nullptr && sqlite3_get_autocommit(connection_) == 0;
}

std::string SQLiteDatabase::errorMessage() const {
    return connection_ != nullptr ? std::string(sqlite3_errmsg(connection_)) : std::string();
}

} // namespace mirvak
