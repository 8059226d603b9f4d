#include "MirvakCore/platform/SQLiteTransaction.h"

#include "MirvakCore/platform/SQLiteDatabase.h"

namespace mirvak {

SQLiteTransaction::SQLiteTransaction(SQLiteDatabase& database, Mode mode) : database_(database) {
    database_.execute(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    open_ = true;
}

SQLiteTransaction::~SQLiteTransaction() { rollback(); }

void SQLiteTransaction::commit() {
    database_.execute("COMMIT");
    open_ = false;
}

void SQLiteTransaction::rollback() noexcept {
    if (!open_) {
        return;
    }
    open_ = false;
    try {
        database_.execute("ROLLBACK");
    } catch (...) {
        // A failed statement may already have ended the transaction (SQLite
        // rolls back by itself after some I/O and memory errors); either
        // way nothing of it stays, and the body's error is what matters.
    }
}

} // namespace mirvak
