/*
 * Brings a search index in line with a list of meetings, using a cache of what was last indexed to
 * skip unchanged work. `synchronize` first deletes cached identifiers that are no longer wanted,
 * then builds records for meetings whose signature changed and submits them in batches. The cache
 * lives in memory and in a file, and is updated after the index has accepted a change. An
 * interrupted run therefore keeps its finished batches, and the next run picks up the rest.
 */
#include "MirvakCore/surfaces/SpotlightIndexer.h"

#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/archive/transcripts/TranscriptArtifacts.h"
#include "MirvakCore/llm/SummaryArtifacts.h"
#include "MirvakCore/platform/AtomicFile.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/surfaces/SpotlightRecordBuilder.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace mirvak {

namespace {

// Called between units of work, so a stop request takes effect before the next batch of deletions
// or the next meeting, not in the middle of one.
void checkCancellation(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

std::string readFailure(std::string_view what, const std::string& title, const std::exception& error) {
    return std::string("The ") + std::string(what) + " of \u201c" + title + "\u201d could not be read: " + error.what();
}

// A cache of another version keeps only its identifiers: no signature or
// fingerprint can match, so every meeting is built again, and identifiers
// no longer listed are still deleted.
SpotlightIndexCache migrated(const SpotlightIndexCache& cache) {
    SpotlightIndexCache result;
    for (const auto& [identifier, item] : cache.items) {
        result.items.emplace(identifier, SpotlightIndexCache::Item{});
    }
    return result;
}

} // namespace

SpotlightIndexer::SpotlightIndexer(std::shared_ptr<SpotlightIndexing> index, std::filesystem::path cacheFile,
                                   std::string locale, std::string timeZone)
    : index_(std::move(index)), cacheFile_(std::move(cacheFile)), locale_(std::move(locale)),
      timeZone_(std::move(timeZone)) {}

SpotlightIndexer::~SpotlightIndexer() = default;

// The names feed the input signature. Directory order is unspecified, so without the sort an
// unchanged folder could yield a different signature and cause a needless rebuild. A folder that
// is missing or cannot be listed gives an empty list, not an error.
std::vector<std::string> SpotlightIndexer::revisionNames(const std::filesystem::path& folder) {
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
        // Hidden entries are skipped so that their coming and going does not change the signature.
        if (!name.starts_with('.')) {
            names.push_back(std::move(name));
        }
    }
    // When `increment` fails it leaves the iterator equal to the end iterator, so the loop simply
    // stops. This test tells a failed listing from a finished one and discards the partial names.
    if (error) {
        return {};
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file is read only while no cache is held in memory. A missing or unreadable file counts as
// an empty cache, which costs a full rebuild but does not stop indexing. Callers get a copy, so
// their edits take effect once they pass it to `saveCache`.
SpotlightIndexCache SpotlightIndexer::loadCache() {
    if (cache_) {
        return *cache_;
    }
    SpotlightIndexCache cache;
    try {
        cache = SpotlightIndexCache::fromJSON(Archive::decodeJson(cacheFile_));
    } catch (const std::exception&) {
        cache = SpotlightIndexCache{};
    }
    if (cache.version != SpotlightIndexCache::currentVersion) {
        cache = migrated(cache);
    }
    cache_ = cache;
    return cache;
}

void SpotlightIndexer::saveCache(const SpotlightIndexCache& cache) {
    // Memory is updated before the disk is touched, so that if writing throws, later calls on this
    // object still know what the index has accepted.
    cache_ = cache;
    std::error_code error;
    std::filesystem::create_directories(cacheFile_.parent_path(), error);
    if (error) {
        throw PosixError(error.value(), cacheFile_.parent_path().string(), "Creating the index cache folder failed");
    }
    writeFileAtomically(cacheFile_, cache.encoded());
}

// A transcript or summary that fails to load becomes a line in `problems`, and the record is built
// from whatever did load. One damaged meeting therefore does not end the run for the others.
SpotlightRecordInput SpotlightIndexer::recordInput(const SpotlightIndexEntry& entry, bool includeTranscript,
                                                   std::vector<std::string>& problems) {
    SpotlightRecordInput input{entry.meeting, entry.durationSeconds, std::nullopt, {}, includeTranscript};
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
            // A summary tied to a speaker profile is passed over even when it is newer than the
            // whole-meeting one.
            return summary.meetingID == entry.meeting.id() && !summary.speakerProfileID;
        });
        if (newest != summaries.rend()) {
            input.summary = SpotlightSummaryText::make(*newest);
        }
    } catch (const std::exception& error) {
        problems.push_back(readFailure("summary", entry.meeting.title(), error));
    }
    return input;
}

// The index call comes before the cache changes. If it throws, the cache still holds the old
// signatures, so the next run finds these meetings changed and submits them again.
void SpotlightIndexer::commitBatch(std::vector<std::pair<SpotlightRecord, std::string>>& pending,
                                   SpotlightIndexCache& cache, SpotlightIndexRun& run) {
    if (pending.empty()) {
        return;
    }
    std::vector<SpotlightRecord> records;
    records.reserve(pending.size());
    for (const auto& [record, signature] : pending) {
        records.push_back(record);
    }
    index_->index(records);
    for (const auto& [record, signature] : pending) {
        cache.items[record.uniqueIdentifier] = {signature, record.fingerprint};
        run.indexedIDs.push_back(record.uniqueIdentifier);
    }
    pending.clear();
    saveCache(cache);
}

SpotlightIndexRun SpotlightIndexer::synchronize(const std::vector<SpotlightIndexEntry>& entries, bool includeTranscript,
                                                Date now, std::stop_token stop) {
    SpotlightIndexCache cache = loadCache();
    SpotlightIndexRun run;

    std::vector<const SpotlightIndexEntry*> kept;
    std::set<std::string> keptIDs;
    for (const SpotlightIndexEntry& entry : entries) {
        // The indexable test runs first, so a rejected entry does not claim its identifier. Of
        // several indexable entries with the same identifier, the first wins. `kept` holds
        // pointers into `entries`, which must stay unmodified during the call.
        if (SpotlightRecordBuilder::isIndexable(entry.meeting) && keptIDs.insert(entry.meeting.id()).second) {
            kept.push_back(&entry);
        }
    }

    std::vector<std::string> stale;
    // Cached meetings that are still listed but no longer indexable are stale too, because
    // `keptIDs` leaves them out.
    for (const auto& [identifier, item] : cache.items) {
        if (!keptIDs.contains(identifier)) {
            stale.push_back(identifier); // the map is ordered: ascending
        }
    }
    // The last batch may be short: were `batchSize` 100, then 250 identifiers would go as 100, 100
    // and 50.
    for (std::size_t start = 0; start < stale.size(); start += batchSize) {
        checkCancellation(stop);
        const std::vector<std::string> batch(stale.begin() + static_cast<std::ptrdiff_t>(start),
                                             stale.begin()
                                                 + static_cast<std::ptrdiff_t>(std::min(stale.size(), start + batchSize)));
        // Deleting from the index before the cache means that identifiers of a failed batch stay
        // cached and are found stale again next time.
        index_->deleteIdentifiers(batch);
        for (const std::string& identifier : batch) {
            cache.items.erase(identifier);
        }
        run.removedIDs.insert(run.removedIDs.end(), batch.begin(), batch.end());
        saveCache(cache);
    }

    std::vector<std::pair<SpotlightRecord, std::string>> pending;
    for (const SpotlightIndexEntry* entry : kept) {
        checkCancellation(stop);
        const std::string& id = entry->meeting.id();
        // Built from the meeting's details and the revision names, so an unchanged meeting is
        // recognised without loading its transcripts or summaries.
        const std::string signature = SpotlightRecordBuilder::inputSignature(
            entry->meeting, entry->durationSeconds, revisionNames(entry->directory / "transcripts"),
            revisionNames(entry->directory / "summaries"), includeTranscript);
        const auto cached = cache.items.find(id);
        if (cached != cache.items.end() && cached->second.signature == signature) {
            ++run.unchangedCount;
            continue;
        }
        const SpotlightRecordInput input = recordInput(*entry, includeTranscript, run.problems);
        std::optional<SpotlightRecord> record = SpotlightRecordBuilder::record(input, locale_, timeZone_);
        if (!record) {
            continue;
        }
        // The inputs changed but the resulting record did not, so the index is left alone. Storing
        // the new signature lets the next run stop at the cheaper test above; it reaches the file
        // with the next save.
        if (cached != cache.items.end() && cached->second.fingerprint == record->fingerprint) {
            cached->second.signature = signature;
            ++run.unchangedCount;
            continue;
        }
        pending.emplace_back(std::move(*record), signature);
        if (pending.size() == batchSize) {
            commitBatch(pending, cache, run);
        }
    }
    // Submits the remainder that did not fill a batch; an empty remainder makes no index call.
    commitBatch(pending, cache, run);

    // Set only after all the work has succeeded. A cancelled or failed run keeps the earlier time,
    // even though its finished batches are saved.
    cache.lastIndexedAt = now;
    saveCache(cache);
    return run;
}

// Identifiers missing from the cache are still sent to the index for deletion, and erasing them
// from the cache does nothing.
void SpotlightIndexer::remove(const std::vector<std::string>& meetingIDs) {
    if (meetingIDs.empty()) {
        return;
    }
    SpotlightIndexCache cache = loadCache();
    index_->deleteIdentifiers(meetingIDs);
    for (const std::string& identifier : meetingIDs) {
        cache.items.erase(identifier);
    }
    saveCache(cache);
}

void SpotlightIndexer::removeAll() {
    index_->deleteAll(std::string(SpotlightRecordBuilder::domainIdentifier));
    // An empty cache is stored, not an unset one, so the next `loadCache` does not go back to the
    // file even if deleting it fails below.
    cache_ = SpotlightIndexCache{};
    std::error_code error;
    // A file that does not exist is no error for this overload, so clearing twice works.
    std::filesystem::remove(cacheFile_, error);
    if (error) {
        throw PosixError(error.value(), cacheFile_.string(), "Deleting the index cache failed");
    }
}

} // namespace mirvak
