#pragma once

#include "MirvakCore/archive/catalog/ProcessingJob.h"
#include "MirvakCore/archive/catalog/ProcessingKind.h"
#include "MirvakCore/archive/catalog/ProcessingRequest.h"
#include "MirvakCore/archive/transcripts/TranscriptSearchHit.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SQLiteDatabase.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mirvak {

class Archive;
class CatalogError;
class UtteranceRanking;
class Meeting;
struct TranscriptDocument;

// The SQLite catalog of one library (catalog.sqlite): a queryable copy of
// the meeting folders (meetings, transcript revisions, the utterances of
// each source's current revision in a full-text index) and the durable
// queue of processing jobs.
//
// Each process that needs the catalog opens its own `Catalog` on the same
// file; the application, its processing repository and its processing
// workers do so at the same time. The file runs in write-ahead-log mode,
// every connection waits up to 3 seconds for a busy database (a lease
// renewal as long as its lease runs), trying again in steps short enough
// that no waiter is passed over while others get in, and every write runs
// in a short "BEGIN IMMEDIATE" transaction, so writers of different
// processes never interleave and none holds the lock for long. Within a
// process one recursive lock serialises the operations on the connection;
// operations call one another while holding it.
//
// Every operation throws `CatalogError`: `invalid` for refused input,
// `sqlite` with SQLite's own message for database failures ("Catalog is
// closed" once closed). Whatever fails inside a write transaction leaves
// nothing of it behind.
//
// The job queue never reads a clock: every operation takes the current
// time (seconds since 1970) as `now` from its caller.
//
// Cost of the queue. Finished jobs stay until their meeting is removed, so
// the table grows; a lease operation must not. An index over the records
// (SQLite's JSON functions, kept by SQLite on every write, so files stay
// readable and writable by code that does not know of it) holds every job
// that is not plainly finished in queue order: a claim reads from its head
// and stops just past the first job it can lease. Renew, return and the
// other operations on one job read and write that job's row alone.
// Listings and `removeMeeting` still read every record.
//
// Unreadable job records. A record that does not decode as a
// `ProcessingJob`, or that names another job than the row it is stored in,
// is kept byte for byte as stored and never rewritten. It
// does not stop the queue: listings and claims pass over it (claims treat
// it as belonging to no one and never lease it), and it is reported, once
// per catalog object, as a `CatalogError::invalid` naming the job id: to
// the caller's report callback of `processingJobs`, or else to the system
// log. A claim meets only the records ahead of the job it leases among
// those that may still run (see above), so one that says its job has
// finished is reported by listings alone. An operation aimed at that job
// by its id (renew, return, complete, publish, fail, warning, retry, or an
// enqueue of the same work) throws that same error rather than guessing at
// its content. Removing a
// meeting leaves such records in place, since nothing readable ties them
// to a meeting.
class Catalog {
public:
    // A value bound to one "?" parameter of a statement. Text is bound with
    // its byte length, so it is stored whole even when it holds U+0000.
    struct Value {
        std::variant<std::string, double, std::int64_t, std::monostate> payload;

        static Value text(std::string text) { return Value{std::move(text)}; }
        static Value number(double number) { return Value{number}; }
        static Value integer(std::int64_t integer) { return Value{integer}; }
        static Value null() { return Value{std::monostate{}}; }
    };

    // Called with the id of each job whose record cannot be read and the
    // error that describes it.
    using UnreadableJobReport = std::function<void(const std::string& jobID, const CatalogError& error)>;

    // Opens (creating the file and its folder when missing) and prepares
    // the schema, waiting like every other operation while other processes
    // open or create the same file. A failure leaves no connection open.
    explicit Catalog(const std::filesystem::path& file);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // Closes the connection; later operations fail with "Catalog is
    // closed". Never throws; a second call does nothing.
    void close() noexcept;

    // Called once the application is ending: from then on no catalog of
    // this process copies its write-ahead log back into the file. A copy
    // under way stops, and closing leaves the log for the next opening,
    // which reads it as committed. After the first catalogue of a large
    // library the log holds about as much as the file, and copying it back
    // takes seconds the quit would otherwise wait for. Thread-safe.
    //
    // Until then a commit that leaves the log long, or an opening that
    // finds a long log an earlier process left, has it copied back on a
    // thread and a connection of the catalog's own, so that neither the
    // opening, the commit nor the operations after them wait for the copy;
    // once all of it is copied, the log file is cut to nothing, so that a
    // library is not kept twice on disk while the application goes on (or
    // after it was killed). A start that ends before the copy is done
    // leaves the log to the next one, which copies it again from its
    // beginning (SQLite keeps no account of a copy cut short). Closing
    // waits for a copy under way, unless the application is ending.
    static void applicationEnds() noexcept;

    // --- Meetings and transcript revisions ----------------------------------

    // Writes the meeting's row, replacing an existing one. The provider is
    // the given one, else that of the meeting's detection evidence, else
    // none. Throws "Meeting start date is invalid" for a start that is not
    // a finite time.
    void upsert(const Meeting& meeting, const std::filesystem::path& directory,
                const std::optional<std::string>& provider = std::nullopt);
    // Writes the meeting's row only when it has none yet, so that revisions
    // can be indexed; an existing row stays as it is.
    void ensureMeeting(const Meeting& meeting, const std::filesystem::path& directory);

    // Catalogues a validated revision and makes its utterances the
    // searchable text of its source (also when it is older than another
    // catalogued revision). A revision id keeps the content it was first
    // catalogued with: another document under the same id is refused. The
    // meeting's row must exist.
    void index(const TranscriptDocument& transcript);
    // The body of `index` for callers already inside a write transaction of
    // this catalog, such as the publish step of a processing job.
    void indexRevision(const TranscriptDocument& transcript);
    // Indexes a lineage of one source, root first, but only when the
    // catalog holds no revision of that source outside it; returns whether
    // it indexed.
    bool indexRecoverySnapshot(const std::vector<TranscriptDocument>& lineage);

    // Removes a meeting's rows, its utterances and transcripts first, and
    // the processing jobs whose request names it. Unknown ids are no error.
    void removeMeeting(const std::string& id);

    // SHA-256 of the validated revision's compact sorted JSON: any change of
    // the document changes it.
    static std::string fingerprint(const TranscriptDocument& transcript);

    // --- Reconciliation with the library and search -------------------------

    // Makes the meeting, transcript and utterance tables say what the
    // library says, forgetting what they held before (job records stay).
    // The library is read and checked first; then whole meetings are
    // written in batches of short transactions, so that other processes
    // get the write lock in between, and a last batch removes what the
    // library no longer holds. A reader meanwhile sees each meeting either
    // as it was or as rebuilt. A failure that ends a later batch leaves
    // the earlier batches in place, each meeting whole; running the
    // rebuild again completes it.
    void rebuild(const Archive& archive);
    // Brings the catalog in line with the library, re-indexing only the
    // meetings that differ. The library is read and decoded before the
    // write transaction begins, so other processes are kept waiting only
    // for the comparison and the changes themselves. Like `rebuild`, it
    // cannot run inside a transaction of this catalog (a publish step) and
    // fails there at once with SQLite's "cannot start a transaction within
    // a transaction"; anywhere else under the lock it runs normally.
    void refresh(const Archive& archive);
    // The same, calling `beforeWriting` (on the calling thread) once the
    // library and the catalog have been read and before the write
    // transaction begins, so that a caller can act in between; what it
    // throws ends the refresh before anything is written.
    void refresh(const Archive& archive, const std::function<void()>& beforeWriting);
    // The same, ending soon once `stop` is requested (the first catalogue of
    // a large library takes minutes): at the next meeting it reads or
    // writes. Stopped while reading, it writes nothing; stopped while
    // writing, it commits the meetings written so far, each whole, so that
    // the next refresh finds them current and goes on with the rest. Then
    // throws `CancellationError`.
    void refresh(const Archive& archive, const std::function<void()>& beforeWriting, std::stop_token stop);

    // Full-text search of the current utterances: every word of the query
    // must occur ("quoted phrases" as phrases; nothing typed acts as search
    // syntax), letter case and diacritics ignored. Best match first, then
    // the more recent meeting, then the earlier utterance; at most `limit`
    // hits, the limit held within 1 to 1000.
    std::vector<TranscriptSearchHit> search(std::string_view query, const std::optional<std::string>& provider,
                                            const std::optional<Date>& from, const std::optional<Date>& through,
                                            const std::optional<Date>& before, std::int64_t limit);
    // The FTS5 expression for a query; empty when it holds no searchable
    // term.
    static std::string matchExpression(std::string_view query);

    // Every readable job in queue order: ascending createdAt, then id.
    std::vector<ProcessingJob> processingJobs(const UnreadableJobReport& report = {});

    // --- Job queue ----------------------------------------------------------

    // Puts the work in the queue and returns its job id; the same identity
    // always gives the same id and at most one row. `maxAttempts` is the
    // caller's limit, used when the request carries none. When that row
    // already holds a record that cannot be read, no id is returned: the
    // unreadable-record error is thrown and the row stays as stored.
    std::string enqueue(const ProcessingRequest& request, double now, std::int64_t maxAttempts);

    // Leases the oldest runnable job that passes the filters (absent filter:
    // no restriction; an empty set admits nothing), failing exhausted jobs
    // met on the way. Returns the job as stored after the claim.
    //
    // A job ended as failed here or by `failJob` has its publication
    // withdrawn first, inside the same transaction: a worker that died
    // inside its publication may have left the job's transcript revisions
    // in the meeting folder (a transcription's revision and speaker
    // revision, a diarization's labelled revision, named after the job),
    // which are not its success. They and every revision built on them
    // leave the listing (TranscriptArtifacts::withdraw), and the catalog
    // forgets them, its searchable text of their source becoming that of
    // the newest revision left. A claim that cannot withdraw them leaves
    // that job as it is, says so in the system log and goes on; a later
    // claim tries again.
    std::optional<ProcessingJob> claimJob(double now, double leaseSeconds,
                                          const std::optional<std::set<std::string>>& eligibleJobIDs = std::nullopt,
                                          const std::optional<std::set<ProcessingKind>>& kinds = std::nullopt,
                                          const std::optional<std::string>& summaryModelFingerprint = std::nullopt,
                                          const std::optional<std::string>& transcriptionModel = std::nullopt,
                                          const std::optional<std::string>& transcriptionModelFingerprint = std::nullopt,
                                          const std::optional<std::string>& transcriptionLanguage = std::nullopt);

    // The operations below return false, changing nothing, when no job has
    // the id or the caller does not hold its lease (token differs, or `now`
    // is not before leaseUntil). A worker treats false as a lost lease.
    //
    // A renewal waits for a busy catalog for as long as the caller's lease
    // still runs (`leaseUntil` - `now`, at least the usual 3 seconds), so
    // that other writers never cost a worker its job. When it throws,
    // nothing was recorded: for a busy catalog the lease has run out by
    // then, and the worker treats it as lost (it stops the job and
    // publishes nothing; another claim recovers the work); after any other
    // failure it may renew again while its lease runs by its own clock,
    // and gives the job up as lost once it has run out.
    bool renewJob(const std::string& id, const std::string& token, double now, double leaseSeconds);
    bool returnJob(const std::string& id, const std::string& token, double now);
    bool completeJob(const std::string& id, const std::string& token, double now);
    // Runs `publish` inside the write transaction that marks the job
    // succeeded, after the lease check; when it throws, everything rolls
    // back, the job keeps its lease and the error passes through. The step
    // may run statements on this catalog (they join the transaction) but
    // must not begin a transaction of its own.
    bool publishJob(const std::string& id, const std::string& token, double now,
                    const std::function<void()>& publish);
    // A failure that ends the job withdraws its publication (see
    // `claimJob`); file-system errors of that pass through, and nothing is
    // recorded.
    bool failJob(const std::string& id, const std::string& token, const std::string& detail, double now,
                 double retryAfter);
    bool recordCompletedJobWarning(const std::string& id, const std::string& detail);
    bool retryJob(const std::string& id, double now);

    // --- Shared with the rest of the catalog's own code ---------------------

    // Runs one statement to its end, discarding rows.
    void execute(std::string_view sql, const std::vector<Value>& values = {});
    // Binds value i to parameter i + 1.
    static void bind(const std::vector<Value>& values, SQLiteStatement& statement);
    // What the last rebuild or refresh read of the library and of the
    // utterance table, so that a refresh reads again only what changed.
    struct ReadingCache;

private:
    // The index of the jobs that may still run, in queue order (created by
    // every opening), and the query that reads them in that order.
    static const char* const kWaitingJobsIndex;
    static const char* const kWaitingJobsQuery;

    struct JobTable {
        std::vector<ProcessingJob> jobs;               // in queue order
        std::map<std::string, std::string> unreadable; // row id → reader's message
    };

    // The job a stored row holds. A record that does not decode, or that
    // names another job than its row, throws the unreadable-record error.
    static ProcessingJob decodeStoredJob(const std::string& rowID, const std::string& record);

    // SQLite's busy handler: waits in short steps until the wait has
    // lasted `busyLimit_`.
    static int waitWhileBusy(void* context, int attempt);
    // SQLite's hook after each commit: has the log copied back into the
    // file once it holds enough pages, as SQLite's own would, unless the
    // application is ending; the copy runs in the background (LogCopier).
    static int afterCommit(void* context, sqlite3* handle, const char* schema, int pages);
    // Copies the log back on a thread and a connection of its own.
    class LogCopier;
    // At opening: whether an earlier process left a long log (a quit
    // leaves it), which the copy then takes up.
    bool foundLongLog();
    // Lets the operations of its lifetime wait longer for a busy catalog;
    // holds the lock meanwhile.
    class LongerBusyWait {
    public:
        LongerBusyWait(Catalog& catalog, std::chrono::milliseconds limit);
        ~LongerBusyWait();
        LongerBusyWait(const LongerBusyWait&) = delete;
        LongerBusyWait& operator=(const LongerBusyWait&) = delete;

    private:
        Catalog& catalog_;
        std::lock_guard<std::recursive_mutex> guard_;
        std::chrono::milliseconds previous_;
    };

    SQLiteDatabase& connection();
    // Stops reading the catalog file through a memory mapping for the
    // operations of its lifetime, and maps it again afterwards; holds the
    // lock meanwhile. A read of every row (the refresh counts each
    // revision's utterances) would otherwise leave the whole file mapped,
    // and counted in this process's resident memory, for as long as the
    // connection stays open. The mapping is kept for searches, which touch
    // few pages and gain from it.
    class UnmappedReads {
    public:
        explicit UnmappedReads(Catalog& catalog);
        ~UnmappedReads();
        UnmappedReads(const UnmappedReads&) = delete;
        UnmappedReads& operator=(const UnmappedReads&) = delete;

    private:
        Catalog& catalog_;
        std::lock_guard<std::recursive_mutex> guard_;
    };
    // Column 0 of the last row the query yields, a NULL read as empty text;
    // none when it yields no row.
    std::optional<std::string> lastText(std::string_view sql, const std::vector<Value>& values);
    // The error that stands for a job record that cannot be read.
    static CatalogError unreadableJobError(const std::string& id, const std::string& reason);
    // Runs `body` under the lock inside "BEGIN IMMEDIATE" … "COMMIT",
    // rolling back when it or the commit throws.
    void inWriteTransaction(const std::function<void(SQLiteDatabase&)>& body);
    JobTable readJobs();
    // Decodes one stored row into the table: the job, or the reason it is
    // unreadable. Returns the job, or null when unreadable.
    static const ProcessingJob* addStoredJob(JobTable& table, const std::string& rowID, const std::string& record);
    // Ascending createdAt, then id.
    static void sortInQueueOrder(std::vector<ProcessingJob>& jobs);
    void reportUnreadable(const JobTable& table, const UnreadableJobReport& report);
    // The jobs a claim has to look at, in queue order: every job that may
    // still run, up to and just past the first one the claim could lease.
    JobTable readClaimCandidates(const std::function<bool(const ProcessingJob&)>& leasable);
    void storeJob(const ProcessingJob& job);
    void insertJob(const ProcessingJob& job, const std::string& identityJSON);
    // A lease operation on one job: validation done, body decides and
    // changes the job; stored when the body returns true.
    bool updateJob(const std::string& id, const std::function<bool(ProcessingJob&)>& change);
    // Inside a write transaction, before the job is stored as failed: its
    // published revisions, and what the machine alone built on them, leave
    // the meeting folder and the catalog; a correction the user saved on
    // them stays, with the revisions it was made from.
    // File-system errors pass through, the catalog's own are logged.
    void withdrawPublication(const ProcessingJob& job);
    // Forgets the catalogued revisions among `ids` of one meeting; a
    // source whose revision it forgets gets the utterances of its newest
    // one in `remaining` as its searchable text, or none.
    void forgetRevisions(const std::vector<std::string>& ids, const std::string& meetingID,
                         const std::vector<TranscriptDocument>& remaining);

    void writeMeeting(const char* sql, const Meeting& meeting, const std::filesystem::path& directory,
                      const std::optional<std::string>& provider);
    void insertTranscriptRow(const TranscriptDocument& transcript, const std::string& fingerprint);
    void insertUtterances(const TranscriptDocument& transcript, std::vector<std::int64_t>* rowids = nullptr);
    // The transcript row, and the utterances too when `utteranceRowids` says
    // where their rowids go.
    void insertRevision(const TranscriptDocument& transcript, const std::string& fingerprint,
                        std::vector<std::int64_t>* utteranceRowids);

    std::recursive_mutex lock_;
    std::optional<SQLiteDatabase> database_;
    // Also knows whether the last commit through this connection (and the
    // copy after it) left little of the log to copy back, so that closing
    // while the application ends may still copy it and remove the log.
    std::unique_ptr<LogCopier> logCopier_;
    std::shared_ptr<ReadingCache> readingCache_;
    // Scores full-text matches for `search`; it keeps the utterances' lengths.
    std::unique_ptr<UtteranceRanking> ranking_;
    std::chrono::milliseconds busyLimit_;
    std::chrono::steady_clock::time_point busySince_;
    std::set<std::string> reportedUnreadableJobs_;
};

} // namespace mirvak
