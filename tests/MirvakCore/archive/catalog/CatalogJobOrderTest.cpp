// Claims read the queue through an index over the stored records. These
// tests hold the indexed claim to the queue-order rule applied to every
// stored job, and check that catalog files with and without the index work
// with code that knows of it and code that does not.
#include "MirvakCore/platform/SQLiteStatement.h"
#include "tests/MirvakCore/archive/catalog/CatalogFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace mirvak::test {
namespace {

// Base time in seconds since 1970. Doubles of this size lie about 0.00000024 apart, so
// neighbouring creation times differ far below a microsecond's worth of printed digits that a
// short number format would keep.
constexpr double T = 1'700'000'000;

// The optional arguments of claimJob, in its order. An unset member places no limit, while a set
// that is present but empty admits no job at all.
struct Filters {
    std::optional<std::set<std::string>> ids;
    std::optional<std::set<ProcessingKind>> kinds;
    std::optional<std::string> summaryModelFingerprint;
    std::optional<std::string> transcriptionModel;
    std::optional<std::string> transcriptionModelFingerprint;
    std::optional<std::string> transcriptionLanguage;
};

// The ids and kinds limit every job, but a model or language filter limits only jobs of its own
// kind. With transcriptionLanguage "fr", an English transcription is held back while an English
// summary still passes, and so does a diarization.
bool passes(const ProcessingJob& job, const Filters& f) {
    if ((f.ids && !f.ids->contains(job.id)) || (f.kinds && !f.kinds->contains(job.request.kind))) {
        return false;
    }
    const ProcessingRequest& r = job.request;
    if (r.kind == ProcessingKind::summary) {
        return !f.summaryModelFingerprint || r.modelFingerprint == *f.summaryModelFingerprint;
    }
    if (r.kind == ProcessingKind::transcription) {
        return (!f.transcriptionModel || r.model == *f.transcriptionModel) &&
               (!f.transcriptionModelFingerprint || r.modelFingerprint == *f.transcriptionModelFingerprint) &&
               (!f.transcriptionLanguage || r.language == *f.transcriptionLanguage);
    }
    return true;
}

// Both limits are inclusive: a job available at T can be claimed at T, and a lease until T has run
// out at T. A running job without a lease end counts as abandoned. Finished jobs are never
// runnable.
bool runnable(const ProcessingJob& job, double now) {
    if (job.state == ProcessingJobState::queued) {
        return job.availableAt <= now;
    }
    if (job.state == ProcessingJobState::running) {
        return !job.leaseUntil || *job.leaseUntil <= now;
    }
    return false;
}

struct ExpectedClaim {
    std::optional<std::string> leased;
    std::set<std::string> failed; // exhausted jobs met before it
};

// The rule, applied to every stored row: decode what can be read as the
// job of its own row, order by createdAt then id, and walk from the front.
ExpectedClaim claimByFullScan(const std::map<std::string, std::string>& records, double now, const Filters& filters) {
    std::vector<ProcessingJob> jobs;
    for (const auto& [id, record] : records) {
        try {
            ProcessingJob job = ProcessingJob::decodeRecord(record);
            // A record copied under another row's id decodes well but is not that row's job, so it
            // is left out just like one that cannot be decoded.
            if (job.id == id) {
                jobs.push_back(std::move(job));
            }
        } catch (const std::exception&) {
        }
    }
    // The exact doubles are compared, with no tolerance, so times one representable step apart
    // still have an order. Equal times fall back to comparing ids as text, where "10-2" comes
    // before "9-1".
    std::sort(jobs.begin(), jobs.end(), [](const ProcessingJob& a, const ProcessingJob& b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });
    ExpectedClaim expected;
    for (const ProcessingJob& job : jobs) {
        if (!passes(job, filters) || !runnable(job, now)) {
            continue;
        }
        // An exhausted job is marked and the walk goes on; the first job with attempts left ends
        // it. For exhausted A, claimable B and exhausted C in that order, B is leased, A fails and
        // C stays as it was until a later claim reaches it.
        if (job.attempts >= job.maxAttempts) {
            expected.failed.insert(job.id);
            continue;
        }
        expected.leased = job.id;
        break;
    }
    return expected;
}

// Inside this template T is the element type and hides the time constant. The list must not be
// empty, since its size is the divisor. The result refers into the list, so callers passing a
// temporary list must copy the value within the same statement, as those below do.
template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& values) {
    return values[random() % values.size()];
}

using CatalogJobOrder = CatalogFixture;

// Random queues with many equal and neighbouring creation times (down to
// the next representable double), every state, lease and attempt
// boundary, every filter, and unreadable rows of each sort in between.
TEST_F(CatalogJobOrder, IndexedClaimPicksWhatAFullScanPicks) {
    // There are ten creation times for up to 40 jobs, so larger queues are bound to contain ties
    // that only the id settles. The values 0.1 and 1e-7 check that small numbers sort by value,
    // whatever their written form.
    const std::vector<double> created = {T,
                                         T + 1,
                                         T + 0.1,
                                         T + 0.30000000000000004,
                                         std::nextafter(T, 0.0),
                                         std::nextafter(T, 2 * T),
                                         std::nextafter(std::nextafter(T, 2 * T), 2 * T),
                                         std::nextafter(T + 1, 0.0),
                                         0.1,
                                         1e-7};
    // These serve as availability times, lease ends and the time of the claim alike, so exact
    // equality at a boundary comes up often.
    const std::vector<double> moments = {T - 1, T, T + 1, std::nextafter(T, 2 * T), T + 2};
    // Queued is listed twice to be drawn in two cases out of five, which keeps enough claimable
    // jobs in the queue.
    const std::vector<ProcessingJobState> states = {ProcessingJobState::queued, ProcessingJobState::queued,
                                                    ProcessingJobState::running, ProcessingJobState::succeeded,
                                                    ProcessingJobState::failed};
    const std::vector<ProcessingKind> kinds = {ProcessingKind::transcription, ProcessingKind::summary,
                                               ProcessingKind::diarization, ProcessingKind::sentiment};
    const std::vector<std::string> unreadable = {"not json", "{\"state\":\"queued\"", "{}", "[1,2]",
                                                 "{\"id\":\"x\",\"state\":\"paused\"}"};
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator's sequence is fixed by the standard and reduced with a plain remainder, so
        // the seed in a failure trace is enough to rebuild the same queue.
        std::mt19937 random(seed);
        raw->execute("BEGIN IMMEDIATE");
        raw->execute("DELETE FROM processing_jobs");
        const int count = 1 + static_cast<int>(random() % 40);
        std::vector<std::string> ids;
        std::string lastRecord;
        // The index at the end of each id keeps ids unique when the random part repeats, as in
        // "17-0" and "17-5".
        for (int index = 0; index < count; ++index) {
            // Ids whose order differs from the order of creation.
            const std::string id = std::to_string(random() % 1000) + "-" + std::to_string(index);
            // Recorded before the row's content is chosen, so an id filter may also name a row
            // that holds no readable job.
            ids.push_back(id);
            if (random() % 10 == 0) {
                // Unreadable: a record that is no job, or another job's.
                const std::string record =
                    !lastRecord.empty() && random() % 2 ? lastRecord : pick(random, unreadable);
                putRecord(id, record);
                continue;
            }
            ProcessingJob job;
            job.id = id;
            job.request = request("M" + std::to_string(index));
            job.request.kind = pick(random, kinds);
            job.request.model = pick(random, std::vector<std::string>{"base.en", "large"});
            job.request.modelFingerprint = pick(random, std::vector<std::string>{"a", "b"});
            job.request.language = pick(random, std::vector<std::string>{"en", "fr"});
            job.state = pick(random, states);
            // The limit is 1 to 3 and the attempts are 0 to 3, so attempts fall below, on and
            // above the limit; 3 attempts with a limit of 1 must count as exhausted too.
            job.maxAttempts = 1 + static_cast<std::int64_t>(random() % 3);
            job.attempts = static_cast<std::int64_t>(random() % 4);
            job.createdAt = pick(random, created);
            job.availableAt = pick(random, moments);
            if (job.state == ProcessingJobState::running) {
                job.leaseToken = "token";
                // About a quarter of the running jobs get no lease end, the case in which a
                // running job may be taken over at once.
                if (random() % 4 != 0) {
                    job.leaseUntil = pick(random, moments);
                }
            }
            lastRecord = job.recordJSON();
            putRecord(id, lastRecord);
        }
        // The commit has to come before the first claim: until then the catalog's own connection
        // cannot see these rows, and the open write transaction would block its update.
        raw->execute("COMMIT");

        // The rounds share one queue, so a later round meets jobs that earlier claims have leased
        // or failed. That is why the expectation is worked out afresh from the stored rows each
        // time.
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Filters filters;
            if (random() % 4 == 0) {
                // The set is created before it is filled and may stay empty, in which case nothing
                // may be claimed or marked as failed.
                filters.ids.emplace();
                for (const std::string& id : ids) {
                    if (random() % 2) {
                        filters.ids->insert(id);
                    }
                }
            }
            if (random() % 4 == 0) {
                filters.kinds.emplace();
                for (ProcessingKind kind : kinds) {
                    if (random() % 2) {
                        filters.kinds->insert(kind);
                    }
                }
            }
            if (random() % 3 == 0) {
                filters.summaryModelFingerprint = pick(random, std::vector<std::string>{"a", "b"});
            }
            if (random() % 3 == 0) {
                filters.transcriptionModel = pick(random, std::vector<std::string>{"base.en", "large"});
            }
            if (random() % 3 == 0) {
                filters.transcriptionModelFingerprint = pick(random, std::vector<std::string>{"a", "b"});
            }
            if (random() % 3 == 0) {
                filters.transcriptionLanguage = pick(random, std::vector<std::string>{"en", "fr"});
            }
            const double now = pick(random, moments);

            // Read before the claim, because the claim rewrites the rows that the expectation is
            // derived from.
            const auto before = storedRecords();
            const ExpectedClaim expected = claimByFullScan(before, now, filters);
            const auto claimed = catalog->claimJob(now, 60, filters.ids, filters.kinds,
                                                   filters.summaryModelFingerprint, filters.transcriptionModel,
                                                   filters.transcriptionModelFingerprint,
                                                   filters.transcriptionLanguage);
            // When no job can be leased the claim must return nothing, yet it may still have
            // marked exhausted jobs on the way; the comparison below covers that case as well.
            ASSERT_EQ(claimed ? std::optional<std::string>(claimed->id) : std::nullopt, expected.leased);

            // Exactly the leased job and the exhausted ones met before it
            // changed.
            const auto after = storedRecords();
            // Records are compared as text, so rewriting a skipped row in another format would
            // count as a change even if its meaning stayed the same.
            std::set<std::string> changed;
            for (const auto& [id, record] : after) {
                if (before.at(id) != record) {
                    changed.insert(id);
                }
            }
            std::set<std::string> expectedChanged = expected.failed;
            if (expected.leased) {
                expectedChanged.insert(*expected.leased);
            }
            ASSERT_EQ(changed, expectedChanged);
            for (const std::string& id : expected.failed) {
                EXPECT_EQ(storedJob(id).state, ProcessingJobState::failed) << id;
            }
        }
    }
}

// The schema as catalogs were created before the queue had an index.
constexpr const char* kEarlierSchema[] = {
    "PRAGMA journal_mode=WAL",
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

// A job record byte for byte as the queue writes it.
std::string storedRecord(const std::string& id, const std::string& meetingID, const std::string& state,
                         const std::string& created) {
    // Keys stand in alphabetical order, slashes are escaped and unset fields are left out, as the
    // queue writes them. The creation time is passed as text so that its digits reach the record
    // unaltered; it is also the time from which the job is available.
    return R"({"attempts":0,"availableAt":)" + created + R"(,"createdAt":)" + created + R"(,"id":")" + id +
           R"(","maxAttempts":3,"request":{"directory":"\/library\/)" + meetingID +
           R"(","inputFingerprint":"input","kind":"transcription","language":"en","meetingID":")" + meetingID +
           R"(","model":"base.en","modelFingerprint":"model","sourceID":"mic"},"state":")" + state + R"("})";
}

// Replaces the record if the id is already stored. No catalog code runs here, so it is SQLite
// itself that keeps any index on the table in step.
void put(SQLiteDatabase& database, const std::string& id, const std::string& record) {
    SQLiteStatement statement = database.prepare("INSERT OR REPLACE INTO processing_jobs(id,record) VALUES(?,?)");
    statement.bindText(1, id);
    statement.bindText(2, record);
    statement.step();
}

// A catalog written by code that knows no index opens and works with the
// queue as it is now, and a catalog with the index goes on working when
// such code writes to it (its writes keep the index up to date, a record
// that is not JSON included) and the queue opens it again.
TEST_F(CatalogJobOrder, CatalogsWithAndWithoutTheIndexWorkBothWays) {
    const std::string older(64, 'a');
    const std::string newer(64, 'b');
    const std::string done(64, 'c');
    const std::string broken(64, 'd');
    // The fractions .25 and .5 are exact in binary, so the times survive decoding and encoding
    // digit for digit. The succeeded job is the oldest of the three, so a claim that ignored the
    // state would pick it.
    const std::string olderRecord = storedRecord(older, "M1", "queued", "1700000000.25");
    const std::string newerRecord = storedRecord(newer, "M2", "queued", "1700000001.5");
    const std::string doneRecord = storedRecord(done, "M3", "succeeded", "1699999999.5");
    // The records are the queue's own bytes.
    for (const std::string& record : {olderRecord, newerRecord, doneRecord}) {
        EXPECT_EQ(ProcessingJob::decodeRecord(record).recordJSON(), record);
    }

    const std::filesystem::path earlier = folder.path() / "earlier.sqlite";
    {
        SQLiteDatabase database(earlier, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        for (const char* statement : kEarlierSchema) {
            database.execute(statement);
        }
        // The newer job goes in first, so a claim that followed insertion order would pick the
        // wrong one.
        put(database, newer, newerRecord);
        put(database, older, olderRecord);
        put(database, done, doneRecord);
        // This row is present when the current code first opens the file, so neither opening it
        // nor ordering the queue may fail on text that is not JSON.
        put(database, broken, "not json");
    }

    // Earlier file, current code.
    {
        Catalog current(earlier);
        std::vector<std::string> reported;
        // At T + 10 both queued jobs are available, created at T + 0.25 and T + 1.5, and the
        // earlier one is due.
        auto claim = current.claimJob(T + 10, 60);
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->id, older);
        EXPECT_TRUE(current.renewJob(older, *claim->leaseToken, T + 20, 60));
        // Handing the job back at T + 30 queues it again from that moment, so the claim at exactly
        // T + 30 below gets it once more, still ahead of the newer job.
        EXPECT_TRUE(current.returnJob(older, *claim->leaseToken, T + 30));
        // The unreadable row goes to the callback and does not stop the listing: four rows give
        // three jobs and one report.
        auto jobs = current.processingJobs([&](const std::string& id, const CatalogError&) { reported.push_back(id); });
        EXPECT_EQ(jobs.size(), 3u);
        EXPECT_EQ(reported, std::vector<std::string>{broken});
        claim = current.claimJob(T + 30, 60);
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->id, older);
        EXPECT_TRUE(current.completeJob(older, *claim->leaseToken, T + 31));
    }
    SQLiteDatabase database(earlier, SQLITE_OPEN_READWRITE);
    // Later on a catalog is open on this file at the same time, so a lock held by the other
    // connection is waited for, up to three seconds, before a statement fails.
    database.setBusyTimeout(std::chrono::milliseconds(3000));
    auto records = [&] {
        std::map<std::string, std::string> stored;
        SQLiteStatement statement = database.prepare("SELECT id,record FROM processing_jobs");
        while (statement.step()) {
            stored.emplace(statement.columnText(0), statement.columnText(1));
        }
        return stored;
    };
    {
        auto stored = records();
        EXPECT_EQ(stored.at(newer), newerRecord);
        EXPECT_EQ(stored.at(done), doneRecord);
        EXPECT_EQ(stored.at(broken), "not json");
        ProcessingJob finished = ProcessingJob::decodeRecord(olderRecord);
        finished.state = ProcessingJobState::succeeded;
        // The job was claimed twice but counts one attempt, because returning it took the first
        // one back: 1, then 0, then 1. Its availability stays at T + 30, the time of the return,
        // and no lease fields remain.
        finished.attempts = 1;
        finished.availableAt = T + 30;
        EXPECT_EQ(stored.at(older), finished.recordJSON());
    }

    // The same file, now with the index, written by code that knows none:
    // it opens as before, reads every row, finishes a job, queues one
    // older than the rest, and stores records that are not JSON.
    for (const char* statement : kEarlierSchema) {
        // Every CREATE here says IF NOT EXISTS, so running the schema again leaves the existing
        // tables and their rows as they are.
        database.execute(statement);
    }
    const std::string oldest(64, 'e');
    const std::string oldestRecord = storedRecord(oldest, "M4", "queued", "1600000000.5");
    ProcessingJob newerDone = ProcessingJob::decodeRecord(newerRecord);
    newerDone.state = ProcessingJobState::succeeded;
    put(database, newer, newerDone.recordJSON());
    put(database, oldest, oldestRecord);
    // Cut off JSON that still contains the words of a queued job: it must not be taken for one.
    // The empty record after it is the shortest text that is not JSON.
    put(database, broken, "{\"state\":\"queued\"");
    put(database, std::string(64, 'f'), "");
    EXPECT_EQ(records().size(), 6u);
    {
        // The check also compares index entries with the table's rows, so it would report an entry
        // that the writes above had left missing.
        SQLiteStatement check = database.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.columnText(0), "ok");
    }

    // And the current code again.
    Catalog current(earlier);
    auto claim = current.claimJob(T + 40, 60);
    ASSERT_TRUE(claim);
    // Created at 1600000000.5, this job goes ahead of all the others although it was stored long
    // after them.
    EXPECT_EQ(claim->id, oldest);
    // Nothing else is left to claim: three jobs have succeeded, two rows are unreadable, and the
    // job just claimed is under a running lease.
    EXPECT_FALSE(current.claimJob(T + 40, 60));
    EXPECT_TRUE(current.renewJob(oldest, *claim->leaseToken, T + 41, 60));
    // An unreadable record is passed over and kept byte for byte, not repaired, failed or deleted.
    EXPECT_EQ(records().at(broken), "{\"state\":\"queued\"");
}

} // namespace
} // namespace mirvak::test
