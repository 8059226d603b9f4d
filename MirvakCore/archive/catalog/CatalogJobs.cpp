// The processing job queue of `Catalog`: enqueue, leases and outcomes.
#include "MirvakCore/archive/catalog/Catalog.h"

#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/catalog/CatalogText.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/Uuid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace mirvak {

namespace {

constexpr std::size_t kMaximumRequestBytes = 65536;
constexpr std::size_t kMaximumDetailCharacters = 4096;
constexpr double kMaximumLeaseSeconds = 3600;
constexpr double kMaximumRetryDelay = 86400;
constexpr std::int64_t kMaximumAttemptLimit = 10;

constexpr const char* kRecoveryNote = "Previous worker lease expired; recovering interrupted work";
constexpr const char* kRetryLimitNote = "Worker lease expired; retry limit reached";

void validateLease(double now, double leaseSeconds) {
    if (!std::isfinite(now) || !std::isfinite(leaseSeconds) || leaseSeconds < 1 || leaseSeconds > kMaximumLeaseSeconds) {
        throw CatalogError::invalid("Invalid worker lease duration");
    }
}

void validateTime(double now) {
    if (!std::isfinite(now)) {
        throw CatalogError::invalid("Invalid job time");
    }
}

// The caller holds the lease with `token` at `now`. A running job without
// leaseUntil counts as expired, so nobody holds it.
bool holdsLease(const ProcessingJob& job, const std::string& token, double now) {
    return job.state == ProcessingJobState::running && job.leaseToken && *job.leaseToken == token && job.leaseUntil &&
           now < *job.leaseUntil;
}

bool isRunnable(const ProcessingJob& job, double now) {
    switch (job.state) {
    case ProcessingJobState::queued:
        return job.availableAt <= now;
    case ProcessingJobState::running:
        return !job.leaseUntil || *job.leaseUntil <= now;
    case ProcessingJobState::succeeded:
    case ProcessingJobState::failed:
        return false;
    }
    return false;
}

bool passesModelFilter(const ProcessingRequest& request, const std::optional<std::string>& summaryModelFingerprint,
                       const std::optional<std::string>& transcriptionModel,
                       const std::optional<std::string>& transcriptionModelFingerprint,
                       const std::optional<std::string>& transcriptionLanguage) {
    switch (request.kind) {
    case ProcessingKind::summary:
        return !summaryModelFingerprint || request.modelFingerprint == *summaryModelFingerprint;
    case ProcessingKind::transcription:
        return (!transcriptionModel || request.model == *transcriptionModel) &&
               (!transcriptionModelFingerprint || request.modelFingerprint == *transcriptionModelFingerprint) &&
               (!transcriptionLanguage || request.language == *transcriptionLanguage);
    case ProcessingKind::diarization:
    case ProcessingKind::sentiment:
        return true;
    }
    return true;
}

// Details come from worker output and tool messages, which may hold bytes
// that are not UTF-8 (a message cut inside a character, a tool's own
// encoding); a record must be valid JSON text, so such bytes are stored as
// U+FFFD instead of making the outcome fail.
std::string storedFailureDetail(const std::string& detail) {
    return prefixOfCharacters(text::sanitizedUtf8(detail), kMaximumDetailCharacters);
}

// The transcript revisions a job publishes are named after it: a
// transcription's revision and its speaker revision, a diarization's
// labelled revision.
std::vector<std::string> publishedRevisionIDs(const ProcessingJob& job) {
    switch (job.request.kind) {
    case ProcessingKind::transcription:
        return {job.id, job.id + "-speakers"};
    case ProcessingKind::diarization:
        return {job.id};
    case ProcessingKind::summary:
    case ProcessingKind::sentiment:
        return {};
    }
    return {};
}

void endLease(ProcessingJob& job) {
    job.leaseToken.reset();
    job.leaseUntil.reset();
}

// How far past the queue-order key of the first job a claim could lease a
// job's own key may lie and still come before it. SQLite reads the numbers
// of a record with a conversion of its own, which can differ from the
// record reader's in the last bits; jobs that close are ordered again by
// the values the reader gives.
double queueKeySlack(double key) { return (std::abs(key) + 1) * 1e-12; }

} // namespace

// A field of a stored record as SQL; a record that is not JSON gives NULL
// rather than failing the statement, so that it never stops a write or a
// claim.
#define MIRVAK_JOB_FIELD(path) "(CASE WHEN json_valid(record) THEN json_extract(record,'" path "') END)"
#define MIRVAK_JOB_MAY_RUN "coalesce(" MIRVAK_JOB_FIELD("$.state") ",'') NOT IN ('succeeded','failed')"

// Every record that is not plainly finished is in the index, unreadable
// ones included, so that claims meet and report them as before; a record
// that is not JSON has no key and comes first.
const char* const Catalog::kWaitingJobsIndex =
    "CREATE INDEX IF NOT EXISTS processing_jobs_waiting ON processing_jobs(" MIRVAK_JOB_FIELD(
        "$.createdAt") ", id) WHERE " MIRVAK_JOB_MAY_RUN;

// Columns: id, record, the queue-order key, whether that key is a number.
const char* const Catalog::kWaitingJobsQuery =
    "SELECT id, record, " MIRVAK_JOB_FIELD("$.createdAt") ", typeof(" MIRVAK_JOB_FIELD(
        "$.createdAt") ") IN ('integer','real') FROM processing_jobs WHERE " MIRVAK_JOB_MAY_RUN
    " ORDER BY " MIRVAK_JOB_FIELD("$.createdAt") ", id";

#undef MIRVAK_JOB_MAY_RUN
#undef MIRVAK_JOB_FIELD

Catalog::JobTable Catalog::readClaimCandidates(const std::function<bool(const ProcessingJob&)>& leasable) {
    std::lock_guard guard(lock_);
    SQLiteDatabase& database = connection();
    JobTable table;
    try {
        SQLiteStatement statement = database.prepare(kWaitingJobsQuery);
        // Once a leasable job has been read: the largest key a job that
        // comes before it in queue order can have.
        std::optional<double> lastKey;
        while (statement.step()) {
            const bool keyIsNumber = statement.columnInt64(3) != 0;
            const double key = statement.columnDouble(2);
            if (lastKey && (!keyIsNumber || key > *lastKey)) {
                break;
            }
            const ProcessingJob* job = addStoredJob(table, statement.columnText(0), statement.columnText(1));
            if (!lastKey && job != nullptr && leasable(*job) && keyIsNumber) {
                // A readable record whose key SQLite does not read as a
                // number (which the reader would refuse) never ends the
                // reading early.
                lastKey = key + queueKeySlack(key);
            }
        }
    } catch (const SQLiteError& error) {
        throw CatalogError::sqlite(error.description(), error.code());
    }
    sortInQueueOrder(table.jobs);
    return table;
}

void Catalog::storeJob(const ProcessingJob& job) {
    execute("UPDATE processing_jobs SET record=? WHERE id=?", {Value::text(job.recordJSON()), Value::text(job.id)});
}

void Catalog::insertJob(const ProcessingJob& job, const std::string& identityJSON) {
    execute("INSERT INTO processing_jobs(id,record) VALUES(?,?) ON CONFLICT(id) DO NOTHING",
            {Value::text(job.id), Value::text(job.recordJSON())});
    // The row may have been there already: its record is read back, since
    // an id whose record cannot be read names a job that can never run.
    const std::optional<std::string> record =
        lastText("SELECT record FROM processing_jobs WHERE id=?", {Value::text(job.id)});
    if (!record) {
        return;
    }
    ProcessingJob stored = decodeStoredJob(job.id, *record);
    if (!job.request.identityDirectory) {
        // Without an identity location the stored request is never
        // refreshed: the same identity means the same request.
        return;
    }
    if (stored.request.identityRequest().canonicalJSON() != identityJSON) {
        throw CatalogError::invalid("Processing job identity changed");
    }
    if (stored.request != job.request) {
        stored.request = job.request;
        storeJob(stored);
    }
}

std::string Catalog::enqueue(const ProcessingRequest& request, double now, std::int64_t maxAttempts) {
    const std::int64_t limit = request.maximumAttempts.value_or(maxAttempts);
    if (!std::isfinite(now) || limit < 1 || limit > kMaximumAttemptLimit || request.meetingID.empty() ||
        request.sourceID.empty() || request.inputFingerprint.empty() || request.model.empty() ||
        request.modelFingerprint.empty() || !request.directory.starts_with('/')) {
        throw CatalogError::invalid("Invalid processing request");
    }
    if (request.identityDirectory &&
        (!request.identityDirectory->starts_with('/') || request.identityDirectory->find('\0') != std::string::npos)) {
        throw CatalogError::invalid("Invalid processing identity location");
    }
    const std::string identity = request.identityRequest().canonicalJSON();
    if (identity.size() > kMaximumRequestBytes || request.canonicalJSON().size() > kMaximumRequestBytes) {
        throw CatalogError::invalid("Processing request is too large");
    }

    ProcessingJob job;
    job.id = sha256Hex(identity);
    job.request = request;
    job.state = ProcessingJobState::queued;
    job.attempts = 0;
    job.maxAttempts = limit;
    job.createdAt = now;
    job.availableAt = now;

    inWriteTransaction([&](SQLiteDatabase&) { insertJob(job, identity); });
    return job.id;
}

std::optional<ProcessingJob> Catalog::claimJob(double now, double leaseSeconds,
                                               const std::optional<std::set<std::string>>& eligibleJobIDs,
                                               const std::optional<std::set<ProcessingKind>>& kinds,
                                               const std::optional<std::string>& summaryModelFingerprint,
                                               const std::optional<std::string>& transcriptionModel,
                                               const std::optional<std::string>& transcriptionModelFingerprint,
                                               const std::optional<std::string>& transcriptionLanguage) {
    validateLease(now, leaseSeconds);
    // Whether the claim takes up the job at all: it leases it, or fails it
    // when its attempts are used up.
    auto reaches = [&](const ProcessingJob& job) {
        return (!eligibleJobIDs || eligibleJobIDs->contains(job.id)) &&
               (!kinds || kinds->contains(job.request.kind)) &&
               passesModelFilter(job.request, summaryModelFingerprint, transcriptionModel,
                                 transcriptionModelFingerprint, transcriptionLanguage) &&
               isRunnable(job, now);
    };
    std::optional<ProcessingJob> claimed;
    inWriteTransaction([&](SQLiteDatabase&) {
        claimed.reset();
        JobTable table = readClaimCandidates(
            [&](const ProcessingJob& job) { return reaches(job) && job.attempts < job.maxAttempts; });
        reportUnreadable(table, {});
        for (ProcessingJob& job : table.jobs) {
            if (!reaches(job)) {
                continue;
            }
            if (job.attempts >= job.maxAttempts) {
                try {
                    withdrawPublication(job);
                } catch (const std::exception& error) {
                    SystemLog("Catalog").error("The revisions of failed job " + job.id +
                                               " could not be withdrawn: " + describe(error));
                    continue;
                }
                job.state = ProcessingJobState::failed;
                endLease(job);
                if (!job.lastError) {
                    job.lastError = kRetryLimitNote;
                }
                storeJob(job);
                continue;
            }
            if (job.state == ProcessingJobState::running) {
                job.lastError = kRecoveryNote;
            }
            job.state = ProcessingJobState::running;
            job.attempts += 1;
            job.leaseToken = Uuid::random().text();
            job.leaseUntil = now + leaseSeconds;
            storeJob(job);
            claimed = job;
            return;
        }
    });
    return claimed;
}

bool Catalog::updateJob(const std::string& id, const std::function<bool(ProcessingJob&)>& change) {
    bool changed = false;
    inWriteTransaction([&](SQLiteDatabase&) {
        changed = false;
        const std::optional<std::string> record =
            lastText("SELECT record FROM processing_jobs WHERE id=?", {Value::text(id)});
        if (!record) {
            return;
        }
        ProcessingJob job = decodeStoredJob(id, *record);
        if (!change(job)) {
            return;
        }
        storeJob(job);
        changed = true;
    });
    return changed;
}

bool Catalog::renewJob(const std::string& id, const std::string& token, double now, double leaseSeconds) {
    validateLease(now, leaseSeconds);
    // How long the lease still runs, from the record as it stands now (a
    // plain read, which never waits for writers); the transaction below
    // decides again under the write lock.
    std::chrono::milliseconds margin{0};
    std::lock_guard guard(lock_);
    if (const auto record = lastText("SELECT record FROM processing_jobs WHERE id=?", {Value::text(id)})) {
        try {
            ProcessingJob stored = decodeStoredJob(id, *record);
            if (holdsLease(stored, token, now)) {
                const double seconds = std::min(*stored.leaseUntil - now, kMaximumLeaseSeconds);
                margin = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
            }
        } catch (const CatalogError&) {
            // The transaction below reports the unreadable record.
        }
    }
    LongerBusyWait wait(*this, margin);
    return updateJob(id, [&](ProcessingJob& job) {
        if (!holdsLease(job, token, now)) {
            return false;
        }
        job.leaseUntil = now + leaseSeconds;
        return true;
    });
}

bool Catalog::returnJob(const std::string& id, const std::string& token, double now) {
    validateTime(now);
    return updateJob(id, [&](ProcessingJob& job) {
        if (!holdsLease(job, token, now)) {
            return false;
        }
        job.state = ProcessingJobState::queued;
        job.attempts = std::max<std::int64_t>(job.attempts - 1, 0);
        job.availableAt = now;
        endLease(job);
        return true;
    });
}

bool Catalog::completeJob(const std::string& id, const std::string& token, double now) {
    validateTime(now);
    return updateJob(id, [&](ProcessingJob& job) {
        if (!holdsLease(job, token, now)) {
            return false;
        }
        job.state = ProcessingJobState::succeeded;
        endLease(job);
        job.lastError.reset();
        return true;
    });
}

bool Catalog::publishJob(const std::string& id, const std::string& token, double now,
                         const std::function<void()>& publish) {
    validateTime(now);
    return updateJob(id, [&](ProcessingJob& job) {
        if (!holdsLease(job, token, now)) {
            return false;
        }
        if (publish) {
            publish();
        }
        job.state = ProcessingJobState::succeeded;
        endLease(job);
        job.lastError.reset();
        return true;
    });
}

bool Catalog::failJob(const std::string& id, const std::string& token, const std::string& detail, double now,
                      double retryAfter) {
    if (!std::isfinite(retryAfter) || retryAfter < 0 || retryAfter > kMaximumRetryDelay) {
        throw CatalogError::invalid("Invalid retry delay");
    }
    validateTime(now);
    const std::string storedDetail = storedFailureDetail(detail);
    return updateJob(id, [&](ProcessingJob& job) {
        if (!holdsLease(job, token, now)) {
            return false;
        }
        job.state = job.attempts < job.maxAttempts ? ProcessingJobState::queued : ProcessingJobState::failed;
        if (job.state == ProcessingJobState::failed) {
            withdrawPublication(job);
        }
        job.availableAt = now + retryAfter;
        endLease(job);
        job.lastError = storedDetail;
        return true;
    });
}

void Catalog::withdrawPublication(const ProcessingJob& job) {
    const std::vector<std::string> ids = publishedRevisionIDs(job);
    if (ids.empty() || job.request.directory.empty()) {
        return;
    }
    const std::filesystem::path directory = job.request.directory;
    const std::vector<std::string> withdrawn = TranscriptArtifacts::withdraw(ids, directory);
    if (withdrawn.empty()) {
        return;
    }
    // The folder now agrees with the failure; the catalog's copy is
    // brought along in a savepoint of its own, and a refresh mends it when
    // that fails.
    try {
        std::vector<TranscriptDocument> remaining;
        try {
            remaining = TranscriptArtifacts::loadAll(directory);
        } catch (const std::exception&) {
            // What is left cannot be listed: the source keeps no text.
        }
        execute("SAVEPOINT withdrawal");
        try {
            forgetRevisions(withdrawn, job.request.meetingID, remaining);
        } catch (...) {
            execute("ROLLBACK TO withdrawal");
            execute("RELEASE withdrawal");
            throw;
        }
        execute("RELEASE withdrawal");
    } catch (const std::exception& error) {
        SystemLog("Catalog").error("The catalog still holds the withdrawn revisions of job " + job.id + ": " +
                                   describe(error));
    }
}

void Catalog::forgetRevisions(const std::vector<std::string>& ids, const std::string& meetingID,
                              const std::vector<TranscriptDocument>& remaining) {
    std::set<std::string> sources;
    for (const std::string& id : ids) {
        if (const auto source =
                lastText("SELECT source_id FROM transcripts WHERE id=? AND meeting_id=?",
                         {Value::text(id), Value::text(meetingID)})) {
            sources.insert(*source);
            execute("DELETE FROM transcripts WHERE id=?", {Value::text(id)});
        }
    }
    // Utterances are catalogued only with their revision's row, so a
    // source none of whose rows went keeps its text.
    for (const std::string& source : sources) {
        execute("DELETE FROM utterances WHERE meeting_id=? AND source_id=?",
                {Value::text(meetingID), Value::text(source)});
        const auto newest = std::find_if(remaining.rbegin(), remaining.rend(), [&](const TranscriptDocument& revision) {
            return revision.meetingID == meetingID && revision.sourceID == source;
        });
        if (newest != remaining.rend()) {
            indexRevision(*newest);
        }
    }
}

bool Catalog::recordCompletedJobWarning(const std::string& id, const std::string& detail) {
    const std::string storedDetail = storedFailureDetail(detail);
    return updateJob(id, [&](ProcessingJob& job) {
        if (job.state != ProcessingJobState::succeeded) {
            return false;
        }
        job.lastError = storedDetail;
        return true;
    });
}

bool Catalog::retryJob(const std::string& id, double now) {
    validateTime(now);
    return updateJob(id, [&](ProcessingJob& job) {
        if (job.state != ProcessingJobState::failed) {
            return false;
        }
        job.state = ProcessingJobState::queued;
        job.attempts = 0;
        job.availableAt = now;
        endLease(job);
        return true;
    });
}

} // namespace mirvak
