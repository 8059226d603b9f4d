#include "MirvakCore/archive/catalog/Catalog.h"

#include "MirvakCore/archive/catalog/UtteranceRanking.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/SQLiteTransaction.h"
#include "MirvakCore/platform/SystemLog.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <system_error>
#include <thread>

namespace mirvak {

namespace {

// Reads of up to this much of the file go through a memory mapping.
constexpr const char* kMapping = "PRAGMA mmap_size=268435456";
constexpr const char* kNoMapping = "PRAGMA mmap_size=0";
// A log left longer than this after it was copied back is cut to it at the
// next commit: a log left for the next opening is no longer removed, and
// one first catalogue makes it as long as the file. About the thousand
// pages after which a commit has the log copied back, a small part of any
// catalog that grows a log that long.
constexpr const char* kLogSizeLimit = "PRAGMA journal_size_limit=4194304";

// Run at every opening, in this order. The schema is never migrated: an
// existing table is used as it stands, and user_version is written but
// never read.
constexpr const char* kOpeningStatements[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA foreign_keys=ON",
    "PRAGMA synchronous=FULL",
    kLogSizeLimit,
    kMapping,
    "CREATE TABLE IF NOT EXISTS meetings(id TEXT PRIMARY KEY, title TEXT NOT NULL, directory TEXT NOT NULL, started "
    "REAL NOT NULL, provider TEXT, state TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS transcripts(id TEXT PRIMARY KEY, meeting_id TEXT NOT NULL REFERENCES meetings(id), "
    "source_id TEXT NOT NULL, created REAL NOT NULL, parent_id TEXT, model TEXT NOT NULL, language TEXT NOT NULL, "
    "fingerprint TEXT NOT NULL)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS utterances USING fts5(text, meeting_id UNINDEXED, source_id UNINDEXED, "
    "transcript_id UNINDEXED, utterance_id UNINDEXED, start UNINDEXED, end UNINDEXED, tokenize='unicode61 "
    "remove_diacritics 2')",
    "CREATE TABLE IF NOT EXISTS processing_jobs(id TEXT PRIMARY KEY, record TEXT NOT NULL)",
    "PRAGMA user_version=1",
};

constexpr auto kBusyTimeout = std::chrono::milliseconds(3000);

CatalogError closedError() { return CatalogError::sqlite("Catalog is closed"); }

// The log is copied back once a commit leaves it this many pages long, as
// SQLite does by default.
constexpr int kPagesBeforeCheckpoint = 1000;

// What every catalog of the process sees of the application's end: whether
// it has come, and the connections copying their logs back at the moment.
struct ProcessEnd {
    std::mutex lock;
    bool ending = false;
    std::set<sqlite3*> checkpointing;
};

ProcessEnd& processEnd() {
    // Never destroyed: catalogs may close while static objects go away.
    static ProcessEnd* end = new ProcessEnd;
    return *end;
}

// A waiter for the write lock tries again after a millisecond or two at
// first; one that has waited longer than kPatientWait tries every 100 to
// 200 microseconds, so that it gets in at the short gaps between the
// transactions of a process that writes several in a row, rather than
// being passed over until its time runs out.
constexpr auto kPatientWait = std::chrono::milliseconds(100);
constexpr auto kStep = std::chrono::microseconds(1000);
constexpr auto kPatientStep = std::chrono::microseconds(100);

// Sleeps between one and two `step`s, varied so that processes waiting for
// the same lock do not retry in step.
void pauseBriefly(std::chrono::microseconds step = kStep) {
    thread_local std::minstd_rand random(std::random_device{}());
    std::this_thread::sleep_for(step + std::chrono::microseconds(random() % step.count()));
}

// Runs one statement of the opening. SQLite answers some busy states at
// once, without the busy handler, where waiting could deadlock: above all
// when several processes create the same new file together and each one's
// switch to write-ahead logging finds another holding a lock. Such an
// answer is retried, a millisecond or two apart, for as long as the busy
// timeout; by then the file has been set up by whoever got there first.
void executeOpening(SQLiteDatabase& database, const char* statement) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    for (;;) {
        try {
            database.execute(statement);
            return;
        } catch (const SQLiteError& error) {
            if (error.primaryCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
                throw;
            }
        }
        pauseBriefly();
    }
}

std::string anotherJobsRecord(const std::string& namedID) {
    return fmt::format("the record is that of job {}", namedID);
}

// What one copy of the log back did: whether it left little of the log to
// copy back, and whether it should be tried again soon, having found the
// log busy: another copy of it under way (of another catalog, or of
// another process), so that it copied nothing; a reader of an older state
// that kept it from copying the newest pages; or, all of it copied, a
// writer or a reader in the log that kept it from cutting the log file.
struct LogCopy {
    bool leftShort = false;
    bool busy = false;
};

// One copy of the log back into the file on `handle`, a connection without
// a busy handler: passive, as SQLite's automatic one (it copies what no
// reader still needs and never waits for a reader or a writer), then, when
// that was the whole log, a truncating one that cuts the log file to
// nothing if it can take the write lock and no reader is in the log at
// once. Busy or failing, it is no error.
LogCopy copyLogBack(sqlite3* handle) {
    int logged = 0;
    int copied = 0;
    int result = sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    if ((result & 0xff) == SQLITE_BUSY) {
        return {.leftShort = false, .busy = true};
    }
    if (result == SQLITE_OK && logged >= 0 && logged == copied) {
        result = sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &copied);
        return {.leftShort = true, .busy = (result & 0xff) == SQLITE_BUSY};
    }
    return {.leftShort = result == SQLITE_OK && logged - copied < kPagesBeforeCheckpoint,
            .busy = result == SQLITE_OK && copied < logged};
}

// A connection for copying the log back, beside the catalog's own: it
// closes without a checkpoint of its own and waits for no lock.
SQLiteDatabase copyingConnection(const std::filesystem::path& file) {
    SQLiteDatabase database(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX);
    sqlite3_db_config(database.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A connection finds the log only once it has read the file: until
    // then a checkpoint takes it for a file without one.
    database.execute("PRAGMA schema_version");
    return database;
}

// Whether the log beside `file` holds more than a copy's worth of pages of
// `pageSize` bytes. A quit copies no long log back (it would wait for
// seconds after a large library's first catalogue), and SQLite copies a
// log left so only after a later commit: a start that writes nothing would
// keep it beside the file, as large as the library's whole catalogue made
// it.
bool logLeftLong(const char* file, std::int64_t pageSize) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(sqlite3_filename_wal(file), error);
    constexpr std::int64_t kLogHeader = 32;
    constexpr std::int64_t kFrameHeader = 24;
    return !error && bytes > static_cast<std::uintmax_t>(kLogHeader + kPagesBeforeCheckpoint * (pageSize + kFrameHeader));
}

// How often a close that has to stop a copy under way interrupts it again:
// SQLite forgets an interrupt that comes just before the copy begins.
constexpr auto kInterruptStep = std::chrono::milliseconds(10);

// How long a copy that found the log busy waits before it tries again.
// Another copy under way may be cut short (its catalog closing, its
// process ending), and until this one has copied, its catalog does not
// know that little of the log is left and closes keeping the log; a log
// file not cut would keep the library twice on disk.
constexpr auto kBusyCopyStep = std::chrono::milliseconds(50);

bool applicationEnding() {
    ProcessEnd& end = processEnd();
    std::lock_guard ending(end.lock);
    return end.ending;
}

// How often a wait that the application's end cuts short looks at it.
constexpr auto kEndingStep = std::chrono::milliseconds(10);

// Whether the log beside `file` is long enough that reading it whole takes
// a while: its pages counted by the page size its header gives.
bool longLogBeside(const std::filesystem::path& file) {
    const std::filesystem::path log = file.string() + "-wal";
    std::ifstream header(log, std::ios::binary);
    unsigned char bytes[12] = {};
    if (!header.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        return false;
    }
    const std::uint32_t pageSize = (std::uint32_t{bytes[8]} << 24) | (std::uint32_t{bytes[9]} << 16) |
                                   (std::uint32_t{bytes[10]} << 8) | std::uint32_t{bytes[11]};
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(log, error);
    constexpr std::uintmax_t kLogHeader = 32;
    constexpr std::uintmax_t kFrameHeader = 24;
    return !error && pageSize != 0 && size > kLogHeader + kPagesBeforeCheckpoint * (pageSize + kFrameHeader);
}

// The first connection to open a file whose log an earlier process left
// reads that log whole to index it again (SQLite does so whenever no other
// connection has the file open), which no interrupt stops: seconds for the
// log of a large library's first catalogue. A quit right after the start
// waited for that reading. Here a connection of its own does it, on a
// thread that the application's end does not wait for, and the opening
// waits for it only until then: an end throws CancellationError. A reading
// cut off by the process's end leaves nothing to mend; the next opening
// reads the log again. Where no thread can be made, the opening reads the
// log itself.
//
// The index lives only while some connection of the process has the file
// open: once the last one closes, the next one reads the whole log again.
// So the reading connection is returned, and the caller keeps it open
// until its own connection has read the file; closed at once, it left the
// opening to read the log a second time, uninterrupted, before the copy
// back could even start.
std::optional<SQLiteDatabase> awaitLogIndexed(const std::filesystem::path& file) {
    if (!longLogBeside(file)) {
        return std::nullopt;
    }
    if (applicationEnding()) {
        throw CancellationError();
    }
    struct Reading {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        // Set by an opening that gave up: the thread then closes the
        // connection itself.
        bool abandoned = false;
        std::optional<SQLiteDatabase> connection;
    };
    auto reading = std::make_shared<Reading>();
    try {
        std::thread([file, reading] {
            std::optional<SQLiteDatabase> connection;
            try {
                connection.emplace(copyingConnection(file));
            } catch (const std::exception&) {
                // The opening meets the same failure and reports it.
            }
            {
                std::lock_guard guard(reading->lock);
                reading->done = true;
                if (!reading->abandoned) {
                    reading->connection = std::move(connection);
                }
            }
            reading->ended.notify_all();
            // An abandoned connection closes here, off the opening's thread.
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock guard(reading->lock);
    while (!reading->ended.wait_for(guard, kEndingStep, [&] { return reading->done; })) {
        if (applicationEnding()) {
            reading->abandoned = true;
            throw CancellationError();
        }
    }
    return std::move(reading->connection);
}

} // namespace

// One copy at a time (`copyLogBack`), on a thread started for it and ended
// with it, on a connection of its own (`copyingConnection`), so that the
// catalog's connection and its lock stay free. A copy failing is no error:
// the commit is done, and what is left is copied after a later commit,
// when the last connection closes or at the next opening. A copy that
// finds the log busy (see `LogCopy`) tries again a little later, until it
// has copied the log and cut its file or its catalog closes. Long commits
// that come while a copy runs are taken up by one more round of it.
class Catalog::LogCopier {
public:
    explicit LogCopier(std::filesystem::path file) : file_(std::move(file)) {}
    ~LogCopier() { finish(); }
    LogCopier(const LogCopier&) = delete;
    LogCopier& operator=(const LogCopier&) = delete;

    // After a commit that left the log `pages` pages long.
    void committed(int pages) noexcept {
        std::lock_guard guard(lock_);
        ++commits_;
        leftShort_ = pages < kPagesBeforeCheckpoint;
        if (leftShort_ || finished_ || applicationEnding()) {
            return;
        }
        wanted_ = true;
        if (!opened_) {
            return; // the opening starts the copy once it is done
        }
        start();
    }

    // Once the opening is done: `logLeftLong` tells whether it found a long
    // log that an earlier process left. Such a log is copied back like the
    // log of a long commit, in the background, so that neither the opening
    // nor a quit right after it waits for the copy; a quit interrupts it,
    // and the next opening copies it again. Until then a commit of the
    // opening starts no copy, so that one copy alone takes up the log.
    void opened(bool logLeftLong) noexcept {
        std::lock_guard guard(lock_);
        opened_ = true;
        if (finished_ || applicationEnding()) {
            return;
        }
        if (logLeftLong) {
            wanted_ = true;
        }
        if (wanted_) {
            start();
        }
    }

    // Whether the last commit, and the copy after it, left little of the
    // log to copy back; unknown, and so false, before the first commit.
    bool leftShort() {
        std::lock_guard guard(lock_);
        return leftShort_;
    }

    // Waits for a copy under way, interrupting it once the application is
    // ending; no copy starts afterwards. Never throws; a second call does
    // nothing.
    void finish() noexcept {
        std::unique_lock guard(lock_);
        finished_ = true;
        wake_.notify_all();
        while (running_) {
            {
                ProcessEnd& end = processEnd();
                std::lock_guard ending(end.lock);
                if (end.ending && copying_ != nullptr) {
                    sqlite3_interrupt(copying_);
                }
            }
            ended_.wait_for(guard, kInterruptStep);
        }
        guard.unlock();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    // Starts the copy's thread unless it runs; under lock_.
    void start() noexcept {
        if (running_) {
            return; // it goes round once more
        }
        if (thread_.joinable()) {
            thread_.join(); // it has ended: nothing is left for it but returning
        }
        try {
            thread_ = std::thread([this] { run(); });
            running_ = true;
        } catch (const std::system_error& error) {
            SystemLog("Catalog").error(
                fmt::format("The catalog's log could not be copied back in the background: {}", error.what()));
        }
    }

    void run() noexcept {
        std::uint64_t copiedAfter = 0;
        try {
            SQLiteDatabase database = copyingConnection(file_);
            while (nextRound(copiedAfter)) {
                const LogCopy copied = copy(database.handle());
                std::unique_lock guard(lock_);
                if (commits_ == copiedAfter && (copied.leftShort || !copied.busy)) {
                    leftShort_ = copied.leftShort;
                }
                if (copied.busy) {
                    // The same round again a little later, unless the
                    // catalog closes meanwhile.
                    wanted_ = true;
                    wake_.wait_for(guard, kBusyCopyStep, [this] { return finished_; });
                }
            }
        } catch (const SQLiteError& error) {
            SystemLog("Catalog").error("The catalog's log could not be copied back: " + error.description());
        }
        std::lock_guard guard(lock_);
        running_ = false;
        ended_.notify_all();
    }

    // Whether a copy is wanted and may start; notes the commits it follows.
    bool nextRound(std::uint64_t& copiedAfter) {
        std::lock_guard guard(lock_);
        if (!wanted_ || finished_) {
            return false;
        }
        wanted_ = false;
        copiedAfter = commits_;
        return true;
    }

    // One copy; none once the application is ending.
    LogCopy copy(sqlite3* handle) {
        ProcessEnd& end = processEnd();
        {
            std::lock_guard ending(end.lock);
            if (end.ending) {
                return {};
            }
            end.checkpointing.insert(handle);
            copying_ = handle;
        }
        const LogCopy copied = copyLogBack(handle);
        std::lock_guard ending(end.lock);
        end.checkpointing.erase(handle);
        copying_ = nullptr;
        return copied;
    }

    const std::filesystem::path file_;
    std::mutex lock_;
    std::condition_variable ended_;
    // Wakes a copy waiting to try again once its catalog closes.
    std::condition_variable wake_;
    std::thread thread_;
    std::uint64_t commits_ = 0;
    bool leftShort_ = false;
    bool wanted_ = false;
    bool running_ = false;
    bool finished_ = false;
    bool opened_ = false;
    // The copy's connection while it copies; under processEnd().lock.
    sqlite3* copying_ = nullptr;
};

Catalog::Catalog(const std::filesystem::path& file)
    : ranking_(std::make_unique<UtteranceRanking>()), busyLimit_(kBusyTimeout) {
    std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw PosixError(error.value(), folder.string(), "Creating the catalog folder failed");
        }
    }
    // Kept open until the catalog's own connection has read the file.
    std::optional<SQLiteDatabase> indexing = awaitLogIndexed(file);
    // A link in the catalog's place is never followed: the catalog (every
    // transcript's text) would be written wherever it points, and a foreign
    // database there would get the catalog's tables.
    try {
        database_.emplace(file,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW);
    } catch (const SQLiteError& error) {
        std::error_code statusError;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, statusError))) {
            throw CatalogError::sqlite(fmt::format(
                "The catalog {} is a symbolic link; a link is not followed. Move it away to open the library.",
                file.string()));
        }
        throw CatalogError::sqlite(error.description().empty() ? "Unable to open catalog" : error.description(),
                                   error.code());
    }
    try {
        if (sqlite3_busy_handler(database_->handle(), &Catalog::waitWhileBusy, this) != SQLITE_OK) {
            throw SQLiteError(SQLITE_MISUSE, database_->errorMessage());
        }
        logCopier_ = std::make_unique<LogCopier>(sqlite3_db_filename(database_->handle(), "main"));
        sqlite3_wal_hook(database_->handle(), &Catalog::afterCommit, this);
        for (const char* statement : kOpeningStatements) {
            executeOpening(*database_, statement);
        }
        // Jobs that may still run, in queue order, so that a claim reads
        // the head of the queue rather than every job ever stored. SQLite
        // keeps the index up to date on every write, also one by code that
        // does not know of it, and the records stay as they are.
        executeOpening(*database_, kWaitingJobsIndex);
        indexing.reset();
        logCopier_->opened(foundLongLog());
    } catch (const SQLiteError& error) {
        std::lock_guard guard(lock_);
        database_.reset();
        throw CatalogError::sqlite(error.description(), error.code());
    }
}

Catalog::~Catalog() { close(); }

bool Catalog::foundLongLog() {
    std::int64_t pageSize = 0;
    SQLiteStatement statement = database_->prepare("PRAGMA page_size");
    if (statement.step()) {
        pageSize = statement.columnInt64(0);
    }
    return logLeftLong(sqlite3_db_filename(database_->handle(), "main"), pageSize);
}

int Catalog::afterCommit(void* context, sqlite3*, const char*, int pages) {
    static_cast<Catalog*>(context)->logCopier_->committed(pages);
    return SQLITE_OK;
}

void Catalog::applicationEnds() noexcept {
    ProcessEnd& end = processEnd();
    std::lock_guard guard(end.lock);
    end.ending = true;
    // Under the lock, so that only a copy still under way is interrupted,
    // never a statement that follows it.
    for (sqlite3* handle : end.checkpointing) {
        sqlite3_interrupt(handle);
    }
}

int Catalog::waitWhileBusy(void* context, int attempt) {
    Catalog& catalog = *static_cast<Catalog*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        catalog.busySince_ = now;
    }
    const auto waited = now - catalog.busySince_;
    if (waited >= catalog.busyLimit_) {
        return 0;
    }
    pauseBriefly(waited < kPatientWait ? kStep : kPatientStep);
    return 1;
}

Catalog::LongerBusyWait::LongerBusyWait(Catalog& catalog, std::chrono::milliseconds limit)
    : catalog_(catalog), guard_(catalog.lock_), previous_(catalog.busyLimit_) {
    catalog_.busyLimit_ = std::max(previous_, limit);
}

Catalog::LongerBusyWait::~LongerBusyWait() { catalog_.busyLimit_ = previous_; }

// SQLite changes the mapping only while no page of it is in use (no read
// transaction holds one), which is how the refresh uses this: around its
// transactions. Where it cannot, reads go on as they were.
// Reads work either way, so a refused change is logged and passed over.
Catalog::UnmappedReads::UnmappedReads(Catalog& catalog) : catalog_(catalog), guard_(catalog.lock_) {
    if (catalog_.database_) {
        try {
            catalog_.database_->execute(kNoMapping);
        } catch (const SQLiteError& error) {
            SystemLog("Catalog").error("The catalog file could not be unmapped: " + error.description());
        }
    }
}

Catalog::UnmappedReads::~UnmappedReads() {
    if (catalog_.database_) {
        try {
            catalog_.database_->execute(kMapping);
        } catch (const SQLiteError& error) {
            SystemLog("Catalog").error("The catalog file could not be mapped again: " + error.description());
        }
    }
}

void Catalog::close() noexcept {
    std::lock_guard guard(lock_);
    ranking_->forget();
    if (logCopier_) {
        logCopier_->finish();
    }
    if (database_) {
        const bool leftShort = logCopier_->leftShort();
        ProcessEnd& end = processEnd();
        std::lock_guard ending(end.lock);
        if (end.ending && !leftShort) {
            sqlite3_db_config(database_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
    }
    database_.reset();
}

SQLiteDatabase& Catalog::connection() {
    if (!database_) {
        throw closedError();
    }
    return *database_;
}

std::optional<std::string> Catalog::lastText(std::string_view sql, const std::vector<Value>& values) {
    std::lock_guard guard(lock_);
    SQLiteDatabase& database = connection();
    std::optional<std::string> last;
    try {
        SQLiteStatement statement = database.prepare(sql);
        bind(values, statement);
        while (statement.step()) {
            last = statement.columnText(0);
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
    return last;
}

void Catalog::bind(const std::vector<Value>& values, SQLiteStatement& statement) {
    try {
        for (std::size_t index = 0; index < values.size(); ++index) {
            int parameter = static_cast<int>(index) + 1;
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        statement.bindText(parameter, value);
                    } else if constexpr (std::is_same_v<T, double>) {
                        statement.bindDouble(parameter, value);
                    } else if constexpr (std::is_same_v<T, std::int64_t>) {
                        statement.bindInt64(parameter, value);
                    } else {
                        statement.bindNull(parameter);
                    }
                },
                values[index].payload);
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
}

void Catalog::execute(std::string_view sql, const std::vector<Value>& values) {
    std::lock_guard guard(lock_);
    SQLiteDatabase& database = connection();
    try {
        SQLiteStatement statement = database.prepare(sql);
        bind(values, statement);
        while (statement.step()) {
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
}

void Catalog::inWriteTransaction(const std::function<void(SQLiteDatabase&)>& body) {
    std::lock_guard guard(lock_);
    SQLiteDatabase& database = connection();
    try {
        SQLiteTransaction transaction(database, SQLiteTransaction::Mode::immediate);
        body(database);
        transaction.commit();
    } catch (const SQLiteError& error) {
        // The transaction has been rolled back by now (its destructor ran
        // while the error left the block).
        throw CatalogError::sqlite(error.description(), error.code());
    }
}

void Catalog::removeMeeting(const std::string& id) {
    inWriteTransaction([&](SQLiteDatabase&) {
        JobTable table = readJobs();
        reportUnreadable(table, {});
        for (const ProcessingJob& job : table.jobs) {
            if (job.request.meetingID == id) {
                execute("DELETE FROM processing_jobs WHERE id=?", {Value::text(job.id)});
            }
        }
        execute("DELETE FROM utterances WHERE meeting_id=?", {Value::text(id)});
        execute("DELETE FROM transcripts WHERE meeting_id=?", {Value::text(id)});
        execute("DELETE FROM meetings WHERE id=?", {Value::text(id)});
    });
}

Catalog::JobTable Catalog::readJobs() {
    std::lock_guard guard(lock_);
    SQLiteDatabase& database = connection();
    JobTable table;
    try {
        SQLiteStatement statement = database.prepare("SELECT id,record FROM processing_jobs");
        while (statement.step()) {
            addStoredJob(table, statement.columnText(0), statement.columnText(1));
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
    sortInQueueOrder(table.jobs);
    return table;
}

const ProcessingJob* Catalog::addStoredJob(JobTable& table, const std::string& rowID, const std::string& record) {
    try {
        table.jobs.push_back(ProcessingJob::decodeRecord(record));
    } catch (const Error& error) {
        table.unreadable.emplace(rowID, error.description());
        return nullptr;
    }
    if (table.jobs.back().id != rowID) {
        // Taken for the job it names, it would be leased again by every
        // claim while the row's own job went missing.
        table.unreadable.emplace(rowID, anotherJobsRecord(table.jobs.back().id));
        table.jobs.pop_back();
        return nullptr;
    }
    return &table.jobs.back();
}

void Catalog::sortInQueueOrder(std::vector<ProcessingJob>& jobs) {
    std::stable_sort(jobs.begin(), jobs.end(), [](const ProcessingJob& a, const ProcessingJob& b) {
        if (a.createdAt != b.createdAt) {
            return a.createdAt < b.createdAt;
        }
        return a.id < b.id;
    });
}

ProcessingJob Catalog::decodeStoredJob(const std::string& rowID, const std::string& record) {
    ProcessingJob job;
    try {
        job = ProcessingJob::decodeRecord(record);
    } catch (const Error& error) {
        throw unreadableJobError(rowID, error.description());
    }
    if (job.id != rowID) {
        throw unreadableJobError(rowID, anotherJobsRecord(job.id));
    }
    return job;
}

CatalogError Catalog::unreadableJobError(const std::string& id, const std::string& reason) {
    return CatalogError::invalid(
        fmt::format("The record of processing job {} cannot be read and was left as stored: {}", id, reason));
}

void Catalog::reportUnreadable(const JobTable& table, const UnreadableJobReport& report) {
    for (const auto& [id, reason] : table.unreadable) {
        CatalogError error = unreadableJobError(id, reason);
        if (report) {
            report(id, error);
        } else if (reportedUnreadableJobs_.insert(id).second) {
            SystemLog("Catalog").error(error.description());
        }
    }
}

std::vector<ProcessingJob> Catalog::processingJobs(const UnreadableJobReport& report) {
    std::lock_guard guard(lock_);
    JobTable table = readJobs();
    reportUnreadable(table, report);
    return std::move(table.jobs);
}

} // namespace mirvak
