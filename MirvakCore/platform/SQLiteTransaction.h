#pragma once

namespace mirvak {

class SQLiteDatabase;

// A transaction on one connection: begun by the constructor, ended by
// `commit()`, and rolled back by the destructor when it was not committed
// (the error of that rollback is dropped, so the error that ended the body
// is the one the caller sees). Writers use `immediate`, which takes the
// database's write lock at the start, so that what the body reads cannot
// change under it before it writes.
class SQLiteTransaction {
public:
    enum class Mode { deferred, immediate };

    // Throws `SQLiteError` when BEGIN fails; nothing is then open.
    explicit SQLiteTransaction(SQLiteDatabase& database, Mode mode = Mode::immediate);
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    // Throws `SQLiteError` when COMMIT fails; the destructor then rolls back.
    void commit();
    void rollback() noexcept;

private:
    SQLiteDatabase& database_;
    bool open_ = false;
};

} // namespace mirvak
