#include "Mirvak/explore/ExploreService.h"

#include "MirvakCore/explore/DecisionLedger.h"
#include "MirvakCore/explore/ExploreAnalysis.h"
#include "MirvakCore/explore/GlossaryBuilder.h"
#include "MirvakCore/explore/KeywordTrackers.h"
#include "MirvakCore/explore/MeetingSeriesBuilder.h"
#include "MirvakCore/explore/PeopleDirectory.h"
#include "MirvakCore/explore/QuestionLedger.h"
#include "MirvakCore/explore/QuoteBoard.h"
#include "MirvakCore/explore/TopicTrends.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/FreedMemory.h"
#include "MirvakCore/platform/SerialExecutor.h"
#include "MirvakCore/platform/Sha256.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/XdgPaths.h"

#include <fmt/format.h>

#include <chrono>
#include <future>
#include <vector>

namespace mirvak {
namespace {

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// A snapshot holds every board of the library: freeing the one a newer
// build replaces takes hundreds of milliseconds for a large library, long
// enough to freeze the window when its last holder (the model or a page)
// lets go of it on the GUI thread. Whoever drops it last, its memory is
// given back on a thread of its own, and then to the system: the pages of
// a whole library's boards would otherwise stay with the allocator.
SerialExecutor& releaser() {
    // Never destroyed: a snapshot may still be let go while the program exits.
    static SerialExecutor* executor = new SerialExecutor;
    return *executor;
}

std::shared_ptr<ExploreSnapshot> makeSnapshot() {
    return std::shared_ptr<ExploreSnapshot>(new ExploreSnapshot, [](ExploreSnapshot* snapshot) {
        (void)releaser().submit([snapshot] {
            delete snapshot;
            releaseFreedMemory();
        });
    });
}

// Every board of the snapshot over its corpus. The boards that read only
// the corpus are built side by side on threads of their own, each writing
// its own field of the snapshot: the people directory and the glossary
// after the entity index they read, the meeting series and the recurring
// questions after the question ledger. A ZonedCalendar may serve one thread
// at a time, so each thread that needs one has a copy. A failure of any
// board is thrown here once every thread has ended (a future of
// std::async waits for its thread when it is destroyed).
void buildBoards(ExploreSnapshot& snapshot, const ExploreService::Names& selfNames, Date now,
                 const ZonedCalendar& calendar) {
    const ExploreCorpus& corpus = snapshot.corpus;
    const auto apart = [](auto work) { return std::async(std::launch::async, std::move(work)); };
    std::vector<std::future<void>> boards;
    boards.push_back(apart([&snapshot, &corpus] { snapshot.decisions = DecisionLedger::build(corpus); }));
    boards.push_back(apart([&snapshot, &corpus] { snapshot.quotes = QuoteBoard::build(corpus, 4, 2, 150); }));
    boards.push_back(apart([&snapshot, &corpus, now, calendar] {
        snapshot.topics = TopicTrends::build(corpus, now, calendar, 12, 2, 80);
    }));
    boards.push_back(apart([&snapshot, &corpus, now, calendar] {
        snapshot.questions = QuestionLedger::build(corpus);
        std::future<void> recurring = std::async(std::launch::async, [&snapshot] {
            snapshot.recurringQuestions = QuestionLedger::recurringPositions(snapshot.questions, 2, 0.6);
        });
        snapshot.series = MeetingSeriesBuilder::build(corpus, snapshot.questions, now, calendar, 2);
        recurring.get();
    }));
    snapshot.entities = ExploreEntityIndex(corpus);
    boards.push_back(apart([&snapshot, &corpus, &selfNames] {
        snapshot.people = PeopleDirectory::build(corpus, &snapshot.entities, selfNames, 8);
    }));
    snapshot.glossary = GlossaryBuilder::build(corpus, snapshot.entities, 300);
    for (std::future<void>& board : boards) {
        board.get();
    }
}

const SystemLog& cacheLog() {
    static const SystemLog* const log = new SystemLog("ExploreCache");
    return *log;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The library's folder as one text, whichever way its path was spelt.
std::string libraryName(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(root, error);
    if (error) {
        resolved = std::filesystem::absolute(root, error).lexically_normal();
    }
    return (error ? root : resolved).string();
}

} // namespace

ExploreService::ExploreService(unsigned readThreads, std::filesystem::path libraryRoot,
                               std::filesystem::path cacheFile)
    : readThreads_(readThreads), cacheFile_(std::move(cacheFile)) {
    if (!cacheFile_.empty()) {
        cacheKey_.library = libraryName(libraryRoot);
        // The service's builds always analyse language.
        cacheKey_.analyzesLanguage = true;
    }
}

std::filesystem::path ExploreService::defaultCacheFile(const std::filesystem::path& libraryRoot) {
    return xdg::cacheHome() / "Mirvak" / "Explore" / (sha256Hex(libraryName(libraryRoot)).substr(0, 24) + ".corpus");
}

void ExploreService::readCacheFile(const std::stop_token& stop) {
    const auto start = std::chrono::steady_clock::now();
    // Worked out here, off the thread that made the service: it reads the
    // attributes of some two hundred files once.
    cacheKey_.analysis = ExploreAnalysis::identity();
    ExploreCorpusCacheFile::Reading reading = ExploreCorpusCacheFile::read(cacheFile_, cacheKey_, stop, readThreads_);
    cacheFileRead_ = true;
    using Outcome = ExploreCorpusCacheFile::Outcome;
    switch (reading.outcome) {
    case Outcome::loaded:
        cacheLog().info(fmt::format("Read {} meetings from the Explore cache in {:.0f} ms.", reading.cache.size(),
                                    millisecondsSince(start)));
        for (auto& [id, entry] : reading.cache) {
            written_.emplace(id, std::pair(entry.fingerprint, static_cast<const void*>(entry.meeting.get())));
            cache_.emplace(id, std::move(entry));
        }
        return;
    case Outcome::missing:
        return;
    case Outcome::foreign:
        // As after an update that changes the analysis: expected, not a fault.
        cacheLog().info(fmt::format("The Explore cache is not of this analysis ({}); its meetings are read again.",
                                    reading.detail));
        return;
    case Outcome::damaged:
    case Outcome::unreadable:
        cacheLog().error(fmt::format("The Explore cache was not used ({}: {}); its meetings are read again.",
                                     toString(reading.outcome), reading.detail));
        return;
    }
}

void ExploreService::writeCacheFile() {
    const bool unchanged =
        written_.size() == cache_.size() && std::equal(cache_.begin(), cache_.end(), written_.begin(), [](const auto& a, const auto& b) {
            return a.first == b.first && a.second.fingerprint == b.second.first &&
                   static_cast<const void*>(a.second.meeting.get()) == b.second.second;
        });
    if (unchanged) {
        return;
    }
    written_.clear();
    for (const auto& [id, entry] : cache_) {
        written_.emplace(id, std::pair(entry.fingerprint, static_cast<const void*>(entry.meeting.get())));
    }
    // A copy of the map only: the meetings are shared, never changed.
    const std::uint64_t number = ++*newestWrite_;
    (void)writer_.submit([cache = cache_, file = cacheFile_, key = cacheKey_, newest = newestWrite_,
                          number](std::stop_token stop) {
        if (newest->load() != number) {
            return; // a newer write follows
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            ExploreCorpusCacheFile::write(file, key, cache, stop);
            cacheLog().info(
                fmt::format("Wrote {} meetings to the Explore cache in {:.0f} ms.", cache.size(), millisecondsSince(start)));
        } catch (const CancellationError&) {
        } catch (const std::exception& error) {
            cacheLog().error("The Explore cache could not be written: " + describe(error));
        }
    });
}

void ExploreService::waitForCacheFile() {
    writer_.submit([] {}).get();
}

ExploreService::~ExploreService() = default;

std::future<std::shared_ptr<const ExploreSnapshot>> ExploreService::build(Sessions sessions, Names selfNames, Date now,
                                                                          ZonedCalendar calendar,
                                                                          std::stop_token stop) {
    return executor_.submit([this, sessions = std::move(sessions), selfNames = std::move(selfNames), now,
                             calendar = std::move(calendar), stop = std::move(stop)] {
        return make(sessions, selfNames, now, calendar, stop);
    });
}

std::future<std::shared_ptr<const ExploreSnapshot>> ExploreService::build(Listing entries, Names selfNames, Date now,
                                                                          ZonedCalendar calendar,
                                                                          std::stop_token stop) {
    return executor_.submit([this, entries = std::move(entries), selfNames = std::move(selfNames), now,
                             calendar = std::move(calendar), stop = std::move(stop)] {
        Sessions sessions;
        if (entries) {
            sessions.reserve(entries->size());
            for (const ArchiveEntry& entry : *entries) {
                sessions.push_back({entry.directory, entry.meeting});
            }
        }
        return make(sessions, selfNames, now, calendar, stop);
    });
}

std::shared_ptr<const ExploreSnapshot> ExploreService::make(const Sessions& sessions, const Names& selfNames, Date now,
                                                            const ZonedCalendar& calendar,
                                                            const std::stop_token& stop) {
    auto snapshot = makeSnapshot();
    if (!cacheFile_.empty() && !cacheFileRead_) {
        readCacheFile(stop);
    }
    snapshot->corpus = ExploreCorpusLoader::corpus(sessions, cache_, cacheKey_.analyzesLanguage, stop, readThreads_);
    throwIfStopped(stop);
    if (!cacheFile_.empty()) {
        writeCacheFile();
    }
    buildBoards(*snapshot, selfNames, now, calendar);
    // What the readers' threads and the boards' builders worked with
    // (parsed transcripts, each thread's analysers, partial boards) has
    // been let go; the allocator would keep its pages.
    releaseFreedMemory();
    throwIfStopped(stop);
    snapshot->builtAt = now;
    return snapshot;
}

std::future<std::vector<ExploreTrackerReport>>
ExploreService::reports(std::vector<ExploreTracker> trackers, std::shared_ptr<const ExploreSnapshot> snapshot, Date now,
                        ZonedCalendar calendar, std::stop_token stop) {
    return executor_.submit([trackers = std::move(trackers), snapshot = std::move(snapshot), now,
                             calendar = std::move(calendar), stop = std::move(stop)] {
        if (stop.stop_requested()) {
            return std::vector<ExploreTrackerReport>();
        }
        // One walk over the corpus serves every tracker.
        std::vector<ExploreTrackerReport> result = KeywordTrackers::reports(trackers, snapshot->corpus, now, calendar, 12);
        // A request given up meanwhile gives no list.
        if (stop.stop_requested()) {
            return std::vector<ExploreTrackerReport>();
        }
        return result;
    });
}

std::future<ExploreRhythm> ExploreService::rhythm(std::shared_ptr<const ExploreSnapshot> snapshot,
                                                  ExploreRhythm::Scope scope, Date now, ZonedCalendar calendar,
                                                  MeetingRhythm::WorkingHours workingHours) {
    return executor_.submit([snapshot = std::move(snapshot), scope, now, calendar = std::move(calendar), workingHours] {
        return MeetingRhythm::build(snapshot->corpus, scope, now, calendar, workingHours);
    });
}

std::future<std::shared_ptr<const Rediscover::Prepared>>
ExploreService::rediscoverInputs(std::shared_ptr<const ExploreSnapshot> snapshot) {
    return executor_.submit([snapshot = std::move(snapshot)] {
        return std::make_shared<const Rediscover::Prepared>(
            Rediscover::prepare(snapshot->corpus, snapshot->questions, snapshot->decisions));
    });
}

std::future<std::vector<ExploreTrackerReport::TermCount>>
ExploreService::suggestions(std::string name, std::shared_ptr<const ExploreSnapshot> snapshot,
                            std::vector<std::string> excluding) {
    return executor_.submit(
        [this, name = std::move(name), snapshot = std::move(snapshot), excluding = std::move(excluding)] {
            if (vocabularyOf_.lock() != snapshot) {
                vocabulary_ = KeywordVocabulary(snapshot->corpus);
                vocabularyOf_ = snapshot;
            }
            return KeywordTrackers::suggestions(name, vocabulary_, excluding, 6);
        });
}

std::map<std::string, std::string> ExploreService::cachedFingerprints() {
    return executor_
        .submit([this] {
            std::map<std::string, std::string> result;
            for (const auto& [id, entry] : cache_) {
                result.emplace(id, entry.fingerprint);
            }
            return result;
        })
        .get();
}

} // namespace mirvak
