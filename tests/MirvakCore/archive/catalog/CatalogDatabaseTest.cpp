#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/ChildProcess.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteDatabase.h"
#include "MirvakCore/platform/SQLiteStatement.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"
#include "tests/support/Eventually.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

namespace mirvak::test {
namespace {

using CatalogDatabase = CatalogFixture;

TEST_F(CatalogDatabase, OpeningCreatesTheFolderAndTheSchemaInWALMode) {
    // The fixture opened catalog.sqlite in a folder that did not exist.
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'utterances_%' "
                           "ORDER BY name"),
              (std::vector<std::string>{"meetings", "processing_jobs", "transcripts", "utterances"}));
    // The one index of our own: the jobs that may still run, in queue order.
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type IN ('index','view','trigger') AND sql IS NOT NULL"),
              std::vector<std::string>{"processing_jobs_waiting"});
    EXPECT_EQ(column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(column("PRAGMA user_version"), std::vector<std::string>{"1"});
}

TEST_F(CatalogDatabase, ReopeningKeepsRowsAndResetsUserVersion) {
    std::string id = catalog->enqueue(request(), 5, 3);
    catalog.reset();
    raw->execute("PRAGMA user_version=7");
    catalog = std::make_unique<Catalog>(file);
    EXPECT_EQ(column("PRAGMA user_version"), std::vector<std::string>{"1"});
    auto jobs = catalog->processingJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, id);
}

TEST_F(CatalogDatabase, OpeningFailuresLeaveNoConnection) {
    std::filesystem::path notAFolder = folder.path() / "file";
    std::ofstream(notAFolder) << "x";
    EXPECT_THROW(Catalog(notAFolder / "catalog.sqlite"), PosixError);

    std::filesystem::path garbage = folder.path() / "garbage.sqlite";
    std::ofstream(garbage) << std::string(4096, 'g');
    CatalogError error = catalogErrorOf([&] { Catalog broken(garbage); });
    EXPECT_EQ(error.kind(), CatalogError::Kind::sqlite);
    EXPECT_EQ(error.message(), "file is not a database");
}

// A link in place of the catalog is never followed, whether it names a
// foreign database (which would get the catalog's tables) or nothing yet
// (where the catalog, every transcript's text, would be created).
TEST_F(CatalogDatabase, ALinkInPlaceOfTheCatalogIsRefused) {
    namespace fs = std::filesystem;
    const fs::path foreign = folder.path() / "foreign.sqlite";
    {
        SQLiteDatabase database(foreign, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        database.execute("CREATE TABLE notes(text TEXT)");
    }
    const auto foreignBytes = [&] {
        std::ifstream input(foreign, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(input), {});
    };
    const std::string before = foreignBytes();
    // name, the link's target
    const std::pair<const char*, fs::path> rows[] = {
        {"a foreign database", foreign},
        {"nothing yet", folder.path() / "elsewhere.sqlite"},
    };
    for (const auto& [name, target] : rows) {
        SCOPED_TRACE(name);
        const fs::path linked = folder.path() / "linked" / "catalog.sqlite";
        fs::remove_all(linked.parent_path());
        fs::create_directories(linked.parent_path());
        fs::create_symlink(target, linked);
        const CatalogError error = catalogErrorOf([&] { Catalog opened(linked); });
        EXPECT_EQ(error.kind(), CatalogError::Kind::sqlite);
        EXPECT_EQ(error.message(), "The catalog " + linked.string() +
                                       " is a symbolic link; a link is not followed. Move it away to open the library.");
        EXPECT_TRUE(fs::is_symlink(linked));
        for (auto entry = fs::directory_iterator(linked.parent_path()); entry != fs::directory_iterator(); ++entry) {
            EXPECT_EQ(entry->path(), linked);
        }
    }
    EXPECT_EQ(foreignBytes(), before);
    EXPECT_FALSE(fs::exists(folder.path() / "elsewhere.sqlite"));
    EXPECT_FALSE(fs::exists(foreign.string() + "-wal"));
}

// The utterances in the catalog file, read by a connection that never
// copies the log back: its close must not stand in for the catalog's.
std::int64_t utterancesIn(const std::filesystem::path& catalogFile) {
    SQLiteDatabase reader(catalogFile, SQLITE_OPEN_READONLY);
    sqlite3_db_config(reader.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    SQLiteStatement check = reader.prepare("PRAGMA quick_check");
    EXPECT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), "ok");
    check.reset();
    SQLiteStatement statement = reader.prepare("SELECT COUNT(*) FROM utterances");
    EXPECT_TRUE(statement.step());
    return statement.columnInt64(0);
}

std::uintmax_t logSize(const std::filesystem::path& log) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(log, error);
    return error ? 0 : size;
}

// Whether a long log beside `catalogFile` has been copied back into the
// file and the log file cut while the catalog stays open: the log holds no
// more than the few pages committed since the cut (the openings' own
// commits), and a copy of the file alone, without its log, holds every one
// of `rows` rows of `table`. A log cut to nothing is no test of it: a
// commit after the cut, or an earlier start that copied the whole log
// before it quit, leaves the next commits' pages in a log of its own.
bool copiedBackAndCut(const std::filesystem::path& catalogFile, const char* table, std::int64_t rows) {
    constexpr std::uintmax_t kFewPages = 64;
    if (logSize(catalogFile.string() + "-wal") > 32 + kFewPages * (4096 + 24)) {
        return false;
    }
    const std::filesystem::path alone = catalogFile.string() + ".alone";
    std::filesystem::copy_file(catalogFile, alone, std::filesystem::copy_options::overwrite_existing);
    std::int64_t found = -1;
    {
        SQLiteDatabase reader(alone, SQLITE_OPEN_READWRITE);
        SQLiteStatement statement = reader.prepare(std::string("SELECT COUNT(*) FROM ") + table);
        if (statement.step()) {
            found = statement.columnInt64(0);
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(alone.string() + suffix);
    }
    return found == rows;
}

// A process that ends while its commit leaves a long write-ahead log
// closes without copying the log back into the file (the quit would wait
// for seconds after a large library's first catalogue); a short log is
// still copied back and removed. A process that goes on after such a
// commit has the log copied back in the background and the log file cut
// to nothing while the catalog stays open, so that the library is not kept
// twice on disk, and its quit then removes the log. A long log left so is
// copied back in the background by the next opening: a start that ends at
// once (a start quit at once) does not wait for the copy and loses
// nothing, and a start that goes on has the log cut to nothing while it
// runs and removed by its quit. The next opening reads every row in each
// case.
TEST_F(CatalogDatabase, ALongLogIsCopiedBackWhileTheProcessGoesOnAndLeftWhenItEndsUntilTheNextOpening) {
    namespace fs = std::filesystem;
    catalog.reset();
    raw.reset();
    Archive archive(folder.path() / "library");
    struct Case {
        const char* name;
        std::size_t utterances;
        // catalog_queue_client's mode: the application ending before the
        // commit, or after it once the test has seen the log.
        const char* mode;
        bool logLeft;
    };
    // About 30,000 utterances make a log of more than a thousand pages.
    const Case cases[] = {
        {"a short log", 20, "--ending", false},
        {"a long log", 60'000, "--ending", true},
        {"a long log, the application going on", 60'000, "--ending-later", false},
    };
    // The copy runs in the background of an open catalog; a generous bound
    // that only a copy that never comes misses.
    constexpr auto kCopyBound = std::chrono::seconds(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path catalogFile = folder.path() / c.name / "catalog.sqlite";
        const Meeting meeting = CatalogFixture::meeting(c.name, 1000);
        const fs::path meetingFolder = archive.create(meeting);
        std::vector<std::string> texts;
        for (std::size_t index = 0; index < c.utterances; ++index) {
            texts.push_back("spoken words number " + std::to_string(index));
        }
        TranscriptArtifacts::save(revision("r1", meeting.id(), "mic", texts, 10), meetingFolder);

        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";
        options.arguments = {c.mode, catalogFile.string(), "index", meetingFolder.string()};
        options.standardInput = ChildProcess::Stream::pipe;
        ChildProcess client(options);
        const std::string line = client.readLine().value_or("");
        ASSERT_EQ(line, "indexed");
        const fs::path log = catalogFile.string() + "-wal";
        if (c.mode == std::string("--ending-later")) {
            EXPECT_TRUE(eventually([&] { return fs::file_size(log) == 0; }, kCopyBound))
                << "the log was not cut to nothing with the catalog still open";
            client.writeToStandardInput("quit\n");
        }
        ASSERT_TRUE(client.wait().succeeded()) << line;

        EXPECT_EQ(fs::exists(log) && fs::file_size(log) > 0, c.logLeft);

        // A long log left so is set back before each of several starts,
        // each quit at once and then started again to go on: the quit must
        // lose nothing, and the opening's own commit must not start a copy
        // of its own that keeps the opening's copy from the log, which
        // happened only now and then.
        const fs::path keptFile = catalogFile.string() + ".kept";
        const fs::path keptLog = log.string() + ".kept";
        const int starts = c.logLeft ? 8 : 1;
        if (c.logLeft) {
            fs::copy_file(catalogFile, keptFile);
            fs::copy_file(log, keptLog);
        }
        for (int start = 0; start < starts; ++start) {
            SCOPED_TRACE("start " + std::to_string(start + 1));
            if (start > 0) {
                fs::remove(catalogFile.string() + "-shm");
                fs::copy_file(keptFile, catalogFile, fs::copy_options::overwrite_existing);
                fs::copy_file(keptLog, log, fs::copy_options::overwrite_existing);
            }
            ChildProcess::Options shortStart;
            shortStart.executable = options.executable;
            shortStart.arguments = {"--ending", catalogFile.string(), "open"};
            ChildProcess quitAtOnce(shortStart);
            EXPECT_EQ(quitAtOnce.readLine().value_or(""), "opened");
            ASSERT_TRUE(quitAtOnce.wait().succeeded());
            EXPECT_EQ(utterancesIn(catalogFile), static_cast<std::int64_t>(c.utterances))
                << "after a start quit at once";

            ChildProcess::Options goingOn = shortStart;
            goingOn.arguments = {"--ending-later", catalogFile.string(), "open"};
            goingOn.standardInput = ChildProcess::Stream::pipe;
            ChildProcess next(goingOn);
            EXPECT_EQ(next.readLine().value_or(""), "opened");
            // A short log is SQLite's to copy back, when the start ends.
            if (c.logLeft) {
                EXPECT_TRUE(eventually(
                    [&] {
                        return copiedBackAndCut(catalogFile, "utterances", static_cast<std::int64_t>(c.utterances));
                    },
                    kCopyBound))
                    << "the log was not copied back and cut while the next start went on";
            }
            next.writeToStandardInput("quit\n");
            ASSERT_TRUE(next.wait().succeeded());
            EXPECT_EQ(logSize(log), 0u) << "the log after the next start";
        }

        // The order a loaded machine gives now and then: the start quit at
        // once gets to copy the whole log back and cut it before its end,
        // so the next start finds no long log, and its opening's commit
        // starts a short log of its own, which stays until it quits.
        if (c.logLeft) {
            SCOPED_TRACE("the earlier start copied the whole log back");
            fs::remove(catalogFile.string() + "-shm");
            fs::copy_file(keptFile, catalogFile, fs::copy_options::overwrite_existing);
            fs::copy_file(keptLog, log, fs::copy_options::overwrite_existing);
            for (int start = 0; start < 2; ++start) {
                ChildProcess::Options goingOn;
                goingOn.executable = options.executable;
                goingOn.arguments = {"--ending-later", catalogFile.string(), "open"};
                goingOn.standardInput = ChildProcess::Stream::pipe;
                ChildProcess next(goingOn);
                EXPECT_EQ(next.readLine().value_or(""), "opened");
                EXPECT_TRUE(eventually(
                    [&] {
                        return copiedBackAndCut(catalogFile, "utterances", static_cast<std::int64_t>(c.utterances));
                    },
                    kCopyBound))
                    << "start " << start + 1;
                next.writeToStandardInput("quit\n");
                ASSERT_TRUE(next.wait().succeeded());
                EXPECT_EQ(logSize(log), 0u) << "the log after start " << start + 1;
            }
        }

        Catalog reopened(catalogFile);
        EXPECT_EQ(utterancesIn(catalogFile), static_cast<std::int64_t>(c.utterances));
    }
}

// The first opening after a process left a long log reads that log whole
// (SQLite indexes it again), which nothing interrupts: a start quit at once
// waited for it. An opening once the application is ending gives up
// instead of waiting for that reading, a short log is opened as before,
// and the next opening finds every row.
TEST_F(CatalogDatabase, AnOpeningOnceTheApplicationEndsWaitsForNoReadingOfALongLog) {
    namespace fs = std::filesystem;
    catalog.reset();
    raw.reset();
    const fs::path log = file.string() + "-wal";
    // name, meetings committed into the log with no copy back, what the
    // opening of a process already ending answers
    struct Case {
        const char* name;
        std::int64_t meetings;
        const char* answer;
    };
    const Case cases[] = {
        {"a long log", 4000, "cancelled"},
        {"a short log", 10, "opened"},
    };
    std::int64_t committed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Catalog emptied(file);
        }
        ASSERT_EQ(logSize(log), 0u);
        {
            SQLiteDatabase writer(file, SQLITE_OPEN_READWRITE);
            sqlite3_db_config(writer.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            writer.execute("PRAGMA wal_autocheckpoint=0");
            writer.execute("BEGIN IMMEDIATE");
            for (std::int64_t index = 0; index < c.meetings; ++index, ++committed) {
                SQLiteStatement insert =
                    writer.prepare("INSERT INTO meetings(id,title,directory,started,provider,state) "
                                   "VALUES(?,?,'/library/meeting',?,NULL,'finalized')");
                insert.bindText(1, "M" + std::to_string(committed));
                insert.bindText(2, std::string(4000, static_cast<char>('a' + committed % 26)));
                insert.bindDouble(3, static_cast<double>(committed));
                insert.step();
            }
            writer.execute("COMMIT");
        }
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";
        options.arguments = {"--ended", file.string(), "open"};
        ChildProcess ended(options);
        EXPECT_EQ(ended.readLine().value_or(""), c.answer);
        ASSERT_TRUE(ended.wait().succeeded());

        Catalog reopened(file);
        SQLiteDatabase reader(file, SQLITE_OPEN_READONLY);
        SQLiteStatement count = reader.prepare("SELECT COUNT(*) FROM meetings");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.columnInt64(0), committed);
    }
}

// The long log an earlier process left is read whole once by a start: the
// opening's reading of it on a thread of its own is kept until the
// catalog's connection has read the file. Closed at once, it left the
// catalog's connection to read the log whole a second time, which no quit
// interrupts, before the copy back could begin. A short log, or none, is
// read as it is.
TEST_F(CatalogDatabase, AStartReadsALongLogLeftByAnEarlierProcessOnce) {
    catalog.reset();
    raw.reset();
    const std::filesystem::path log = file.string() + "-wal";
    // name, meetings committed into the log with no copy back, readings
    struct Case {
        const char* name;
        std::int64_t meetings;
        const char* readings;
    };
    const Case cases[] = {
        {"a long log", 4000, "log readings: 1"},
        {"a short log", 10, "log readings: 1"},
        {"no log", 0, "log readings: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Catalog emptied(file);
        }
        ASSERT_EQ(logSize(log), 0u);
        if (c.meetings > 0) {
            SQLiteDatabase writer(file, SQLITE_OPEN_READWRITE);
            sqlite3_db_config(writer.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            writer.execute("PRAGMA wal_autocheckpoint=0");
            writer.execute("BEGIN IMMEDIATE");
            for (std::int64_t index = 0; index < c.meetings; ++index) {
                SQLiteStatement insert =
                    writer.prepare("INSERT INTO meetings(id,title,directory,started,provider,state) "
                                   "VALUES(?,?,'/library/meeting',?,NULL,'finalized')");
                insert.bindText(1, std::string(c.name) + std::to_string(index));
                insert.bindText(2, std::string(4000, 'a'));
                insert.bindDouble(3, static_cast<double>(index));
                insert.step();
            }
            writer.execute("COMMIT");
        }
        ChildProcess::Options options;
        options.executable = std::string(MIRVAK_BINARY_DIR) + "/tests/catalog_queue_client";
        options.arguments = {"--readings", file.string(), "open"};
        ChildProcess opening(options);
        EXPECT_EQ(opening.readLine().value_or(""), "opened");
        EXPECT_EQ(opening.readLine().value_or(""), c.readings);
        ASSERT_TRUE(opening.wait().succeeded());
    }
}

// A long log an earlier process left (its quit copies none back) is copied
// back by the next opening on the catalog's own thread: the opening returns
// before the copy is done, the catalog is used meanwhile, and the log file
// is cut to nothing while it stays open, also when several catalogs of the
// process open the same file together (as the application's services do)
// and only one of them can copy at a time. Closing (the application going
// on) waits for the copy, so that a catalog closed at once leaves no log
// either. Every row is still there afterwards.
TEST_F(CatalogDatabase, ALongLogLeftByAnEarlierProcessIsCopiedBackByTheNextOpeningInTheBackground) {
    namespace fs = std::filesystem;
    catalog.reset();
    raw.reset();
    const fs::path log = file.string() + "-wal";
    const fs::path keptFile = file.string() + ".kept";
    const fs::path keptLog = log.string() + ".kept";
    constexpr std::int64_t kMeetings = 4000;
    {
        // Rows committed into the log of the fixture's catalog with no copy
        // back, as a process that quit after a long commit leaves it.
        SQLiteDatabase writer(file, SQLITE_OPEN_READWRITE);
        sqlite3_db_config(writer.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        writer.execute("PRAGMA wal_autocheckpoint=0");
        writer.execute("BEGIN IMMEDIATE");
        for (std::int64_t index = 0; index < kMeetings; ++index) {
            SQLiteStatement insert =
                writer.prepare("INSERT INTO meetings(id,title,directory,started,provider,state) "
                               "VALUES(?,?,'/library/meeting',?,NULL,'finalized')");
            insert.bindText(1, "M" + std::to_string(index));
            insert.bindText(2, std::string(4000, static_cast<char>('a' + index % 26)));
            insert.bindDouble(3, static_cast<double>(index));
            insert.step();
        }
        writer.execute("COMMIT");
    }
    ASSERT_GT(logSize(log), 8'000'000u) << "the fixture left no long log";
    fs::copy_file(file, keptFile);
    fs::copy_file(log, keptLog);

    // name, catalogs opened together, whether they are closed at once,
    // whether another connection reads the state from before the opening
    // until the log is copied as far as it lets (keeping the opening's
    // commit in the log, and so the log file from being cut, meanwhile),
    // whether the catalogs after the first open only once its copy has cut
    // the log (their openings' commits then start a short log of their
    // own: the order of a loaded machine, where the first copy is quick)
    struct Case {
        const char* name;
        int catalogs;
        bool closedAtOnce;
        bool readerMeanwhile;
        bool othersAfterTheCut;
    };
    const Case cases[] = {
        {"one catalog going on", 1, false, false, false},
        {"one catalog closed at once", 1, true, false, false},
        {"three catalogs going on", 3, false, false, false},
        {"three catalogs closed at once", 3, true, false, false},
        {"one catalog going on, a reader of the state before it", 1, false, true, false},
        {"three catalogs going on, two opened after the first one's copy", 3, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file.string() + "-shm");
        fs::copy_file(keptFile, file, fs::copy_options::overwrite_existing);
        fs::copy_file(keptLog, log, fs::copy_options::overwrite_existing);
        std::optional<SQLiteDatabase> reading;
        std::uintmax_t copiedSize = 0;
        if (c.readerMeanwhile) {
            reading.emplace(file, SQLITE_OPEN_READONLY);
            sqlite3_db_config(reading->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            reading->execute("BEGIN");
            SQLiteStatement pages =
                reading->prepare("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
            ASSERT_TRUE(pages.step());
            copiedSize = static_cast<std::uintmax_t>(pages.columnInt64(0));
        }
        std::vector<std::unique_ptr<Catalog>> catalogs;
        for (int index = 0; index < c.catalogs; ++index) {
            catalogs.push_back(std::make_unique<Catalog>(file));
            if (index == 0 && c.othersAfterTheCut) {
                ASSERT_TRUE(eventually([&] { return logSize(log) == 0; }, std::chrono::seconds(60)))
                    << "the first catalog's copy did not cut the log";
            }
        }
        // Used while the copy may still run.
        catalogs.front()->enqueue(request("M0"), 1, 3);
        if (reading) {
            // The file reaches its whole size as the copy writes its last
            // pages.
            EXPECT_TRUE(eventually([&] { return fs::file_size(file) >= copiedSize; }, std::chrono::seconds(60)))
                << "the log was not copied back as far as the reader let it";
            reading->execute("COMMIT");
        }
        if (!c.closedAtOnce) {
            EXPECT_TRUE(eventually([&] { return copiedBackAndCut(file, "meetings", kMeetings); },
                                   std::chrono::seconds(60)))
                << "the log was not copied back and cut with the catalog open";
        }
        catalogs.clear();
        EXPECT_EQ(logSize(log), 0u) << "the log once the catalogs are closed";
        SQLiteDatabase reader(file, SQLITE_OPEN_READONLY);
        SQLiteStatement statement = reader.prepare("SELECT COUNT(*), SUM(length(title)) FROM meetings");
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.columnInt64(0), kMeetings);
        EXPECT_EQ(statement.columnInt64(1), kMeetings * 4000);
        EXPECT_EQ(Catalog(file).processingJobs().size(), 1u);
    }
}

TEST_F(CatalogDatabase, ListingSortsByCreationThenId) {
    EXPECT_TRUE(catalog->processingJobs().empty());
    auto record = [](const std::string& id, double createdAt) {
        ProcessingJob job;
        job.id = id;
        job.request = request();
        job.maxAttempts = 3;
        job.createdAt = createdAt;
        job.availableAt = createdAt;
        return job.recordJSON();
    };
    putRecord("c", record("c", 10));
    putRecord("b", record("b", 20));
    putRecord("a", record("a", 20));
    std::vector<std::string> ids;
    for (const ProcessingJob& job : catalog->processingJobs()) {
        ids.push_back(job.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(CatalogDatabase, RemovingAMeetingTakesItsJobsAndRows) {
    std::string mine = catalog->enqueue(request("M1", "mic"), 1, 3);
    std::string mineToo = catalog->enqueue(request("M1", "app"), 1, 3);
    std::string other = catalog->enqueue(request("M2"), 1, 3);
    raw->execute("INSERT INTO meetings(id,title,directory,started,state) VALUES('M1','t','/d',0,'finalized')");
    raw->execute("INSERT INTO transcripts(id,meeting_id,source_id,created,model,language,fingerprint) "
                 "VALUES('r1','M1','mic',0,'m','en','f')");
    raw->execute("INSERT INTO utterances(text,meeting_id,source_id,transcript_id,utterance_id,start,end) "
                 "VALUES('hello','M1','mic','r1','u1',0,1)");

    catalog->removeMeeting("M1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM meetings"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM transcripts"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM utterances"), 0);
    auto records = storedRecords();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(records.contains(other));
    EXPECT_FALSE(records.contains(mine) || records.contains(mineToo));

    EXPECT_NO_THROW(catalog->removeMeeting("unknown"));
    EXPECT_EQ(storedRecords().size(), 1u);
}

} // namespace
} // namespace mirvak::test
