#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mirvak {

// One prepared statement, finalized when the object goes away. Made by
// `SQLiteDatabase::prepare`; it must not outlive its connection.
//
// Text is bound and read with its explicit byte length, so a value holding
// U+0000 goes in and comes out whole instead of being cut at the NUL.
// Parameter and column indices follow SQLite: parameters count from 1,
// columns from 0. Every failure throws `SQLiteError` with the connection's
// message.
class SQLiteStatement {
public:
    SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement) noexcept;
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // SQLite takes its own copy of the bytes (SQLITE_TRANSIENT).
    void bindText(int index, std::string_view text);
    void bindDouble(int index, double value);
    void bindInt64(int index, std::int64_t value);
    void bindNull(int index);
    int parameterCount() const noexcept;

    // Runs one step: true when a row is ready to be read, false when the
    // statement is done. Any other result throws.
    bool step();
    // Makes the statement ready to run again; bindings stay unless cleared.
    void reset();
    void clearBindings();

    int columnCount() const noexcept;
    bool columnIsNull(int column) const noexcept;
    // A NULL column reads as empty text, 0.0 or 0.
    std::string columnText(int column) const;
    double columnDouble(int column) const noexcept;
    std::int64_t columnInt64(int column) const noexcept;

    sqlite3_stmt* handle() const noexcept { return statement_; }

private:
    [[noreturn]] void fail(int code) const;
    void check(int code) const;
    void finalize() noexcept;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace mirvak
