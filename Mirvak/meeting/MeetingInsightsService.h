#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/analytics/MeetingInsights.h"
#include "MirvakCore/analytics/SpeakingHabits.h"
#include "MirvakCore/archive/library/manifest/Meeting.h"
#include "MirvakCore/archive/transcripts/TranscriptDocument.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// The speaking statistics of meetings for the views, with the ones already
// computed kept in one bounded cache: a repeated request for a meeting whose
// transcripts did not change is answered without calculating again. The
// application makes one and hands it to the review screens and the
// speaking-habits card.
//
// Two kinds of key share the cache and its order:
// - "review:<meeting id>|<revision key>" for a review's meeting and the
//   transcripts it holds (`insights`);
// - "folder:<meeting folder>|<revision fingerprint>" for a meeting read
//   from its folder (`speakingHabits`).
// A key changes with what it is made of; an entry under an old key is
// never read again and leaves only by eviction. At most `capacity` keys
// stay, evicted first in, first out by when each was first stored: neither
// a hit nor a new value under a present key makes an entry younger.
// Nothing is written to disk.
//
// Threading: a serialised executor. Every operation runs on its one worker
// thread, one at a time and to its end, and answers through a future; the
// calculations and, for habits, the folder reads run there too. A review's
// request whose answer is cached is answered on the caller's thread, so
// that reopening a meeting neither waits for the worker nor behind a long
// habits run; the cache is locked for that.
// The caller's stop token is the only cancellation: an operation fails only
// with `CancellationError`.
class MeetingInsightsService {
public:
    static constexpr std::size_t capacity = 256;

    // What a habits run reads of a meeting folder; the folder's own files
    // unless a test replaces them.
    struct Reads {
        std::function<std::string(const std::filesystem::path& folder)> fingerprint;
        std::function<std::optional<MeetingInsights>(const std::filesystem::path& folder, const Meeting& meeting)>
            insights;

        static Reads ofFolders();
    };

    explicit MeetingInsightsService(Reads reads = Reads::ofFolders());
    ~MeetingInsightsService();
    MeetingInsightsService(const MeetingInsightsService&) = delete;
    MeetingInsightsService& operator=(const MeetingInsightsService&) = delete;

    // The insights of `meeting` from the transcripts given (in creation
    // order). None, and nothing stored, when they give the calculator no
    // track. A cached answer comes back even for a cancelled caller; a miss
    // checks `stop` once before calculating, and only a miss copies its inputs.
    std::future<std::optional<MeetingInsights>> insights(const Meeting& meeting,
                                                         const std::vector<TranscriptDocument>& transcripts,
                                                         std::stop_token stop = {});

    // The user's speaking over the finished (finalized or incomplete)
    // entries that started between `now` − `days` × 86,400 s and `now`,
    // both ends included, with the five most frequent fillers. `stop` is
    // checked before each such entry; entries already computed stay
    // cached. A folder whose transcripts cannot be listed or read, or
    // whose meeting has no transcript, is left out.
    std::future<SpeakingHabits> speakingHabits(std::vector<ArchiveEntry> entries, Date now, std::int64_t days,
                                               std::stop_token stop = {});
    // The same over a listing the caller shares (the recorder's), which
    // the run holds rather than copies: a card that refreshes at every
    // revision of a large library hands over a pointer.
    std::future<SpeakingHabits> speakingHabits(std::shared_ptr<const std::vector<ArchiveEntry>> entries, Date now,
                                               std::int64_t days, std::stop_token stop = {});

    // Puts `value` under `key`, keeping a present key's place in the order.
    std::future<void> store(MeetingInsights value, std::string key);

    // The cached keys, oldest first.
    std::future<std::vector<std::string>> keys() const;
    static std::string reviewKey(const std::string& meetingID, const std::string& revisionKey);
    static std::string folderKey(const std::filesystem::path& folder, const std::string& fingerprint);

private:
    void storeHere(MeetingInsights value, const std::string& key);

    Reads reads_;
    std::optional<MeetingInsights> cached(const std::string& key) const;

    mutable std::mutex cacheMutex_;
    std::map<std::string, MeetingInsights> cache_;
    std::deque<std::string> order_;
    // Last, so that it stops (and joins its thread) before the cache goes.
    mutable SerialExecutor executor_;
};

} // namespace mirvak
