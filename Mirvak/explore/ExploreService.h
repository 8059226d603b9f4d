#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/explore/ExploreSnapshot.h"
#include "MirvakCore/explore/ExploreCorpusCacheFile.h"
#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreRhythm.h"
#include "MirvakCore/explore/ExploreTracker.h"
#include "MirvakCore/explore/ExploreTrackerReport.h"
#include "MirvakCore/explore/KeywordVocabulary.h"
#include "MirvakCore/explore/MeetingRhythm.h"
#include "MirvakCore/explore/Rediscover.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

// Builds Explore snapshots and the other Explore computations off the GUI
// thread. Every operation runs on one serial executor, one at a time, so the
// per-meeting cache (meeting id to fingerprint and meeting read) is touched
// only there and needs no lock; it lives as long as the service and makes a
// rebuild read only new or changed meetings. With a cache file, the cache
// also outlives the process: the first build reads the file into it
// (whatever cannot be used there is left out and read from the meeting
// folders as before), and each build that changed the cache has the file
// rewritten on a writer thread of its own, so neither the GUI thread nor
// the next operation waits for the disk. Neither a file that cannot be
// read nor one that cannot be written fails a build; both are logged.
// Each operation takes plain
// values copied by the caller (or the recorder's listing, shared and never
// changed) and returns a future.
//
// Virtual so that the model's tests can script builds.
class ExploreService {
public:
    using Sessions = std::vector<ExploreCorpusLoader::Session>;
    using Names = std::set<std::string, std::less<>>;
    // The archive's listing as the recorder shares it (null: no entries).
    using Listing = std::shared_ptr<const std::vector<ArchiveEntry>>;

    // `readThreads`: the corpus loader's threads (0: one per hardware thread).
    // `cacheFile`: where the cache of the library at `libraryRoot` is kept
    // between runs; none when empty.
    explicit ExploreService(unsigned readThreads = 0, std::filesystem::path libraryRoot = {},
                            std::filesystem::path cacheFile = {});
    virtual ~ExploreService();
    ExploreService(const ExploreService&) = delete;
    ExploreService& operator=(const ExploreService&) = delete;

    // The corpus of the finished sessions (unreadable meetings become the
    // corpus's problems), then every board over it, the boards that do not
    // read one another side by side on threads of the build's own. Fails with the corpus
    // loader's error, or with CancellationError when `stop` is requested
    // before a meeting is read or at either of the two checks after.
    std::future<std::shared_ptr<const ExploreSnapshot>> build(Sessions sessions, Names selfNames, Date now,
                                                              ZonedCalendar calendar, std::stop_token stop);
    // The same over the sessions of the listing's entries, taken from it on
    // the executor: the model hands the listing over as it is, since copying
    // the manifests of a large library would hold the GUI thread for tens of
    // milliseconds.
    virtual std::future<std::shared_ptr<const ExploreSnapshot>> build(Listing entries, Names selfNames, Date now,
                                                                      ZonedCalendar calendar, std::stop_token stop);
    // One report per tracker, in order, over the last 12 weeks; an empty list
    // when `stop` is requested before any of them.
    virtual std::future<std::vector<ExploreTrackerReport>> reports(std::vector<ExploreTracker> trackers,
                                                                   std::shared_ptr<const ExploreSnapshot> snapshot,
                                                                   Date now, ZonedCalendar calendar,
                                                                   std::stop_token stop);
    std::future<ExploreRhythm> rhythm(std::shared_ptr<const ExploreSnapshot> snapshot, ExploreRhythm::Scope scope,
                                      Date now, ZonedCalendar calendar, MeetingRhythm::WorkingHours workingHours);
    // What the Rediscover board reads of the snapshot's corpus, questions
    // and decisions, worked out once, so that each build of the board at
    // the GUI thread touches only the cards.
    std::future<std::shared_ptr<const Rediscover::Prepared>>
    rediscoverInputs(std::shared_ptr<const ExploreSnapshot> snapshot);
    // At most six suggested terms for a tracker named `name`. The words of
    // the snapshot's corpus are gathered on the first call for a snapshot
    // and kept for the next, as an editor asks once for each of its words.
    std::future<std::vector<ExploreTrackerReport::TermCount>>
    suggestions(std::string name, std::shared_ptr<const ExploreSnapshot> snapshot, std::vector<std::string> excluding);

    // The cached meeting ids with their fingerprints, read on the executor.
    std::map<std::string, std::string> cachedFingerprints();
    // Returns once every cache file write asked for so far has ended.
    void waitForCacheFile();

    // The cache file of the library at `libraryRoot` beside the
    // application's other caches: "Mirvak/Explore" in the user's cache
    // folder, named after a digest of the library's path, so that each
    // library has its own.
    static std::filesystem::path defaultCacheFile(const std::filesystem::path& libraryRoot);

private:
    std::shared_ptr<const ExploreSnapshot> make(const Sessions& sessions, const Names& selfNames, Date now,
                                                const ZonedCalendar& calendar, const std::stop_token& stop);

    // Fills the cache from the cache file, once.
    void readCacheFile(const std::stop_token& stop);
    // Has the cache file rewritten when the cache differs from what it holds.
    void writeCacheFile();

    unsigned readThreads_;
    ExploreCorpusLoader::Cache cache_;
    std::filesystem::path cacheFile_;
    ExploreCorpusCacheFile::Key cacheKey_;
    bool cacheFileRead_ = false;
    // What the cache file holds once the writes asked for have ended: per
    // meeting id, the fingerprint and the meeting's address (compared only,
    // so that nothing is kept alive for it).
    std::map<std::string, std::pair<std::string, const void*>> written_;
    // The number of the newest write asked for: an older one still waiting
    // is skipped.
    std::shared_ptr<std::atomic<std::uint64_t>> newestWrite_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Before the executor: its tasks hand writes to this one, so it is
    // joined after it. Destruction stops a write between two entries.
    SerialExecutor writer_;
    // The vocabulary of the snapshot last asked for suggestions; touched
    // only on the executor.
    std::weak_ptr<const ExploreSnapshot> vocabularyOf_;
    KeywordVocabulary vocabulary_;
    // Last: joined first on destruction, while the cache still exists.
    SerialExecutor executor_;
};

} // namespace mirvak
