/*
 * Exercises the SQLite wrapper against a real database file in a temporary folder. The fixture
 * opens one connection and creates a one-column table, and the tests send statements through
 * prepare, bind, step and the column readers, or through execute. Failures arrive as SQLiteError,
 * whose primary code and description are compared with exact values. Transactions are scope
 * objects: leaving the scope without commit undoes the work, and a second connection to the same
 * file shows how the write lock is shared.
 */
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/SQLiteTransaction.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace mirvak {
namespace {

constexpr int kCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

class SQLiteDatabaseTest : public ::testing::Test {
protected:
    // WAL mode is stored in the database file, so a connection opened later on the same file uses
    // it too. The column has no declared type and thus no affinity: SQLite stores each value in
    // the type it was bound with.
    SQLiteDatabaseTest() : file(folder.path() / "test.sqlite"), database(file, kCreate) {
        database.execute("PRAGMA journal_mode=WAL");
        database.execute("CREATE TABLE t(value)");
    }

    // COUNT(*) yields one row even for an empty table, so the step must return true before the
    // column is read.
    std::int64_t rowCount(SQLiteDatabase& connection) {
        SQLiteStatement statement = connection.prepare("SELECT COUNT(*) FROM t");
        EXPECT_TRUE(statement.step());
        return statement.columnInt64(0);
    }

    // The order of these members matters: file and database are built from folder, and destruction
    // in reverse closes the database before the folder object goes.
    test::TemporaryFolder folder;
    std::filesystem::path file;
    SQLiteDatabase database;
};

TEST_F(SQLiteDatabaseTest, OpeningInAMissingFolderFailsWithSQLitesMessage) {
    try {
        // SQLITE_OPEN_CREATE creates a missing file but not a missing parent folder, so the open
        // fails.
        SQLiteDatabase missing(folder.path() / "absent" / "x.sqlite", kCreate);
        FAIL() << "opened a file in a missing folder";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_CANTOPEN);
        EXPECT_EQ(error.description(), "unable to open database file");
    }
}

// Text goes in and comes out with its byte length: a NUL inside it is kept,
// and empty text stays text rather than turning into NULL.
TEST_F(SQLiteDatabaseTest, TextKeepsEmbeddedNulAndEmptiness) {
    // The length 3 is passed explicitly because a plain literal would end at the NUL. The last
    // text has 3 characters in 5 bytes.
    const std::string cases[] = {std::string("a\0b", 3), std::string(), std::string("\xC3\xA9t\xC3\xA9")};
    for (const std::string& text : cases) {
        SQLiteStatement insert = database.prepare("INSERT INTO t(value) VALUES(?)");
        insert.bindText(1, text);
        EXPECT_FALSE(insert.step());
        // length() of a text counts characters up to the first NUL, which would give 1 for the
        // first case. The cast to BLOB makes it count bytes, here 3.
        SQLiteStatement select = database.prepare("SELECT value, typeof(value), length(CAST(value AS BLOB)) FROM t");
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.columnText(0), text);
        EXPECT_EQ(select.columnText(1), "text");
        EXPECT_EQ(select.columnInt64(2), static_cast<std::int64_t>(text.size()));
        // Empties the table so that the first row selected in the next round is that round's own.
        database.execute("DELETE FROM t");
    }
}

TEST_F(SQLiteDatabaseTest, ReusedStatementBindsEachKindOfValue) {
    SQLiteStatement insert = database.prepare("INSERT INTO t(value) VALUES(?)");
    insert.bindDouble(1, 1.5);
    EXPECT_FALSE(insert.step());
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    insert.reset();
    // Needs more than 32 bits, so a value passed through a narrower integer would not come back
    // equal.
    insert.bindInt64(1, std::int64_t{1} << 62);
    EXPECT_FALSE(insert.step());
    insert.reset();
    insert.bindNull(1);
    EXPECT_FALSE(insert.step());

    SQLiteStatement select = database.prepare("SELECT value FROM t ORDER BY rowid");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnDouble(0), 1.5);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnInt64(0), std::int64_t{1} << 62);
    ASSERT_TRUE(select.step());
    EXPECT_TRUE(select.columnIsNull(0));
    // NULL reads as empty text, so only columnIsNull tells it apart from a stored empty string.
    EXPECT_EQ(select.columnText(0), "");
    EXPECT_FALSE(select.step());
}

TEST_F(SQLiteDatabaseTest, FailuresCarrySQLitesMessage) {
    struct Case {
        std::string sql;
        std::string message;
    };
    const Case cases[] = {
        {"SELECT * FROM missing", "no such table: missing"},
        {"SELECT 1; SELECT 2", "The SQL text holds more than one statement"},
        {"  -- nothing", "The SQL text holds no statement"},
    };
    for (const Case& c : cases) {
        try {
            database.execute(c.sql);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.sql;
        } catch (const SQLiteError& error) {
            EXPECT_EQ(error.description(), c.message) << c.sql;
        }
    }
    // Blanks after the closing semicolon do not count as a second statement.
    EXPECT_NO_THROW(database.execute("SELECT 1;  "));
}

TEST_F(SQLiteDatabaseTest, TransactionRollsBackUnlessCommitted) {
    try {
        SQLiteTransaction transaction(database);
        database.execute("INSERT INTO t(value) VALUES(1)");
        // Unwinding destroys the transaction before the handler runs, so the rollback is done by
        // the time the checks below look.
        throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(rowCount(database), 0);

    {
        SQLiteTransaction transaction(database);
        database.execute("INSERT INTO t(value) VALUES(1)");
        transaction.commit();
    }
    EXPECT_EQ(rowCount(database), 1);
}

// An immediate transaction holds the write lock from its start: a second
// connection cannot begin one until the first ends, and reports SQLite's
// busy message once its timeout has passed.
TEST_F(SQLiteDatabaseTest, ImmediateTransactionKeepsOtherWritersOut) {
    SQLiteDatabase other(file, kCreate);
    // The short timeout keeps the wait for the held lock from slowing the test.
    other.setBusyTimeout(std::chrono::milliseconds(20));
    {
        SQLiteTransaction transaction(database);
        try {
            SQLiteTransaction competing(other);
            FAIL() << "two write transactions at once";
        } catch (const SQLiteError& error) {
            EXPECT_EQ(error.primaryCode(), SQLITE_BUSY);
            EXPECT_EQ(error.description(), "database is locked");
        }
        // Readers are not blocked in WAL mode.
        EXPECT_EQ(rowCount(other), 0);
        transaction.commit();
    }
    SQLiteTransaction competing(other);
    competing.commit();
}

TEST_F(SQLiteDatabaseTest, ClosedConnectionRefusesWork) {
    // Closing twice is allowed; the second call must not throw.
    database.close();
    database.close();
    EXPECT_FALSE(database.isOpen());
    EXPECT_THROW(database.execute("SELECT 1"), SQLiteError);
}

} // namespace
} // namespace mirvak
