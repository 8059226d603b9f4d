/*
 * Keeps the search index in step with the library's meetings while sending as little as possible.
 * A run drops entries no longer listed, compares the input signature of the remaining meetings
 * with the cache, reads the documents of those that differ and sends, in batches, the records
 * whose fingerprint changed. The cache is the state that runs and removals share, in memory and on
 * disk; the index is changed first and the cache after it, so a failed request is not recorded as
 * done. Reading may be spread over helper threads, but sending and cache updates stay on the
 * calling thread.
 */
#include "MirvakCore/surfaces/DesktopSearchIndexer.h"
#include "MirvakCore/platform/Cancellation.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/surfaces/DesktopSearchRecordBuilder.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

std::string readFailure(std::string_view what, const std::string& title, const std::exception& error) {
    return std::string("The ") + std::string(what) + " of \u201c" + title + "\u201d could not be read: " + error.what();
}

// A cache of another version keeps only its identifiers: no signature or
// fingerprint can match, so every meeting is built again, and identifiers
// no longer listed are still deleted.
DesktopSearchIndexCache migrated(const DesktopSearchIndexCache& cache) {
    // The new cache starts with the current version and no date, so the last run's time is absent
    // until a run completes.
    DesktopSearchIndexCache result;
    for (const auto& [identifier, item] : cache.items) {
        result.items.emplace(identifier, DesktopSearchIndexCache::Item{});
    }
    return result;
}

// A meeting's documents read and its record built, or the error that did.
struct BuiltRecord {
    // Empty when the build failed, and also when the builder gives no record for the meeting.
    std::optional<DesktopSearchRecord> record;
    // Messages about documents that could not be read; they are reported with the run and do not
    // stop it.
    std::vector<std::string> problems;
    std::exception_ptr error;
};

// Reads and builds the records of a list of meetings on a few helper
// threads, ahead of the one that sends them, which takes them in the list's
// order: reading and parsing the documents is most of a rebuild, and the
// meetings are independent of each other. Stays at most `window` meetings
// ahead of the taker, so that only a few records are held at once.
class ReadAhead {
public:
    static constexpr std::size_t window = 128;

    ReadAhead(std::size_t count, std::function<BuiltRecord(std::size_t)> build)
        : build_(std::move(build)), slots_(count) {
        // hardware_concurrency may return 0 when the number is unknown, hence the floor of one.
        // With 2 cores and 100 meetings two helpers start, with 16 cores four.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t helpers = std::min<std::size_t>({4, cores, count});
        for (std::size_t i = 0; i < helpers; ++i) {
            helpers_.emplace_back([this] { work(); });
        }
    }
    ~ReadAhead() {
        {
            std::lock_guard guard(mutex_);
            // Set under the lock so that a helper between testing its condition and going to sleep
            // cannot miss the change. Helpers waiting for room in the window wake and return; one
            // that is building finishes its meeting first.
            closing_ = true;
        }
        changed_.notify_all();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The record at `index`; each index once, ascending.
    BuiltRecord take(std::size_t index) {
        std::unique_lock lock(mutex_);
        // A slot is emptied once taken and no helper fills it again, so asking twice for an index
        // would wait forever.
        changed_.wait(lock, [&] { return slots_[index].has_value(); });
        BuiltRecord built = std::move(*slots_[index]);
        slots_[index].reset();
        // Moves the window on by one: at the start helpers may claim 0 to 127, and taking index 0
        // opens index 128.
        taken_ = index + 1;
        lock.unlock();
        // Helpers and the taker wait on the same condition variable for different things, so
        // waking just one thread could wake the wrong one.
        changed_.notify_all();
        return built;
    }

private:
    void work() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return closing_ || next_ >= slots_.size() || next_ < taken_ + window; });
                if (closing_ || next_ >= slots_.size()) {
                    return;
                }
                // Claimed under the lock, so no two helpers build the same meeting. The build
                // itself runs unlocked, or the helpers would work one after another.
                index = next_++;
            }
            BuiltRecord built;
            try {
                built = build_(index);
            } catch (...) {
                // An exception that left a thread's function would end the process, so it travels
                // in the slot and is thrown again when the taker reaches this meeting.
                built.error = std::current_exception();
            }
            {
                std::lock_guard guard(mutex_);
                slots_[index] = std::move(built);
            }
            changed_.notify_all();
        }
    }

    std::function<BuiltRecord(std::size_t)> build_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // One slot per meeting, filled only between its build and its taking. The vector keeps its
    // size, and its slots are touched only under the mutex.
    std::vector<std::optional<BuiltRecord>> slots_;
    // The first index no helper has claimed; it never exceeds taken_ plus window.
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    bool closing_ = false;
    // Last: joined before the state above goes away.
    std::vector<std::jthread> helpers_;
};

// Makes `target` equal to `source`, changing only the entries that differ:
// a run saves the whole cache after every batch, and copying thousands of
// entries each time cost more than writing the file.
void assignChanged(std::map<std::string, DesktopSearchIndexCache::Item>& target,
                   const std::map<std::string, DesktopSearchIndexCache::Item>& source) {
    // Both maps are sorted, so one walk in step is enough. With target a, b, d and source b, c: a
    // is erased, b is compared, c is inserted before d, and d falls to the final erase.
    auto at = target.begin();
    for (const auto& [identifier, item] : source) {
        while (at != target.end() && at->first < identifier) {
            at = target.erase(at);
        }
        if (at != target.end() && at->first == identifier) {
            if (!(at->second == item)) {
                at->second = item;
            }
        } else {
            at = target.emplace_hint(at, identifier, item);
        }
        ++at;
    }
    target.erase(at, target.end());
}

} // namespace

// Brings the copy in memory up to date; the first call has nothing to compare with and copies the
// whole cache.
void DesktopSearchIndexer::keepInMemory(const DesktopSearchIndexCache& cache) {
    if (!cache_) {
        cache_ = cache;
        return;
    }
    cache_->version = cache.version;
    cache_->lastIndexedAt = cache.lastIndexedAt;
    assignChanged(cache_->items, cache.items);
}

// Nothing is read here; the cache file is loaded at the first run or removal.
DesktopSearchIndexer::DesktopSearchIndexer(std::shared_ptr<DesktopSearchIndexing> index, std::filesystem::path cacheFile,
                                   std::string locale, std::string timeZone)
    : index_(std::move(index)), cacheFile_(std::move(cacheFile)), locale_(std::move(locale)),
      timeZone_(std::move(timeZone)) {}

DesktopSearchIndexer::~DesktopSearchIndexer() = default;

// Lists the names in a revision folder as input for the signature, without opening the files. A
// folder that is missing or cannot be listed gives the same empty list as an empty one, and names
// starting with a dot are left out.
std::vector<std::string> DesktopSearchIndexer::revisionNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return {};
    }
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) {
            return {};
        }
        std::string name = entries->path().filename().string();
        if (!name.starts_with('.')) {
            names.push_back(std::move(name));
        }
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // its own check; this one catches that case, so a partial list is not returned.
    if (error) {
        return {};
    }
    // Directory order is unspecified; sorting keeps the signature from changing when the names
    // have not.
    std::sort(names.begin(), names.end());
    return names;
}

DesktopSearchIndexCache DesktopSearchIndexer::loadCache() {
    if (cache_) {
        return *cache_;
    }
    DesktopSearchIndexCache cache;
    try {
        cache = DesktopSearchIndexCache::fromJSON(Archive::decodeJson(cacheFile_));
    } catch (const std::exception&) {
        // A missing or malformed file counts as an empty cache, so the next run treats every kept
        // meeting as changed.
        cache = DesktopSearchIndexCache{};
    }
    if (cache.version != DesktopSearchIndexCache::currentVersion) {
        cache = migrated(cache);
    }
    cache_ = cache;
    return cache;
}

void DesktopSearchIndexer::saveCache(const DesktopSearchIndexCache& cache) {
    // Memory comes before the file: if writing throws, later calls on this object still start from
    // what the index already holds.
    keepInMemory(cache);
    std::error_code error;
    std::filesystem::create_directories(cacheFile_.parent_path(), error);
    if (error) {
        throw PosixError(error.value(), cacheFile_.parent_path().string(), "Creating the index cache folder failed");
    }
    writeFileAtomically(cacheFile_, cache.encoded());
}

// Gathers what a record is built from. A document that fails to load adds a problem and leaves its
// part empty, so the meeting can still be found by the rest. It runs on helper threads too, each
// with its own problems list, and must not touch the cache.
DesktopSearchRecordInput DesktopSearchIndexer::recordInput(const DesktopSearchIndexEntry& entry, bool includeTranscript,
                                                   std::vector<std::string>& problems) {
    DesktopSearchRecordInput input{entry.meeting, entry.durationSeconds, std::nullopt, {}, includeTranscript};
    if (includeTranscript) {
        try {
            input.transcripts = TranscriptArtifacts::loadAll(entry.directory);
        } catch (const std::exception& error) {
            problems.push_back(readFailure("transcript", entry.meeting.title(), error));
        }
    }
    try {
        const std::vector<SummaryDocument> summaries = SummaryArtifacts::loadAll(entry.directory);
        // Oldest first: the last whole-meeting summary is the newest.
        const auto newest = std::find_if(summaries.rbegin(), summaries.rend(), [&](const SummaryDocument& summary) {
            return summary.meetingID == entry.meeting.id() && !summary.speakerProfileID;
        });
        if (newest != summaries.rend()) {
            input.summary = DesktopSearchSummaryText::make(*newest);
        }
    } catch (const std::exception& error) {
        problems.push_back(readFailure("summary", entry.meeting.title(), error));
    }
    return input;
}

void DesktopSearchIndexer::commitBatch(std::vector<std::pair<DesktopSearchRecord, std::string>>& pending,
                                   DesktopSearchIndexCache& cache, DesktopSearchIndexRun& run) {
    if (pending.empty()) {
        return;
    }
    std::vector<DesktopSearchRecord> records;
    records.reserve(pending.size());
    for (const auto& [record, signature] : pending) {
        records.push_back(record);
    }
    // If this throws, neither the cache nor the run has changed, and the batch's meetings still
    // count as changed in the next run.
    index_->index(records);
    for (const auto& [record, signature] : pending) {
        cache.items[record.uniqueIdentifier] = {signature, record.fingerprint};
        run.indexedIDs.push_back(record.uniqueIdentifier);
    }
    pending.clear();
    // Saving after every batch means that a run cut short later does not send this batch again.
    saveCache(cache);
}

DesktopSearchIndexRun DesktopSearchIndexer::synchronize(const std::vector<DesktopSearchIndexEntry>& entries, bool includeTranscript,
                                                Date now, std::stop_token stop) {
    DesktopSearchIndexCache cache = loadCache();
    DesktopSearchIndexRun run;

    std::vector<const DesktopSearchIndexEntry*> kept;
    std::set<std::string> keptIDs;
    for (const DesktopSearchIndexEntry& entry : entries) {
        // The first entry with a given id wins and later duplicates are dropped. A meeting that is
        // no longer indexable stays out of keptIDs, so its earlier entry is deleted below as
        // stale.
        if (DesktopSearchRecordBuilder::isIndexable(entry.meeting) && keptIDs.insert(entry.meeting.id()).second) {
            kept.push_back(&entry);
        }
    }

    std::vector<std::string> stale;
    for (const auto& [identifier, item] : cache.items) {
        if (!keptIDs.contains(identifier)) {
            stale.push_back(identifier); // the map is ordered: ascending
        }
    }
    for (std::size_t start = 0; start < stale.size(); start += batchSize) {
        checkCancellation(stop);
        const std::vector<std::string> batch(stale.begin() + static_cast<std::ptrdiff_t>(start),
                                             stale.begin()
                                                 + static_cast<std::ptrdiff_t>(std::min(stale.size(), start + batchSize)));
        index_->deleteIdentifiers(batch);
        for (const std::string& identifier : batch) {
            cache.items.erase(identifier);
        }
        run.removedIDs.insert(run.removedIDs.end(), batch.begin(), batch.end());
        saveCache(cache);
    }

    // Signatures first: only the meetings whose inputs changed are read.
    struct Changed {
        const DesktopSearchIndexEntry* entry;
        std::string signature;
    };
    // One element per kept meeting, empty when its signature still matches. toRead holds only the
    // changed ones, so for unchanged, X, unchanged, Y the loop below builds indexes 0 and 1.
    std::vector<std::optional<Changed>> plan;
    std::vector<const DesktopSearchIndexEntry*> toRead;
    plan.reserve(kept.size());
    for (const DesktopSearchIndexEntry* entry : kept) {
        checkCancellation(stop);
        std::string signature = DesktopSearchRecordBuilder::inputSignature(
            entry->meeting, entry->durationSeconds, revisionNames(entry->directory / "transcripts"),
            revisionNames(entry->directory / "summaries"), includeTranscript);
        const auto cached = cache.items.find(entry->meeting.id());
        if (cached != cache.items.end() && cached->second.signature == signature) {
            plan.emplace_back();
            continue;
        }
        plan.push_back(Changed{entry, std::move(signature)});
        toRead.push_back(entry);
    }
    // Holds toRead by reference, so that list must stay as it is while helpers run. readAhead is
    // declared after it and therefore destroyed first, joining the helpers even when an exception
    // leaves this function.
    const auto build = [this, &toRead, includeTranscript](std::size_t index) {
        BuiltRecord built;
        const DesktopSearchRecordInput input = recordInput(*toRead[index], includeTranscript, built.problems);
        built.record = DesktopSearchRecordBuilder::record(input, locale_, timeZone_);
        return built;
    };
    // A few meetings are read here; many on helper threads.
    std::optional<ReadAhead> readAhead;
    if (toRead.size() >= 8) {
        readAhead.emplace(toRead.size(), build);
    }
    std::size_t readIndex = 0;

    std::vector<std::pair<DesktopSearchRecord, std::string>> pending;
    for (std::optional<Changed>& changed : plan) {
        checkCancellation(stop);
        if (!changed) {
            ++run.unchangedCount;
            continue;
        }
        BuiltRecord built = readAhead ? readAhead->take(readIndex) : build(readIndex);
        ++readIndex;
        if (built.error) {
            std::rethrow_exception(built.error);
        }
        run.problems.insert(run.problems.end(), std::make_move_iterator(built.problems.begin()),
                            std::make_move_iterator(built.problems.end()));
        std::optional<DesktopSearchRecord>& record = built.record;
        if (!record) {
            continue;
        }
        const auto cached = cache.items.find(changed->entry->meeting.id());
        // The inputs changed but the record came out the same, so nothing is sent. Storing the new
        // signature spares the meeting from being read again next time; it reaches the file with
        // the next save, at the latest the one that ends the run.
        if (cached != cache.items.end() && cached->second.fingerprint == record->fingerprint) {
            cached->second.signature = std::move(changed->signature);
            ++run.unchangedCount;
            continue;
        }
        pending.emplace_back(std::move(*record), std::move(changed->signature));
        if (pending.size() == batchSize) {
            commitBatch(pending, cache, run);
        }
    }
    // Sends what is left of the last, incomplete batch; with nothing pending it does nothing.
    commitBatch(pending, cache, run);

    // Reached only when every step above succeeded. A run ended by an exception keeps the earlier
    // date, while the batches it finished stay in the cache.
    cache.lastIndexedAt = now;
    saveCache(cache);
    return run;
}

void DesktopSearchIndexer::remove(const std::vector<std::string>& meetingIDs) {
    if (meetingIDs.empty()) {
        return;
    }
    DesktopSearchIndexCache cache = loadCache();
    // All the given identifiers go to the index, including those the cache does not know.
    index_->deleteIdentifiers(meetingIDs);
    for (const std::string& identifier : meetingIDs) {
        cache.items.erase(identifier);
    }
    saveCache(cache);
}

void DesktopSearchIndexer::removeAll() {
    index_->deleteAll(std::string(DesktopSearchRecordBuilder::domainIdentifier));
    // An empty cache rather than none, so the next load does not go back to the file, even if
    // deleting it fails below.
    cache_ = DesktopSearchIndexCache{};
    std::error_code error;
    // A file that does not exist is no error here, so clearing twice works.
    std::filesystem::remove(cacheFile_, error);
    if (error) {
        throw PosixError(error.value(), cacheFile_.string(), "Deleting the index cache failed");
    }
}

} // namespace mirvak
