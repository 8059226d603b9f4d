#include "MirvakCore/surfaces/DesktopSearchIndex.h"

#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/SQLiteStatement.h"
#include "MirvakCore/platform/SQLiteTransaction.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mirvak {

namespace {

constexpr auto busyTimeout = std::chrono::seconds(5);
constexpr int schemaVersion = 2;
// Pages one connection keeps, in KiB (SQLite's default is 2 MiB). A query
// for short prefixes reads the position lists of most meetings, some tens
// of megabytes; with the default cache each query read them from the file
// again. The writer's merges reread the segments they combine. The writer
// gives its pages back after each request.
constexpr int cacheKibibytes = 64 * 1024;
// Segments of one size the full-text table gathers before merging them
// into one (FTS5's default is 4). Every committed request adds a segment,
// and with four a rebuild rewrote each term's postings level after level,
// most of its time; sixteen merge about half as often, and a query reads a
// few more, mostly small, segments.
constexpr int automergeSegments = 16;
// Bytes the write-ahead log keeps once checkpointed. A merge writes
// hundreds of megabytes in one transaction, and SQLite keeps a log file as
// long as it ever grew unless told otherwise.
constexpr std::int64_t walBytesKept = 16 * 1024 * 1024;
// Pages the log takes before it is copied into the database (SQLite's
// default is 1,000): every copy syncs both files, and a rebuild writes about
// a gigabyte.
constexpr int walPagesBeforeCheckpoint = 16384;

constexpr const char* schema[] = {
    "CREATE TABLE IF NOT EXISTS items("
    " rowid INTEGER PRIMARY KEY,"
    " uniqueIdentifier TEXT NOT NULL UNIQUE,"
    " domainIdentifier TEXT NOT NULL,"
    " title TEXT NOT NULL,"
    " displayName TEXT NOT NULL,"
    " contentDescription TEXT NOT NULL,"
    " keywords TEXT NOT NULL,"
    " duration REAL NOT NULL,"
    " startDate REAL NOT NULL,"
    " contentCreationDate REAL NOT NULL,"
    " contentModificationDate REAL NOT NULL,"
    " endDate REAL NOT NULL,"
    " textContent TEXT)",
    "CREATE INDEX IF NOT EXISTS items_domain ON items(domainIdentifier)",
    // What a search reads of each matching row, in rows of their own: a row
    // of `items` fills a page with the start of its text, so a query that
    // matches every meeting read thousands of pages for three small values.
    "CREATE INDEX IF NOT EXISTS items_found ON items(rowid, domainIdentifier, startDate, uniqueIdentifier)",
    // The provider searches every term as a prefix while the user types:
    // prefix indexes of one to three characters keep short prefixes from
    // scanning the whole vocabulary.
    "CREATE VIRTUAL TABLE IF NOT EXISTS items_fts USING fts5("
    " title, displayName, contentDescription, keywords, textContent,"
    " content='items', content_rowid='rowid', tokenize='unicode61 remove_diacritics 2', prefix='1 2 3')",
    // Earlier versions kept the full-text table in step through triggers.
    // A statement that fires a trigger runs inside a statement savepoint,
    // and the full-text table writes out its pending terms at every
    // savepoint: each meeting became a segment of its own, merged again and
    // again. The requests below write the full-text rows themselves.
    "DROP TRIGGER IF EXISTS items_inserted",
    "DROP TRIGGER IF EXISTS items_deleted",
    "DROP TRIGGER IF EXISTS items_updated",
};

// Makes the folder 0700 (creating it and missing parents), so that the
// transcript text in the database is the user's alone.
void preparePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw PosixError(error.value(), folder.string(), "Creating the desktop search folder failed");
    }
    if (::chmod(folder.c_str(), 0700) != 0) {
        throw PosixError(errno, folder.string(), "Protecting the desktop search folder failed");
    }
}

// Creates the file 0600 before SQLite opens it (SQLite would create it with
// the umask's mode), and tightens an existing one. A symbolic link is not
// followed.
void preparePrivateFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw PosixError(errno, file.string(), "Creating the desktop search index failed");
    }
    const int result = ::fchmod(descriptor, 0600);
    const int savedErrno = errno;
    ::close(descriptor);
    if (result != 0) {
        throw PosixError(savedErrno, file.string(), "Protecting the desktop search index failed");
    }
}

// Whether unicode61 finds a token in the text: a letter or a digit.
bool hasWordCharacter(std::string_view text) {
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        UChar32 character = 0;
        U8_NEXT(text.data(), offset, length, character);
        if (character >= 0 && (u_isalpha(character) || u_isdigit(character))) {
            return true;
        }
    }
    return false;
}

std::string keywordsText(const std::vector<std::string>& keywords) {
    return nlohmann::json(keywords).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The full-text table's own bm25 ranking, computed the same way but
// cheaper: bm25 collects every instance of every phrase into one array
// before it counts them, which is most of a query whose prefixes occur
// hundreds of times in each of thousands of meetings. Here each phrase's
// instances are counted per column straight from its position list.
//
// Score, as bm25: the sum over phrases of
//   idf * f * (k1 + 1) / (f + k1 * (1 - b + b * D / avgdl))
// with f the phrase's instances weighted by their column's weight (the
// function's arguments, 1 for a column without one), D the row's tokens,
// avgdl the mean tokens per row and idf log((N - n + 0.5) / (n + 0.5)) for
// the n of N rows holding the phrase, 1e-6 when that is not positive;
// negated, so that the best comes first in ascending order. The weighted
// counts are sums of the same small whole numbers bm25 adds, so both give
// the same doubles.
//
// The row's token count D is what FTS5's xColumnSize gives, read from the
// table's %_docsize rows. xColumnSize looks up one row at a time, about
// half of a query whose prefixes are in most meetings; when a phrase in
// the query is common, every row's count is read in one pass instead, from
// the same rows and decoded the same way, before the first row is ranked.
struct RankData {
    double averageTokens = 0;
    std::vector<double> idf;
    std::vector<double> weights;
    // (rowid, tokens), ascending by rowid; empty when rows are looked up
    // one at a time.
    std::vector<std::pair<sqlite3_int64, int>> tokens;
    std::size_t nextRow = 0;
};

// The table the ranking reads the token counts of.
constexpr const char* documentSizes = "SELECT id, sz FROM main.items_fts_docsize ORDER BY id";

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* count) {
    ++*static_cast<sqlite3_int64*>(count);
    return SQLITE_OK;
}

// One varint of a position list from `at`, which moves past it; false at
// the end of the list. SQLite's form: seven bits a byte, most significant
// first, the high bit set on every byte but the last; a ninth byte gives
// all eight of its bits.
bool nextVarint(const unsigned char*& at, const unsigned char* end, std::uint64_t& value) {
    value = 0;
    for (int length = 0; at < end; ++length) {
        const unsigned char byte = *at++;
        if (length == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

// The varints in [from, to): each ends at its one byte below 0x80. A
// broad query counts megabytes of position lists, so eight bytes are
// counted at a time: the bytes whose high bit is clear.
std::int64_t varintsIn(const unsigned char* from, const unsigned char* to) {
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    std::int64_t ends = 0;
    for (; to - from >= 8; from += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, sizeof word);
        // One bit a byte, summed into the top byte by the multiplication.
        ends += static_cast<std::int64_t>((((~word & highBits) >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; from < to; ++from) {
        ends += (*from & 0x80) == 0 ? 1 : 0;
    }
    return ends;
}

// The tokens of every row, summed over its columns, as FTS5 decodes a
// %_docsize row: one varint per column and nothing after them. False, and
// `tokens` empty, when a row does not decode so; the rows are then looked up
// one at a time and FTS5 reports what it makes of them.
int readAllTokenCounts(sqlite3* connection, int columns, std::vector<std::pair<sqlite3_int64, int>>& tokens) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(connection, documentSizes, -1, &statement, nullptr);
    bool decoded = true;
    while (code == SQLITE_OK && decoded) {
        const int step = sqlite3_step(statement);
        if (step != SQLITE_ROW) {
            code = step == SQLITE_DONE ? SQLITE_OK : step;
            break;
        }
        const auto* at = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 1));
        const unsigned char* end = at + sqlite3_column_bytes(statement, 1);
        std::int64_t total = 0;
        for (int column = 0; column < columns && decoded; ++column) {
            std::uint64_t value = 0;
            decoded = at != nullptr && at < end && nextVarint(at, end, value) && value <= 0x7FFFFFFF;
            total += static_cast<std::int64_t>(value);
        }
        decoded = decoded && at == end && total <= 0x7FFFFFFF;
        tokens.emplace_back(sqlite3_column_int64(statement, 0), static_cast<int>(total));
    }
    const int finalized = sqlite3_finalize(statement);
    if (code == SQLITE_OK) {
        code = finalized;
    }
    if (code != SQLITE_OK || !decoded) {
        tokens.clear();
    }
    return code;
}

// The row's tokens from `data.tokens`; none when the row is not there.
std::optional<int> knownTokens(RankData& data, sqlite3_int64 row) {
    const auto& tokens = data.tokens;
    // Rows are ranked in ascending order, so the next one is tried first.
    if (data.nextRow < tokens.size() && tokens[data.nextRow].first == row) {
        return tokens[data.nextRow++].second;
    }
    const auto found = std::lower_bound(tokens.begin(), tokens.end(), row,
                                        [](const auto& entry, sqlite3_int64 wanted) { return entry.first < wanted; });
    if (found == tokens.end() || found->first != row) {
        return std::nullopt;
    }
    data.nextRow = static_cast<std::size_t>(found - tokens.begin()) + 1;
    return found->second;
}

void rankFunction(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int argumentCount,
                  sqlite3_value** arguments) {
    const auto fail = [context](int code) { sqlite3_result_error_code(context, code); };
    auto* data = static_cast<RankData*>(api->xGetAuxdata(fts, 0));
    if (data == nullptr) {
        auto made = std::make_unique<RankData>();
        sqlite3_int64 rows = 0;
        sqlite3_int64 tokens = 0;
        int code = api->xRowCount(fts, &rows);
        if (code == SQLITE_OK) {
            code = api->xColumnTotalSize(fts, -1, &tokens);
        }
        if (code != SQLITE_OK) {
            return fail(code);
        }
        made->averageTokens = static_cast<double>(tokens) / static_cast<double>(rows);
        const int phrases = api->xPhraseCount(fts);
        sqlite3_int64 fewestHits = rows;
        for (int phrase = 0; phrase < phrases; ++phrase) {
            sqlite3_int64 hits = 0;
            code = api->xQueryPhrase(fts, phrase, &hits, countRow);
            if (code != SQLITE_OK) {
                return fail(code);
            }
            fewestHits = std::min(fewestHits, hits);
            const double idf = std::log((static_cast<double>(rows) - static_cast<double>(hits) + 0.5) / (static_cast<double>(hits) + 0.5));
            made->idf.push_back(idf <= 0.0 ? 1e-6 : idf);
        }
        // One pass over all rows costs about as much as looking up a
        // sixteenth of them one by one; no more rows than the rarest
        // phrase's can be ranked.
        if (phrases > 0 && fewestHits * 16 >= rows) {
            code = readAllTokenCounts(sqlite3_context_db_handle(context), api->xColumnCount(fts), made->tokens);
            if (code != SQLITE_OK) {
                return fail(code);
            }
        }
        data = made.get();
        code = api->xSetAuxdata(fts, made.release(), [](void* owned) { delete static_cast<RankData*>(owned); });
        if (code != SQLITE_OK) {
            return fail(code);
        }
    }
    const int columns = api->xColumnCount(fts);
    std::vector<double>& weights = data->weights;
    weights.assign(static_cast<std::size_t>(columns), 1.0);
    for (int column = 0; column < columns && column < argumentCount; ++column) {
        weights[static_cast<std::size_t>(column)] = sqlite3_value_double(arguments[column]);
    }
    int tokens = 0;
    if (const std::optional<int> known = knownTokens(*data, api->xRowid(fts))) {
        tokens = *known;
    } else if (const int code = api->xColumnSize(fts, -1, &tokens); code != SQLITE_OK) {
        return fail(code);
    }
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    const double lengthPart = k1 * (1 - b + b * static_cast<double>(tokens) / data->averageTokens);
    double score = 0.0;
    for (std::size_t phrase = 0; phrase < data->idf.size(); ++phrase) {
        Fts5PhraseIter iterator{};
        int column = 0;
        int offset = 0;
        if (const int code = api->xPhraseFirst(fts, static_cast<int>(phrase), &iterator, &column, &offset);
            code != SQLITE_OK) {
            return fail(code);
        }
        double frequency = 0;
        if (column >= 0 && column < columns) {
            // The first instance is read; the rest of the list follows: a
            // varint per instance (its offset's step plus 2), and where the
            // column changes the marker 1, the column's number and the
            // first offset in it. A step is never 1, so a marker is a byte
            // 1 that begins a varint; between markers every varint is an
            // instance, and each varint ends at its one byte below 0x80.
            std::int64_t count = 1;
            const unsigned char* const end = iterator.b;
            const unsigned char* segment = iterator.a;
            const unsigned char* search = segment;
            while (search < end) {
                const auto* marker =
                    static_cast<const unsigned char*>(std::memchr(search, 1, static_cast<std::size_t>(end - search)));
                if (marker == nullptr) {
                    break;
                }
                if (marker != segment && (marker[-1] & 0x80) != 0) {
                    search = marker + 1; // the last byte of a longer varint
                    continue;
                }
                count += varintsIn(segment, marker);
                frequency += static_cast<double>(count) * weights[static_cast<std::size_t>(column)];
                count = 0;
                const unsigned char* next = marker + 1;
                std::uint64_t value = 0;
                if (!nextVarint(next, end, value) || value >= static_cast<std::uint64_t>(columns)) {
                    return fail(SQLITE_CORRUPT);
                }
                column = static_cast<int>(value);
                segment = search = next;
            }
            count += varintsIn(segment, end);
            frequency += static_cast<double>(count) * weights[static_cast<std::size_t>(column)];
        }
        score += data->idf[phrase] * ((frequency * (k1 + 1.0)) / (frequency + lengthPart));
    }
    sqlite3_result_double(context, -1.0 * score);
}

// Makes `rankFunction` known to the connection as "mirvak_rank".
void registerRanking(sqlite3* connection) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
        code = sqlite3_finalize(statement);
    }
    if (code == SQLITE_OK && api == nullptr) {
        code = SQLITE_ERROR;
    }
    if (code == SQLITE_OK) {
        code = api->xCreateFunction(api, "mirvak_rank", nullptr, rankFunction, nullptr);
    }
    if (code != SQLITE_OK) {
        throw SQLiteError(code, "The search ranking could not be set up");
    }
}

} // namespace

std::filesystem::path DesktopSearchIndex::location(const std::filesystem::path& supportRoot) {
    return supportRoot / "DesktopSearch" / (std::string(name) + ".sqlite");
}

DesktopSearchIndex::DesktopSearchIndex(SQLiteDatabase database) : database_(std::move(database)) {
    registerRanking(database_.handle());
    database_.execute("PRAGMA cache_size=-" + std::to_string(cacheKibibytes));
    // A file the application has not opened since the index was added is
    // searched without it.
    SQLiteStatement found =
        database_.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'items_found')");
    found.step();
    hasFoundIndex_ = found.columnInt64(0) != 0;
}

DesktopSearchIndex::~DesktopSearchIndex() = default;

std::unique_ptr<DesktopSearchIndex> DesktopSearchIndex::openForWriting(const std::filesystem::path& file) {
    preparePrivateFolder(file.parent_path());
    preparePrivateFile(file);
    SQLiteDatabase database(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    database.setBusyTimeout(busyTimeout);
    // SQLite answers some busy states at once, without waiting, where
    // waiting could deadlock: above all when several processes set up the
    // same new file together. The set-up is retried for as long as the busy
    // timeout; by then whoever came first has finished it.
    const auto deadline = std::chrono::steady_clock::now() + busyTimeout;
    for (;;) {
        try {
            database.execute("PRAGMA journal_mode=WAL");
            database.execute("PRAGMA synchronous=NORMAL");
            database.execute("PRAGMA journal_size_limit=" + std::to_string(walBytesKept));
            database.execute("PRAGMA wal_autocheckpoint=" + std::to_string(walPagesBeforeCheckpoint));
            SQLiteTransaction transaction(database);
            for (const char* statement : schema) {
                database.execute(statement);
            }
            SQLiteStatement automerge =
                database.prepare("SELECT v FROM items_fts_config WHERE k = 'automerge'");
            if (!automerge.step() || automerge.columnInt64(0) != automergeSegments) {
                automerge.reset();
                const std::string value = std::to_string(automergeSegments);
                database.execute("INSERT INTO items_fts(items_fts, rank) VALUES ('automerge', " + value + ")");
            }
            database.execute("PRAGMA user_version=" + std::to_string(schemaVersion));
            transaction.commit();
            break;
        } catch (const SQLiteError& error) {
            if (error.primaryCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
                throw;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::unique_ptr<DesktopSearchIndex>(new DesktopSearchIndex(std::move(database)));
}

std::unique_ptr<DesktopSearchIndex> DesktopSearchIndex::openForReading(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) {
        return nullptr;
    }
    SQLiteDatabase database(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
    database.setBusyTimeout(busyTimeout);
    return std::unique_ptr<DesktopSearchIndex>(new DesktopSearchIndex(std::move(database)));
}

// The statements that keep `items` and `items_fts` in step. The full-text
// table of external content forgets a row only when told the row's indexed
// texts as they were written, so a row's old texts are read before it
// changes or goes.
class DesktopSearchIndex::Writer {
public:
    explicit Writer(SQLiteDatabase& database)
        : find_(database.prepare("SELECT rowid, title, displayName, contentDescription, keywords, textContent"
                                 " FROM items WHERE uniqueIdentifier = ?1")),
          forget_(database.prepare(
              "INSERT INTO items_fts(items_fts, rowid, title, displayName, contentDescription, keywords, textContent)"
              " VALUES ('delete', ?1, ?2, ?3, ?4, ?5, ?6)")),
          learn_(database.prepare(
              "INSERT INTO items_fts(rowid, title, displayName, contentDescription, keywords, textContent)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")),
          insert_(database.prepare(
              "INSERT INTO items(uniqueIdentifier, domainIdentifier, title, displayName, contentDescription,"
              " keywords, duration, startDate, contentCreationDate, contentModificationDate, endDate, textContent)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?8, ?9, ?10)")),
          update_(database.prepare(
              "UPDATE items SET domainIdentifier = ?2, title = ?3, displayName = ?4, contentDescription = ?5,"
              " keywords = ?6, duration = ?7, startDate = ?8, contentCreationDate = ?8,"
              " contentModificationDate = ?8, endDate = ?9, textContent = ?10 WHERE rowid = ?1")),
          remove_(database.prepare("DELETE FROM items WHERE rowid = ?1")), database_(database) {}

    void put(const DesktopSearchRecord& record) {
        const std::string keywords = keywordsText(record.keywords);
        std::optional<std::int64_t> row = forgetExisting(record.uniqueIdentifier);
        SQLiteStatement& write = row ? update_ : insert_;
        write.reset();
        if (row) {
            write.bindInt64(1, *row);
        } else {
            write.bindText(1, record.uniqueIdentifier);
        }
        write.bindText(2, record.domainIdentifier);
        write.bindText(3, record.title);
        write.bindText(4, record.displayName);
        write.bindText(5, record.contentDescription);
        write.bindText(6, keywords);
        write.bindDouble(7, record.duration);
        // Creation and modification are the start too: a meeting's entry
        // dates from when the meeting happened.
        write.bindDouble(8, record.startDate.secondsSince1970);
        write.bindDouble(9, record.endDate.secondsSince1970);
        if (record.textContent.empty()) {
            write.bindNull(10);
        } else {
            write.bindText(10, record.textContent);
        }
        write.step();
        const std::int64_t rowid = row ? *row : sqlite3_last_insert_rowid(database_.handle());
        learn_.reset();
        learn_.bindInt64(1, rowid);
        learn_.bindText(2, record.title);
        learn_.bindText(3, record.displayName);
        learn_.bindText(4, record.contentDescription);
        learn_.bindText(5, keywords);
        if (record.textContent.empty()) {
            learn_.bindNull(6);
        } else {
            learn_.bindText(6, record.textContent);
        }
        learn_.step();
    }

    void remove(const std::string& identifier) {
        if (const std::optional<std::int64_t> row = forgetExisting(identifier)) {
            remove_.reset();
            remove_.bindInt64(1, *row);
            remove_.step();
        }
    }

private:
    // Takes the row's texts out of the full-text table; its rowid, or none
    // when there is no row.
    std::optional<std::int64_t> forgetExisting(const std::string& identifier) {
        find_.reset();
        find_.bindText(1, identifier);
        if (!find_.step()) {
            return std::nullopt;
        }
        const std::int64_t row = find_.columnInt64(0);
        forget_.reset();
        forget_.bindInt64(1, row);
        for (int column = 1; column <= 5; ++column) {
            if (find_.columnIsNull(column)) {
                forget_.bindNull(column + 1);
            } else {
                forget_.bindText(column + 1, find_.columnText(column));
            }
        }
        find_.reset();
        forget_.step();
        return row;
    }

    SQLiteStatement find_;
    SQLiteStatement forget_;
    SQLiteStatement learn_;
    SQLiteStatement insert_;
    SQLiteStatement update_;
    SQLiteStatement remove_;
    SQLiteDatabase& database_;
};

void DesktopSearchIndex::index(const std::vector<DesktopSearchRecord>& records) {
    if (records.empty()) {
        return;
    }
    std::lock_guard guard(mutex_);
    SQLiteTransaction transaction(database_);
    Writer writer(database_);
    for (const DesktopSearchRecord& record : records) {
        writer.put(record);
    }
    transaction.commit();
    releaseCache();
}

void DesktopSearchIndex::deleteIdentifiers(const std::vector<std::string>& identifiers) {
    if (identifiers.empty()) {
        return;
    }
    std::lock_guard guard(mutex_);
    SQLiteTransaction transaction(database_);
    Writer writer(database_);
    for (const std::string& identifier : identifiers) {
        writer.remove(identifier);
    }
    transaction.commit();
    releaseCache();
}

void DesktopSearchIndex::deleteAll(const std::string& domainIdentifier) {
    std::lock_guard guard(mutex_);
    SQLiteTransaction transaction(database_);
    SQLiteStatement others = database_.prepare("SELECT EXISTS(SELECT 1 FROM items WHERE domainIdentifier <> ?1)");
    others.bindText(1, domainIdentifier);
    others.step();
    if (others.columnInt64(0) == 0) {
        // Every row goes: the full-text table is emptied at once instead of
        // being told each row's texts again.
        database_.execute("INSERT INTO items_fts(items_fts) VALUES ('delete-all')");
        database_.execute("DELETE FROM items");
    } else {
        SQLiteStatement identifiers = database_.prepare("SELECT uniqueIdentifier FROM items WHERE domainIdentifier = ?1");
        identifiers.bindText(1, domainIdentifier);
        std::vector<std::string> doomed;
        while (identifiers.step()) {
            doomed.push_back(identifiers.columnText(0));
        }
        Writer writer(database_);
        for (const std::string& identifier : doomed) {
            writer.remove(identifier);
        }
    }
    transaction.commit();
    releaseCache();
}

void DesktopSearchIndex::releaseCache() noexcept {
    // The application holds its writer for as long as it runs; the pages of
    // a rebuild need not stay with it.
    sqlite3_db_release_memory(database_.handle());
}

std::string DesktopSearchIndex::matchExpression(const std::vector<std::string>& terms) {
    std::string expression;
    std::size_t kept = 0;
    for (const std::string& term : terms) {
        if (kept == maximumTerms) {
            break;
        }
        if (!hasWordCharacter(term)) {
            continue;
        }
        ++kept;
        if (!expression.empty()) {
            expression += " AND ";
        }
        expression += '"';
        for (char character : term) {
            if (character == '"') {
                expression += '"';
            }
            expression += character;
        }
        expression += "\" *";
    }
    return expression;
}

std::vector<std::string> DesktopSearchIndex::search(const std::vector<std::string>& terms,
                                                    const std::optional<std::vector<std::string>>& within,
                                                    std::chrono::milliseconds timeLimit) {
    const std::string expression = matchExpression(terms);
    if (expression.empty() || (within && within->empty())) {
        return {};
    }
    std::lock_guard guard(mutex_);
    // SQLite asks the handler every few virtual machine steps; past the
    // deadline the statement is interrupted.
    struct Deadline {
        sqlite3* connection;
        std::chrono::steady_clock::time_point at;
        ~Deadline() { sqlite3_progress_handler(connection, 0, nullptr, nullptr); }
    } deadline{database_.handle(), std::chrono::steady_clock::now() + timeLimit};
    sqlite3_progress_handler(
        deadline.connection, 64,
        [](void* context) { return std::chrono::steady_clock::now() >= static_cast<Deadline*>(context)->at ? 1 : 0; },
        &deadline);
    std::string sql = "SELECT items.uniqueIdentifier FROM items_fts JOIN items";
    if (hasFoundIndex_) {
        sql += " INDEXED BY items_found";
    }
    sql += " ON items.rowid = items_fts.rowid WHERE items_fts MATCH ?1 AND items.domainIdentifier = ?2";
    if (within) {
        sql += " AND items.uniqueIdentifier IN (SELECT value FROM json_each(?4))";
    }
    // Title, display name, description, keywords, text content.
    sql += " ORDER BY mirvak_rank(items_fts, 10.0, 2.0, 4.0, 4.0, 1.0), items.startDate DESC LIMIT ?3";
    SQLiteStatement query = database_.prepare(sql);
    query.bindText(1, expression);
    query.bindText(2, DesktopSearchRecordBuilder::domainIdentifier);
    query.bindInt64(3, static_cast<std::int64_t>(maximumResults));
    if (within) {
        query.bindText(4, nlohmann::json(*within).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    std::vector<std::string> identifiers;
    while (query.step()) {
        identifiers.push_back(query.columnText(0));
    }
    return identifiers;
}

std::vector<DesktopSearchIndex::Meta> DesktopSearchIndex::metas(const std::vector<std::string>& identifiers) {
    std::lock_guard guard(mutex_);
    SQLiteStatement query = database_.prepare(
        "SELECT title, contentDescription, displayName FROM items WHERE uniqueIdentifier = ?1"
        " AND domainIdentifier = ?2");
    std::vector<Meta> result;
    for (const std::string& identifier : identifiers) {
        query.reset();
        query.bindText(1, identifier);
        query.bindText(2, DesktopSearchRecordBuilder::domainIdentifier);
        if (!query.step()) {
            continue;
        }
        std::string description = query.columnText(1);
        if (description.empty()) {
            description = query.columnText(2);
        }
        result.push_back({identifier, query.columnText(0), std::move(description)});
    }
    return result;
}

} // namespace mirvak
