// Rebuild and refresh of `Catalog` from the library's meeting folders.
//
// Both read and decode the whole library, every revision fingerprinted,
// before they begin writing: on a large library that
// reading takes long, and holding SQLite's write lock meanwhile would keep
// every other process (a processing worker renewing its lease among them)
// waiting past its busy timeout. A refresh also reads what the catalog
// holds in a plain read snapshot, taken before the library is read; inside
// the write transaction it reads it again only when something was
// committed since, reads the folders of the meetings that changed again,
// and then changes only what differs.
//
// What a refresh or rebuild read is kept for the next refresh of the same
// catalog object: a meeting folder whose manifest and transcript documents
// still have the same device, inode, size and modification time is not
// decoded again (documents are replaced atomically, so a rewrite always
// changes the inode), and the utterance rows are not counted again while
// the structure record of their full-text index is the same. A meeting
// that differs from the catalog is read in full before it is re-indexed.
#include "MirvakCore/archive/catalog/UtteranceRanking.h"
#include "MirvakCore/archive/catalog/Catalog.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/library/store/CatalogError.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SQLiteError.h"
#include "MirvakCore/platform/SQLiteTransaction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <thread>
#include <unordered_map>

#include <sys/stat.h>

namespace mirvak {

namespace {

// How much one batch of a rebuild writes before it commits (an utterance
// counts one, a meeting with its transcript rows kMeetingCost), which keeps
// each batch within a small fraction of a second, and the pause after it
// in which writers of other processes get the lock.
constexpr std::size_t kBatchCost = 10'000;
constexpr std::size_t kMeetingCost = 20;
constexpr auto kPauseBetweenBatches = std::chrono::milliseconds(5);

// A revision's document as found on disk, to tell whether it changed.
struct DocumentStamp {
    std::string name;
    Archive::ManifestCache::Identity identity;
    bool operator==(const DocumentStamp&) const = default;
};

// The documents of a meeting folder's revisions by name; none when any of
// them cannot be looked at, so that the folder is read in full and its
// problem reported as before.
std::optional<std::vector<DocumentStamp>> documentStamps(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    try {
        names = TranscriptArtifacts::revisionIDs(folder);
    } catch (...) {
        return std::nullopt;
    }
    std::vector<DocumentStamp> stamps;
    for (std::string& name : names) {
        const std::filesystem::path document = folder / "transcripts" / name / "transcript.json";
        struct stat status {};
        if (::lstat(document.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return std::nullopt;
        }
        stamps.push_back({std::move(name), Archive::ManifestCache::Identity::of(status)});
    }
    std::sort(stamps.begin(), stamps.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return stamps;
}

// What the catalog is compared with, of a meeting folder read without
// problems, and the documents it was read from.
struct MeetingSummary {
    std::string meetingID;
    std::vector<DocumentStamp> documents;
    std::map<std::string, std::string> fingerprintByRevision;
    std::map<std::string, std::int64_t> utteranceCounts;
};

// One meeting folder of the library as read before the transaction.
struct LibraryMeeting {
    std::filesystem::path folder;
    // Only the summary was taken over from the last reading: revisions,
    // fingerprints and latestOfSource are empty until it is read in full.
    bool summaryOnly = false;
    // The documents as found before they were read.
    std::optional<std::vector<DocumentStamp>> stamps;
    // Shared with the library listing's cache, which keeps it for the next
    // reading.
    std::shared_ptr<const Meeting> meeting;
    std::vector<TranscriptDocument> revisions; // lineage order
    std::vector<std::string> fingerprints;     // one per revision
    // The first revision that cannot be catalogued (it belongs to another
    // meeting, or its fingerprint failed) and its error, raised at the
    // point where the catalog work reaches it.
    std::optional<std::size_t> problemIndex;
    std::exception_ptr problem;
    std::exception_ptr readError;
    // Revision id → fingerprint, and the utterance count of each source's
    // last revision when it has utterances: compared with the catalog.
    std::map<std::string, std::string> fingerprintByRevision;
    std::map<std::string, std::int64_t> utteranceCounts;
    // Whether each revision is the last of its source in lineage order.
    std::vector<bool> latestOfSource;
};

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
    const std::size_t workers =
        std::min<std::size_t>(count, std::max<std::size_t>(1, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t index = next++; index < count; index = next++) {
            body(index);
        }
    };
    std::vector<std::jthread> threads;
    for (std::size_t worker = 1; worker < workers; ++worker) {
        threads.emplace_back(run);
    }
    run();
}

using MeetingSummaries = std::unordered_map<std::string, MeetingSummary>; // by folder

// Reads a meeting's revisions, or takes its summary over from `summaries`
// when its documents are the ones read last time.
void readMeeting(LibraryMeeting& entry, const MeetingSummaries* summaries = nullptr) {
    entry.summaryOnly = false;
    entry.stamps = documentStamps(entry.folder);
    if (summaries && entry.stamps) {
        auto known = summaries->find(entry.folder.string());
        if (known != summaries->end() && known->second.meetingID == entry.meeting->id() &&
            known->second.documents == *entry.stamps) {
            entry.fingerprintByRevision = known->second.fingerprintByRevision;
            entry.utteranceCounts = known->second.utteranceCounts;
            entry.summaryOnly = true;
            return;
        }
    }
    entry.fingerprintByRevision.clear();
    entry.utteranceCounts.clear();
    entry.problemIndex.reset();
    entry.problem = nullptr;
    entry.readError = nullptr;
    try {
        entry.revisions = TranscriptArtifacts::loadAll(entry.folder);
    } catch (...) {
        entry.readError = std::current_exception();
        return;
    }
    const std::string& meetingID = entry.meeting->id();
    std::map<std::string, std::size_t> latest;
    entry.fingerprints.resize(entry.revisions.size());
    for (std::size_t index = 0; index < entry.revisions.size(); ++index) {
        const TranscriptDocument& revision = entry.revisions[index];
        try {
            if (revision.meetingID != meetingID) {
                throw CatalogError::invalid("Transcript belongs to another meeting");
            }
            entry.fingerprints[index] = Catalog::fingerprint(revision);
        } catch (...) {
            entry.problemIndex = index;
            entry.problem = std::current_exception();
            break;
        }
        entry.fingerprintByRevision[revision.id] = entry.fingerprints[index];
        latest[revision.sourceID] = index;
    }
    entry.latestOfSource.assign(entry.revisions.size(), false);
    for (const auto& [source, index] : latest) {
        entry.latestOfSource[index] = true;
        if (!entry.revisions[index].utterances.empty()) {
            entry.utteranceCounts[entry.revisions[index].id] =
                static_cast<std::int64_t>(entry.revisions[index].utterances.size());
        }
    }
}

// Lets a meeting's documents go once what the catalog is compared with has
// been worked out of them. A whole library's transcripts held until the
// catalog is written come to hundreds of megabytes on a large library, and
// the allocator keeps most of that memory for the rest of the run; the
// meetings to write are read again, a few at a time, as they are written.
// A meeting with a problem keeps its documents: the problem is raised
// where the catalog work reaches it.
void setRevisionsAside(LibraryMeeting& entry) {
    if (entry.summaryOnly || entry.problem || entry.readError) {
        return;
    }
    entry.revisions = {};
    entry.fingerprints = {};
    entry.latestOfSource = {};
    entry.summaryOnly = true;
}

// Reads in full, side by side, the meetings among `entries` that hold only
// their summary. Their errors are kept in them, to be raised where the
// catalog work reaches each meeting.
void readInFull(const std::vector<LibraryMeeting*>& entries) {
    std::vector<LibraryMeeting*> reads;
    for (LibraryMeeting* entry : entries) {
        if (entry->summaryOnly) {
            reads.push_back(entry);
        }
    }
    parallelFor(reads.size(), [&](std::size_t index) { readMeeting(*reads[index]); });
}

} // namespace

struct Catalog::ReadingCache {
    // Held by the thread that reads the library.
    std::mutex libraryLock;
    Archive::ManifestCache manifests;
    MeetingSummaries meetings;
    // Under the catalog's lock: the utterance rows of each revision, by
    // meeting, as counted when the index's structure record read so.
    std::optional<std::string> countedIndexState;
    std::map<std::string, std::map<std::string, std::int64_t>> utteranceCounts;
};

namespace {

// Every meeting of the library with its revisions, in the library's order.
// The first error of reading, in that order, is thrown. With `reuse`,
// meetings whose documents did not change since the last reading are
// taken over as summaries.
std::vector<LibraryMeeting> readLibrary(const Archive& archive, Catalog::ReadingCache& cache, bool reuse,
                                        const std::stop_token& stop = {}) {
    std::lock_guard guard(cache.libraryLock);
    // The walk itself stops too: a quit would otherwise wait for a whole
    // listing of a large library before the refresh could end.
    std::vector<Archive::SharedSession> sessions = archive.sharedSessions({}, cache.manifests, stop);
    std::vector<LibraryMeeting> library(sessions.size());
    for (std::size_t index = 0; index < sessions.size(); ++index) {
        library[index].folder = std::move(sessions[index].first);
        library[index].meeting = std::move(sessions[index].second);
    }
    const MeetingSummaries* summaries = reuse ? &cache.meetings : nullptr;
    parallelFor(library.size(), [&](std::size_t index) {
        if (stop.stop_requested()) {
            return;
        }
        readMeeting(library[index], summaries);
        setRevisionsAside(library[index]);
    });
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    for (const LibraryMeeting& entry : library) {
        if (entry.readError) {
            std::rethrow_exception(entry.readError);
        }
    }
    MeetingSummaries kept;
    for (const LibraryMeeting& entry : library) {
        if (entry.stamps && !entry.problem) {
            kept.insert_or_assign(entry.folder.string(), MeetingSummary{entry.meeting->id(), *entry.stamps,
                                                                        entry.fingerprintByRevision,
                                                                        entry.utteranceCounts});
        }
    }
    cache.meetings = std::move(kept);
    return library;
}

// Where each source's utterance rows are, by rowid: FTS5 cannot look rows
// up by its unindexed columns, so deleting "the rows of this meeting" with
// a WHERE clause scans the whole table. Found with one scan, then kept up
// to date, so that re-indexing many meetings costs one scan, not one each.
class UtteranceRows {
public:
    void load(SQLiteDatabase& database) {
        if (loaded_) {
            return;
        }
        SQLiteStatement statement = database.prepare("SELECT rowid,meeting_id,source_id FROM utterances");
        while (statement.step()) {
            rows_[statement.columnText(1)][statement.columnText(2)].push_back(statement.columnInt64(0));
        }
        loaded_ = true;
    }

    void removeMeeting(SQLiteDatabase& database, const std::string& meetingID) {
        load(database);
        auto found = rows_.find(meetingID);
        if (found == rows_.end()) {
            return;
        }
        for (auto& [source, rowids] : found->second) {
            remove(database, rowids);
        }
        rows_.erase(found);
    }

    void removeSource(SQLiteDatabase& database, const std::string& meetingID, const std::string& sourceID) {
        load(database);
        auto meeting = rows_.find(meetingID);
        if (meeting == rows_.end()) {
            return;
        }
        auto source = meeting->second.find(sourceID);
        if (source == meeting->second.end()) {
            return;
        }
        remove(database, source->second);
        meeting->second.erase(source);
    }

    std::vector<std::int64_t>& rowsOf(const std::string& meetingID, const std::string& sourceID) {
        return rows_[meetingID][sourceID];
    }

    std::vector<std::string> meetingIDs() const {
        std::vector<std::string> ids;
        for (const auto& [id, sources] : rows_) {
            ids.push_back(id);
        }
        return ids;
    }

private:
    void remove(SQLiteDatabase& database, const std::vector<std::int64_t>& rowids) {
        if (rowids.empty()) {
            return;
        }
        if (!deleteRow_) {
            deleteRow_.emplace(database.prepare("DELETE FROM utterances WHERE rowid=?"));
        }
        for (std::int64_t rowid : rowids) {
            deleteRow_->bindInt64(1, rowid);
            deleteRow_->step();
            deleteRow_->reset();
        }
    }

    bool loaded_ = false;
    std::map<std::string, std::map<std::string, std::vector<std::int64_t>>> rows_;
    std::optional<SQLiteStatement> deleteRow_;
};

// Where the utterances of revision `index` go: only the last revision of a
// source keeps utterances (earlier ones would be written and deleted
// again), and they replace the rows the source had. No place for the others.
std::vector<std::int64_t>* freshUtteranceRows(const LibraryMeeting& entry, std::size_t index, UtteranceRows& rows,
                                              SQLiteDatabase& database) {
    if (!entry.latestOfSource[index]) {
        return nullptr;
    }
    const TranscriptDocument& revision = entry.revisions[index];
    rows.removeSource(database, revision.meetingID, revision.sourceID);
    return &rows.rowsOf(revision.meetingID, revision.sourceID);
}

// A catalogued meeting row, to leave rows alone that already say what the
// manifest says.
struct MeetingRow {
    std::string title;
    std::string directory;
    double started = 0;
    std::optional<std::string> provider;
    std::string state;
    bool operator==(const MeetingRow&) const = default;
};

MeetingRow rowOf(const LibraryMeeting& entry) {
    const Meeting& meeting = *entry.meeting;
    MeetingRow row{meeting.title(), entry.folder.string(), meeting.startedAt.secondsSince1970, std::nullopt,
                   std::string(toString(meeting.state))};
    if (meeting.detection) {
        row.provider = std::string(toString(meeting.detection->evidence.provider));
    }
    return row;
}

// What the catalog holds of the library, compared with what was read from
// the folders: B (meeting → revision → fingerprint), D (meeting → revision
// → number of utterance rows) and the meeting rows. Read in one snapshot,
// outside the write transaction when nothing has changed since.
struct CatalogState {
    std::map<std::string, std::map<std::string, std::string>> fingerprints;
    std::map<std::string, std::map<std::string, std::int64_t>> utteranceCounts;
    std::vector<std::string> meetingIDs;
    std::map<std::string, MeetingRow> meetingRows;
    // SQLite's data version of the snapshot, which changes when another
    // connection commits, and the count of this connection's own changes.
    std::int64_t dataVersion = 0;
    std::int64_t ownChanges = 0;
};

std::int64_t dataVersion(SQLiteDatabase& database) {
    SQLiteStatement statement = database.prepare("PRAGMA data_version");
    statement.step();
    return statement.columnInt64(0);
}

// Reads in the caller's transaction. `snapshotTaken` runs once the first
// read has fixed the snapshot, while the rest is still being read. A stop
// requested on `stop` ends the reading with `CancellationError`, the cache
// as it was: counting a large library's utterances takes seconds.
CatalogState readCatalogState(SQLiteDatabase& database, Catalog::ReadingCache& cache,
                              const std::function<void()>& snapshotTaken = {}, const std::stop_token& stop = {}) {
    constexpr std::int64_t rowsBetweenStops = 4096;
    std::int64_t rowsRead = 0;
    const auto readRow = [&] {
        if (++rowsRead % rowsBetweenStops == 0 && stop.stop_requested()) {
            throw CancellationError();
        }
    };
    CatalogState state;
    {
        SQLiteStatement statement = database.prepare("SELECT meeting_id,id,fingerprint FROM transcripts");
        while (statement.step()) {
            readRow();
            state.fingerprints[statement.columnText(0)][statement.columnText(1)] = statement.columnText(2);
        }
    }
    // After the first read, so that it describes this snapshot.
    state.dataVersion = dataVersion(database);
    if (snapshotTaken) {
        snapshotTaken();
    }
    // Counted again only when the utterance table was written since.
    const std::string indexState = utteranceIndexState(database);
    if (cache.countedIndexState == indexState) {
        state.utteranceCounts = cache.utteranceCounts;
    } else {
        // Counted here rather than with GROUP BY, which sorts every row.
        // Rows of one revision usually lie together, so a run of them is
        // counted without looking its revision up for each row.
        SQLiteStatement statement = database.prepare("SELECT meeting_id,transcript_id FROM utterances");
        std::string meeting;
        std::string revision;
        std::int64_t* counter = nullptr;
        while (statement.step()) {
            readRow();
            std::string rowMeeting = statement.columnText(0);
            std::string rowRevision = statement.columnText(1);
            if (counter == nullptr || rowMeeting != meeting || rowRevision != revision) {
                meeting = std::move(rowMeeting);
                revision = std::move(rowRevision);
                counter = &state.utteranceCounts[meeting][revision];
            }
            ++*counter;
        }
        cache.countedIndexState = indexState;
        cache.utteranceCounts = state.utteranceCounts;
    }
    {
        SQLiteStatement statement = database.prepare("SELECT id,title,directory,started,provider,state FROM meetings");
        while (statement.step()) {
            readRow();
            std::string id = statement.columnText(0);
            MeetingRow row{statement.columnText(1), statement.columnText(2), statement.columnDouble(3), std::nullopt,
                           statement.columnText(5)};
            if (!statement.columnIsNull(4)) {
                row.provider = statement.columnText(4);
            }
            state.meetingIDs.push_back(id);
            state.meetingRows.emplace(std::move(id), std::move(row));
        }
    }
    return state;
}

// The meetings whose rows differ between two readings of the catalog.
std::set<std::string> meetingsChangedBetween(const CatalogState& before, const CatalogState& after) {
    std::set<std::string> ids;
    auto collect = [&](const auto& earlier, const auto& later) {
        for (const auto& [id, value] : earlier) {
            auto found = later.find(id);
            if (found == later.end() || !(found->second == value)) {
                ids.insert(id);
            }
        }
        for (const auto& [id, value] : later) {
            if (!earlier.contains(id)) {
                ids.insert(id);
            }
        }
    };
    collect(before.fingerprints, after.fingerprints);
    collect(before.utteranceCounts, after.utteranceCounts);
    collect(before.meetingRows, after.meetingRows);
    return ids;
}

// One meeting folder read again, under the write lock; none when the
// folder no longer holds that meeting inside the library. Errors of reading
// it fail the refresh as they would have when the library was first read.
std::optional<LibraryMeeting> rereadMeeting(const Archive& archive, const std::filesystem::path& folder,
                                            const std::string& id) {
    std::error_code missing;
    if (!std::filesystem::exists(folder / "manifest.json", missing)) {
        return std::nullopt;
    }
    try {
        archive.validateMeetingFolder(folder);
    } catch (const CatalogError&) {
        return std::nullopt;
    }
    LibraryMeeting entry;
    entry.folder = folder;
    entry.meeting = std::make_shared<const Meeting>(Archive::read(folder));
    if (entry.meeting->id() != id) {
        return std::nullopt;
    }
    readMeeting(entry);
    if (entry.readError) {
        std::rethrow_exception(entry.readError);
    }
    return entry;
}

} // namespace

void Catalog::rebuild(const Archive& archive) {
    std::shared_ptr<ReadingCache> cache;
    {
        std::lock_guard guard(lock_);
        if (!readingCache_) {
            readingCache_ = std::make_shared<ReadingCache>();
        }
        cache = readingCache_;
    }
    std::vector<LibraryMeeting> library = readLibrary(archive, *cache, false);
    // Everything that would refuse the library is found before the first
    // batch is written.
    std::map<std::string, std::string> fingerprintOf;
    for (const LibraryMeeting& entry : library) {
        if (entry.problem) {
            std::rethrow_exception(entry.problem);
        }
        for (const auto& [revisionID, print] : entry.fingerprintByRevision) {
            auto [known, added] = fingerprintOf.emplace(revisionID, print);
            if (!added && known->second != print) {
                throw CatalogError::invalid("An immutable transcript revision ID was reused with different content");
            }
        }
    }

    // Written in batches of whole meetings, each in its own short
    // transaction, so that other processes get the write lock in between
    // instead of waiting past their busy timeout; a reader sees each
    // meeting either as it was or as rebuilt, never half of it.
    //
    // Where the utterance rows are is found with one scan and then kept up
    // to date; it is scanned again only when another connection changed
    // the utterance table between two batches, which shows in the
    // structure record of its full-text index. The transcript rows, far
    // fewer, are listed again for every batch.
    UtteranceRows rows;
    std::optional<std::string> indexAfter; // the index as the last batch left it
    std::size_t next = 0;
    std::set<std::string> libraryIDs;
    std::map<std::string, std::vector<std::string>> transcriptsOf;
    auto batch = [&](const std::function<void(SQLiteDatabase&)>& body) {
        if (indexAfter) {
            // A moment for the writers that waited meanwhile.
            std::this_thread::sleep_for(kPauseBetweenBatches);
        }
        inWriteTransaction([&](SQLiteDatabase& database) {
            try {
                if (indexAfter && utteranceIndexState(database) != *indexAfter) {
                    rows = UtteranceRows();
                }
                transcriptsOf.clear();
                SQLiteStatement statement = database.prepare("SELECT meeting_id,id FROM transcripts");
                while (statement.step()) {
                    transcriptsOf[statement.columnText(0)].push_back(statement.columnText(1));
                }
                body(database);
                // The full-text index writes what it holds in memory when a
                // savepoint begins; its structure record then reads as the
                // commit will leave it. Should it not, the next batch only
                // scans once more.
                database.execute("SAVEPOINT rebuild_batch");
                database.execute("RELEASE rebuild_batch");
                indexAfter = utteranceIndexState(database);
            } catch (const SQLiteError& error) {
                throw CatalogError::sqlite(error.description(), error.code());
            }
        });
    };
    auto removeRows = [&](SQLiteDatabase& database, const std::string& id) {
        rows.removeMeeting(database, id);
        for (const std::string& revisionID : transcriptsOf[id]) {
            execute("DELETE FROM transcripts WHERE id=? AND meeting_id=?", {Value::text(revisionID), Value::text(id)});
        }
    };
    while (next < library.size()) {
        std::size_t reached = next;
        std::size_t cost = 0;
        std::vector<LibraryMeeting*> meetings;
        do {
            const LibraryMeeting& entry = library[reached];
            cost += kMeetingCost;
            for (const auto& [revisionID, utterances] : entry.utteranceCounts) {
                cost += static_cast<std::size_t>(utterances);
            }
            meetings.push_back(&library[reached]);
            ++reached;
        } while (reached < library.size() && cost < kBatchCost);
        // The batch's documents are read again before its transaction, so
        // that the write lock is held only for writing.
        readInFull(meetings);
        for (const LibraryMeeting* entry : meetings) {
            if (entry->readError) {
                std::rethrow_exception(entry->readError);
            }
            if (entry->problem) {
                std::rethrow_exception(entry->problem);
            }
        }
        batch([&](SQLiteDatabase& database) {
            for (const LibraryMeeting* entry : meetings) {
                const std::string& id = entry->meeting->id();
                removeRows(database, id);
                upsert(*entry->meeting, entry->folder);
                for (std::size_t index = 0; index < entry->revisions.size(); ++index) {
                    // A rebuild forgets what the catalog held under the id.
                    execute("DELETE FROM transcripts WHERE id=?", {Value::text(entry->revisions[index].id)});
                    insertRevision(entry->revisions[index], entry->fingerprints[index],
                                   freshUtteranceRows(*entry, index, rows, database));
                }
            }
        });
        for (LibraryMeeting* entry : meetings) {
            libraryIDs.insert(entry->meeting->id());
            setRevisionsAside(*entry);
        }
        next = reached;
    }
    // Last, whatever the library no longer holds.
    batch([&](SQLiteDatabase& database) {
        std::set<std::string> gone;
        for (const char* sql : {"SELECT id FROM meetings", "SELECT DISTINCT meeting_id FROM transcripts"}) {
            SQLiteStatement statement = database.prepare(sql);
            while (statement.step()) {
                if (std::string id = statement.columnText(0); !libraryIDs.contains(id)) {
                    gone.insert(std::move(id));
                }
            }
        }
        rows.load(database);
        for (const std::string& id : rows.meetingIDs()) {
            if (!libraryIDs.contains(id)) {
                gone.insert(id);
            }
        }
        for (const std::string& id : gone) {
            removeRows(database, id);
            execute("DELETE FROM meetings WHERE id=?", {Value::text(id)});
        }
    });
}

void Catalog::refresh(const Archive& archive) {
    refresh(archive, {});
}

void Catalog::refresh(const Archive& archive, const std::function<void()>& beforeWriting) {
    refresh(archive, beforeWriting, std::stop_token());
}

void Catalog::refresh(const Archive& archive, const std::function<void()>& beforeWriting, std::stop_token stop) {
    // The catalog's side is read in a plain read snapshot, on this thread
    // and under the lock, which the caller may already hold; the library is
    // read meanwhile by other threads that never take the lock. Neither
    // holds SQLite's write lock. Inside a transaction of this connection
    // the snapshot cannot begin, and the refresh fails at once as every
    // write of the catalog would.
    CatalogState state;
    std::future<std::vector<LibraryMeeting>> reading;
    {
        // Both reads of the catalog's side may walk every utterance row:
        // once when this process first counts them, and again under the
        // write lock when another writer changed the catalog meanwhile.
        UnmappedReads unmapped(*this);
        if (!readingCache_) {
            readingCache_ = std::make_shared<ReadingCache>();
        }
        try {
            SQLiteDatabase& database = connection();
            SQLiteTransaction snapshot(database, SQLiteTransaction::Mode::deferred);
            state = readCatalogState(
                database, *readingCache_,
                [&] {
                    reading = std::async(std::launch::async, [&archive, cache = readingCache_, stop] {
                        return readLibrary(archive, *cache, true, stop);
                    });
                },
                stop);
            state.ownChanges = database.totalChanges();
            snapshot.commit();
        } catch (const SQLiteError& error) {
            throw CatalogError::sqlite(error.description(), error.code());
        }
    }
    std::vector<LibraryMeeting> library = reading.get();
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    if (beforeWriting) {
        beforeWriting();
    }

    UnmappedReads unmapped(*this);
    bool stopped = false;
    inWriteTransaction([&](SQLiteDatabase& database) {
        try {
            // Meetings whose rows another writer changed after they were
            // read; they are neither re-indexed nor removed.
            std::set<std::string> leftAlone;
            if (dataVersion(database) != state.dataVersion || database.totalChanges() != state.ownChanges) {
                // The catalog changed since it was read, through another
                // connection or through this one: read it again, now under
                // the write lock. A writer may have changed a meeting's
                // folder after the library was read here (a worker saves a
                // revision, then indexes it), so the reading of every
                // meeting whose rows changed is out of date: such meetings
                // are read again now, and one that is no longer found is
                // left as the writer left it rather than undone.
                CatalogState current = readCatalogState(database, *readingCache_, {}, stop);
                for (const std::string& id : meetingsChangedBetween(state, current)) {
                    auto known = std::find_if(library.begin(), library.end(),
                                              [&](const LibraryMeeting& entry) { return entry.meeting->id() == id; });
                    std::optional<std::filesystem::path> folder;
                    if (known != library.end()) {
                        folder = known->folder;
                    } else if (auto row = current.meetingRows.find(id); row != current.meetingRows.end()) {
                        folder = row->second.directory;
                    }
                    std::optional<LibraryMeeting> fresh = folder ? rereadMeeting(archive, *folder, id) : std::nullopt;
                    if (fresh && known != library.end()) {
                        *known = std::move(*fresh);
                    } else if (fresh) {
                        library.push_back(std::move(*fresh));
                    } else {
                        leftAlone.insert(id);
                        if (known != library.end()) {
                            library.erase(known);
                        }
                    }
                }
                state = std::move(current);
            }
            auto& catalogued = state.fingerprints;
            auto& counted = state.utteranceCounts;
            auto& meetingRows = state.meetingRows;

            UtteranceRows rows;
            std::set<std::string> archiveIDs;
            for (const LibraryMeeting& entry : library) {
                archiveIDs.insert(entry.meeting->id());
            }
            for (const std::string& id : state.meetingIDs) {
                if (!archiveIDs.contains(id) && !leftAlone.contains(id)) {
                    rows.removeMeeting(database, id);
                    execute("DELETE FROM transcripts WHERE meeting_id=?", {Value::text(id)});
                    execute("DELETE FROM meetings WHERE id=?", {Value::text(id)});
                }
            }

            const std::map<std::string, std::string> noRevisions;
            const std::map<std::string, std::int64_t> noCounts;
            auto writeMeeting = [&](LibraryMeeting& entry) {
                if (entry.problem) {
                    std::rethrow_exception(entry.problem);
                }
                const std::string& id = entry.meeting->id();
                // Titles, folders, states and providers follow the
                // manifests; a row that already says the same is left as it
                // is rather than rewritten.
                MeetingRow wanted = rowOf(entry);
                auto existing = meetingRows.find(id);
                if (!std::isfinite(wanted.started) || existing == meetingRows.end() || !(existing->second == wanted)) {
                    upsert(*entry.meeting, entry.folder);
                    meetingRows[id] = wanted;
                }

                auto knownRevisions = catalogued.find(id);
                auto knownCounts = counted.find(id);
                const auto& before = knownRevisions != catalogued.end() ? knownRevisions->second : noRevisions;
                const auto& beforeCounts = knownCounts != counted.end() ? knownCounts->second : noCounts;
                if (entry.fingerprintByRevision == before && entry.utteranceCounts == beforeCounts) {
                    return;
                }
                if (entry.summaryOnly) {
                    // The catalog differs from a folder that did not change:
                    // its revisions are read now to write them again.
                    readMeeting(entry);
                }
                if (entry.readError) {
                    std::rethrow_exception(entry.readError);
                }
                if (entry.problem) {
                    std::rethrow_exception(entry.problem);
                }
                for (const auto& [revisionID, print] : entry.fingerprintByRevision) {
                    auto known = before.find(revisionID);
                    if (known != before.end() && known->second != print) {
                        throw CatalogError::invalid(
                            "An immutable transcript revision ID was reused with different content");
                    }
                }
                rows.removeMeeting(database, id);
                execute("DELETE FROM transcripts WHERE meeting_id=?", {Value::text(id)});
                for (std::size_t index = 0; index < entry.revisions.size(); ++index) {
                    insertRevision(entry.revisions[index], entry.fingerprints[index],
                                   freshUtteranceRows(entry, index, rows, database));
                }
            };
            auto differsFromCatalog = [&](const LibraryMeeting& entry) {
                const std::string& id = entry.meeting->id();
                auto knownRevisions = catalogued.find(id);
                auto knownCounts = counted.find(id);
                const auto& before = knownRevisions != catalogued.end() ? knownRevisions->second : noRevisions;
                const auto& beforeCounts = knownCounts != counted.end() ? knownCounts->second : noCounts;
                return entry.fingerprintByRevision != before || entry.utteranceCounts != beforeCounts;
            };
            // The meetings to write are read again a chunk at a time, side by
            // side, and let go once written. A stop ends the writing between
            // two meetings; what was written is committed.
            constexpr std::size_t chunk = 256;
            for (std::size_t start = 0; start < library.size() && !stopped; start += chunk) {
                const std::size_t end = std::min(library.size(), start + chunk);
                std::vector<LibraryMeeting*> toWrite;
                for (std::size_t index = start; index < end; ++index) {
                    if (differsFromCatalog(library[index])) {
                        toWrite.push_back(&library[index]);
                    }
                }
                readInFull(toWrite);
                for (std::size_t index = start; index < end; ++index) {
                    if (stop.stop_requested()) {
                        stopped = true;
                        break;
                    }
                    writeMeeting(library[index]);
                    setRevisionsAside(library[index]);
                }
            }
        } catch (const SQLiteError& error) {
            throw CatalogError::sqlite(error.description(), error.code());
        }
    });
    if (stopped) {
        throw CancellationError();
    }
}

} // namespace mirvak
