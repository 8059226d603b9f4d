#pragma once

#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/surfaces/DesktopSearchIndexCache.h"
#include "MirvakCore/surfaces/DesktopSearchIndexing.h"
#include "MirvakCore/surfaces/DesktopSearchRecordInput.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// One meeting of the library as the indexer reads it: its folder, its
// manifest and its recorded length in seconds.
struct DesktopSearchIndexEntry {
    std::filesystem::path directory;
    Meeting meeting;
    double durationSeconds = 0;
};

// What one synchronisation run did.
struct DesktopSearchIndexRun {
    // Entries sent to the index, in the order their batches were committed.
    std::vector<std::string> indexedIDs;
    // Stale entries deleted, ascending.
    std::vector<std::string> removedIDs;
    // Meetings whose entry was already current: same signature, or a new
    // signature but the same record.
    std::int64_t unchangedCount = 0;
    // One text per transcript or summary that could not be read.
    std::vector<std::string> problems;
    bool operator==(const DesktopSearchIndexRun&) const = default;
};

// Keeps the desktop's search index in step with the library: each finished
// meeting has one entry, a run sends only the meetings whose inputs or
// record changed since the cache says they were sent, and the entries of
// meetings no longer listed are deleted.
//
// A run, step by step:
// 1. The cache is loaded (once per indexer; a missing, unreadable or
//    undecodable file is the empty cache, a cache of another version keeps
//    its identifiers with empty signatures, so all of them are rebuilt and
//    the stale ones still deleted).
// 2. Rows are kept when indexable, the first of each id only.
// 3. Cached identifiers no row keeps are deleted in ascending batches of
//    50; the cache is written after each batch.
// 4. Per kept row: the input signature (two folder listings) is compared
//    with the cache; an equal one counts as unchanged and reads nothing.
//    Otherwise the documents are read and the record built; a record with
//    the cached fingerprint is only re-signed. Changed records are sent 50
//    to a request, the cache written after each. The signatures are all
//    taken first; with eight changed meetings or more, their documents are
//    read and their records built on up to four helper threads, a bounded
//    number of meetings ahead, and taken in the rows' order, so a run sends,
//    counts and reports exactly what reading them one by one would.
// 5. `lastIndexedAt` takes `now` and the cache is written once more.
// Cancellation is checked before each stale batch and each meeting; what
// was committed stays, what was pending is dropped. An index or cache write
// error ends the run with that error; a failed batch is not cached, so a
// later run sends it again. Meetings whose entries were made while the
// cache was lost stay in the index until a rebuild (`removeAll`, then a
// run).
//
// Threading: the operations below run on `executor()` alone, one at a time
// (the coordinator submits them there in order); the indexer's state is
// touched nowhere else. Index requests are made on that thread and
// finished before the next step. `recordInput` alone may also run on a
// run's helper threads, several at once: it reads the meeting's folder and
// touches no state of the indexer.
class DesktopSearchIndexer {
public:
    static constexpr std::size_t batchSize = 50;
    // The cache file keeps the name the first libraries gave it.
    static constexpr const char* cacheFileName = "spotlight-index.json";

    // `locale` (an ICU locale id) and `timeZone` (an IANA zone) are passed
    // to the record builder for the dates in the records' texts. Nothing is
    // read here.
    DesktopSearchIndexer(std::shared_ptr<DesktopSearchIndexing> index, std::filesystem::path cacheFile, std::string locale,
                     std::string timeZone);
    virtual ~DesktopSearchIndexer();
    DesktopSearchIndexer(const DesktopSearchIndexer&) = delete;
    DesktopSearchIndexer& operator=(const DesktopSearchIndexer&) = delete;

    SerialExecutor& executor() { return executor_; }
    const std::filesystem::path& cacheFile() const { return cacheFile_; }

    // One run (above). Throws CancellationError when `stop` was requested at
    // a check, the index's error, or the cache write's error.
    virtual DesktopSearchIndexRun synchronize(const std::vector<DesktopSearchIndexEntry>& entries, bool includeTranscript,
                                          Date now, std::stop_token stop);
    // Deletes these entries in one request (also ones the cache does not
    // know), then from the cache, which is written. An empty list does
    // nothing, not even load the cache. An index error leaves the cache.
    virtual void remove(const std::vector<std::string>& meetingIDs);
    // Deletes every entry of the meetings' domain, empties the cache and
    // deletes its file (a missing file is fine). An index error changes
    // nothing; a file error is reported after the entries and the cache in
    // memory are gone.
    virtual void removeAll();
    // The record's input for one row: the transcripts only when included,
    // the newest summary of the whole meeting (no speaker's). A failed read
    // leaves its part out and appends its text to `problems`, transcript
    // first: "The transcript of “<title>” could not be read: <reason>", "The
    // summary of “<title>” could not be read: <reason>".
    virtual DesktopSearchRecordInput recordInput(const DesktopSearchIndexEntry& entry, bool includeTranscript,
                                             std::vector<std::string>& problems);
    // The cache, read from the file the first time only; never fails.
    virtual DesktopSearchIndexCache loadCache();
    // Keeps the cache in memory first, then creates the folder and writes
    // the file atomically; throws the folder or write error.
    virtual void saveCache(const DesktopSearchIndexCache& cache);

    // The names directly inside `folder` that do not begin with ".", sorted;
    // empty when the folder is missing or cannot be listed.
    static std::vector<std::string> revisionNames(const std::filesystem::path& folder);

private:
    // `cache_` becomes equal to `cache`.
    void keepInMemory(const DesktopSearchIndexCache& cache);
    void commitBatch(std::vector<std::pair<DesktopSearchRecord, std::string>>& pending, DesktopSearchIndexCache& cache,
                     DesktopSearchIndexRun& run);

    std::shared_ptr<DesktopSearchIndexing> index_;
    std::filesystem::path cacheFile_;
    std::string locale_;
    std::string timeZone_;
    std::optional<DesktopSearchIndexCache> cache_;
    // Last, so that it is joined before the state its tasks use goes away.
    SerialExecutor executor_;
};

} // namespace mirvak
