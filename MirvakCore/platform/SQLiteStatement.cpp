/*
 * Carries one prepared statement through its life: bind values, step through the rows, read the
 * current row's columns, then reset to run again. Failures of binding, stepping and resetting end
 * in fail(), which builds the exception from the connection's state. Column values may be read
 * only after step() has returned true. Moving hands over both pointers and leaves the source
 * empty, so the statement is finalized once.
 */
#include "MirvakCore/platform/SQLiteStatement.h"

#include "MirvakCore/platform/SQLiteError.h"

#include <sqlite3.h>

#include <limits>
#include <utility>

namespace mirvak {

SQLiteStatement::SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement) noexcept
    : connection_(connection), statement_(statement) {}

SQLiteStatement::~SQLiteStatement() { finalize(); }

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), statement_(std::exchange(other.statement_, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        finalize();
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void SQLiteStatement::finalize() noexcept {
    if (statement_ != nullptr) {
        // The result is ignored: it only repeats the error of the last step, which step() has
        // already thrown.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

void SQLiteStatement::fail(int code) const {
    // The connection's message describes the latest failure of any call on
    // it, which is this one: callers serialise their use of a connection.
    const char* message = connection_ != nullptr ? sqlite3_errmsg(connection_) : nullptr;
    int extended = connection_ != nullptr ? sqlite3_extended_errcode(connection_) : code;
    // The extended code is kept only if it refines this call's code: 517 (SQLITE_BUSY_SNAPSHOT)
    // has the low byte 5 and so fits SQLITE_BUSY, while an unrelated one gives way to the plain
    // code.
    if ((extended & 0xff) != (code & 0xff)) {
        extended = code;
    }
    throw SQLiteError(extended, message != nullptr ? message : sqlite3_errstr(code));
}

void SQLiteStatement::check(int code) const {
    if (code != SQLITE_OK) {
        fail(code);
    }
}

void SQLiteStatement::bindText(int index, std::string_view text) {
    // The length goes to SQLite as an int, so larger text is refused before the cast.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SQLiteError(SQLITE_TOOBIG, "string or blob too big");
    }
    // A non-null pointer even for empty text: a null one would bind NULL.
    const char* bytes = text.empty() ? "" : text.data();
    check(sqlite3_bind_text(statement_, index, bytes, static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void SQLiteStatement::bindDouble(int index, double value) { check(sqlite3_bind_double(statement_, index, value)); }

void SQLiteStatement::bindInt64(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value)));
}

void SQLiteStatement::bindNull(int index) { check(sqlite3_bind_null(statement_, index)); }

int SQLiteStatement::parameterCount() const noexcept { return sqlite3_bind_parameter_count(statement_); }

bool SQLiteStatement::step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    fail(result);
}

// After a failed step SQLite returns that step's error again here, so this can throw although the
// statement has been reset.
void SQLiteStatement::reset() { check(sqlite3_reset(statement_)); }

void SQLiteStatement::clearBindings() { check(sqlite3_clear_bindings(statement_)); }

int SQLiteStatement::columnCount() const noexcept { return sqlite3_column_count(statement_); }

// Tells NULL from empty text. Ask before reading the value, because SQLite leaves the type
// undefined after a conversion.
bool SQLiteStatement::columnIsNull(int column) const noexcept {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string SQLiteStatement::columnText(int column) const {
    // Text first, then its length: asking for the bytes may convert the
    // value, and the length must describe the converted form.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    int length = sqlite3_column_bytes(statement_, column);
    if (text == nullptr) {
        // A null pointer means either a NULL value or a conversion that ran out of memory; the
        // error code separates the two.
        if (sqlite3_errcode(connection_) == SQLITE_NOMEM) {
            fail(SQLITE_NOMEM);
        }
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

double SQLiteStatement::columnDouble(int column) const noexcept { return sqlite3_column_double(statement_, column); }

std::int64_t SQLiteStatement::columnInt64(int column) const noexcept {
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

} // namespace mirvak
