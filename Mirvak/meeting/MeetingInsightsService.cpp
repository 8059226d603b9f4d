/*
 * Answers requests for speaking statistics from an in-memory cache and calculates what it lacks on
 * one worker thread. A review request looks in the cache on the caller's thread and goes to the
 * worker on a miss. A habits run walks the archive entries on the worker, takes each one's
 * statistics from the cache or its folder, and sums them up at the end. Both paths share the map
 * and the order queue, which are touched with the mutex held, while calculating and reading
 * folders happen outside it.
 */
#include "Mirvak/meeting/MeetingInsightsService.h"

#include "MirvakCore/analytics/MeetingInsightsCalculator.h"
#include "MirvakCore/analytics/MeetingInsightsInput.h"
#include "MirvakCore/analytics/MeetingInsightsLoader.h"
#include "MirvakCore/archive/library/manifest/SessionState.h"
#include "MirvakCore/platform/Error.h"

namespace mirvak {

namespace {

constexpr double secondsPerDay = 86'400;
constexpr std::int64_t topFillerLimit = 5;

// Work that has begun ends early just where this is called; between two calls it runs on even
// after a stop request.
void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

bool isFinished(SessionState state) {
    return state == SessionState::finalized || state == SessionState::incomplete;
}

} // namespace

MeetingInsightsService::Reads MeetingInsightsService::Reads::ofFolders() {
    Reads reads;
    reads.fingerprint = [](const std::filesystem::path& folder) {
        return MeetingInsightsLoader::revisionFingerprint(folder);
    };
    reads.insights = [](const std::filesystem::path& folder, const Meeting& meeting) {
        return MeetingInsightsLoader::insights(folder, meeting);
    };
    return reads;
}

MeetingInsightsService::MeetingInsightsService(Reads reads) : reads_(std::move(reads)) {}

MeetingInsightsService::~MeetingInsightsService() = default;

// The prefix keeps a review's key from equalling a folder's, although both lie in one map.
std::string MeetingInsightsService::reviewKey(const std::string& meetingID, const std::string& revisionKey) {
    return "review:" + meetingID + "|" + revisionKey;
}

std::string MeetingInsightsService::folderKey(const std::filesystem::path& folder, const std::string& fingerprint) {
    return "folder:" + folder.string() + "|" + fingerprint;
}

std::future<std::optional<MeetingInsights>> MeetingInsightsService::insights(
    const Meeting& meeting, const std::vector<TranscriptDocument>& transcripts, std::stop_token stop) {
    // The key alone first: a hit copies nothing and needs no worker.
    const std::string revisions = MeetingInsightsInput::revisionKey(meeting, transcripts);
    // A promise fulfilled before its future is handed out makes that future ready, so the caller's
    // get() does not block.
    std::promise<std::optional<MeetingInsights>> answered;
    if (revisions.empty()) {
        answered.set_value(std::nullopt);
        return answered.get_future();
    }
    std::string key = reviewKey(meeting.id(), revisions);
    if (std::optional<MeetingInsights> value = cached(key)) {
        answered.set_value(std::move(value));
        return answered.get_future();
    }
    // A miss copies what the worker calculates from.
    return executor_.submit([this, meeting, transcripts, key = std::move(key), stop]() -> std::optional<MeetingInsights> {
        // Another request may have stored it since.
        if (std::optional<MeetingInsights> value = cached(key)) {
            return value;
        }
        throwIfStopped(stop);
        MeetingInsights value = MeetingInsightsCalculator::calculate(MeetingInsightsInput::of(meeting, transcripts));
        // Stores a copy, because the same value is returned to the caller below.
        storeHere(value, key);
        return value;
    });
}

std::future<SpeakingHabits> MeetingInsightsService::speakingHabits(std::vector<ArchiveEntry> entries, Date now,
                                                                   std::int64_t days, std::stop_token stop) {
    return speakingHabits(std::make_shared<const std::vector<ArchiveEntry>>(std::move(entries)), now, days,
                          std::move(stop));
}

std::future<SpeakingHabits> MeetingInsightsService::speakingHabits(
    std::shared_ptr<const std::vector<ArchiveEntry>> listing, Date now, std::int64_t days, std::stop_token stop) {
    // The lambda holds a share of the listing, so the entries outlive the caller's own pointer
    // until the run is over.
    return executor_.submit([this, listing = std::move(listing), now, days, stop] {
        // A null listing is read as an empty one, and the run still answers, with habits over no
        // meetings.
        static const std::vector<ArchiveEntry> none;
        const std::vector<ArchiveEntry>& entries = listing ? *listing : none;
        // With days = 7 the cutoff lies 604,800 s before now. The count becomes a double before
        // the product, so a large one cannot overflow as an integer.
        const double cutoff = now.secondsSince1970 - static_cast<double>(days) * secondsPerDay;
        std::vector<MeetingInsights> collected;
        for (const ArchiveEntry& entry : entries) {
            const double started = entry.meeting.startedAt.secondsSince1970;
            // This test comes before the folder is touched, so entries out of range cost no disk
            // access.
            if (!isFinished(entry.meeting.state) || !(cutoff <= started && started <= now.secondsSince1970)) {
                continue;
            }
            throwIfStopped(stop);
            std::string fingerprint;
            try {
                // Read on every run, even for a cached meeting, since the key contains it: a
                // changed fingerprint is what makes the old entry miss.
                fingerprint = reads_.fingerprint(entry.directory);
            } catch (...) {
                // A folder that cannot be listed does not count.
                continue;
            }
            if (fingerprint.empty()) {
                continue;
            }
            const std::string key = folderKey(entry.directory, fingerprint);
            if (std::optional<MeetingInsights> value = cached(key)) {
                // Moves out of the copy that cached() returned; the cache's own value stays whole.
                collected.push_back(std::move(*value));
                continue;
            }
            std::optional<MeetingInsights> value;
            try {
                value = reads_.insights(entry.directory, entry.meeting);
            } catch (...) {
                // Nor does one whose manifest or transcripts cannot be read.
                continue;
            }
            if (!value) {
                continue;
            }
            // The copy for the cache must be taken before the next line moves the value away.
            storeHere(*value, key);
            collected.push_back(std::move(*value));
        }
        return SpeakingHabits(collected, topFillerLimit);
    });
}

std::future<void> MeetingInsightsService::store(MeetingInsights value, std::string key) {
    // Without mutable the captured value would be const, and the move below would turn into a
    // copy.
    return executor_.submit([this, value = std::move(value), key = std::move(key)]() mutable {
        storeHere(std::move(value), key);
    });
}

std::future<std::vector<std::string>> MeetingInsightsService::keys() const {
    return executor_.submit([this] {
        const std::lock_guard lock(cacheMutex_);
        return std::vector<std::string>(order_.begin(), order_.end());
    });
}

// Returns a copy rather than a reference, since the worker may evict or replace the entry as soon
// as the lock is released.
std::optional<MeetingInsights> MeetingInsightsService::cached(const std::string& key) const {
    const std::lock_guard lock(cacheMutex_);
    if (const auto found = cache_.find(key); found != cache_.end()) {
        return found->second;
    }
    return std::nullopt;
}

// Takes the mutex itself, so callers must not hold it. Keeps each key of the map exactly once in
// the order queue.
void MeetingInsightsService::storeHere(MeetingInsights value, const std::string& key) {
    const std::lock_guard lock(cacheMutex_);
    const auto [at, inserted] = cache_.insert_or_assign(key, std::move(value));
    if (inserted) {
        order_.push_back(key);
    }
    // With 256 keys held, a new one makes 257 and the loop drops the front. The map is erased
    // first because front() is a reference that pop_front() ends.
    while (order_.size() > capacity) {
        cache_.erase(order_.front());
        order_.pop_front();
    }
}

} // namespace mirvak
