/*
 * Turns settings changes and archive changes into queued operations on the desktop search index
 * and runs them one at a time. An operation has three steps: `begin` gathers what the run needs on
 * the GUI thread, the work it returns runs on the indexer's executor, and the finish that comes
 * back is applied on the GUI thread before the next operation starts. The coordinator's own fields
 * are used only in the first and last steps, so they need no lock; the work in between sees just
 * the indexer and the values captured for it.
 */
#include "Mirvak/search/DesktopSearchCoordinator.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/archive/library/store/Archive.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/SystemLog.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/platform/ZonedCalendar.h"
#include "MirvakCore/surfaces/DesktopSearchIndex.h"

#include <QMetaObject>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <utility>

#include <unicode/locid.h>

namespace mirvak {

namespace {

// The standard wait: one single-shot timer, restarted by each change.
class TimerDebounce final : public DesktopSearchDebounce {
public:
    TimerDebounce() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (fire_) {
                // Calls a copy, because the callback may call `start` or `cancel`, and those
                // replace or clear `fire_` while it would still be running.
                auto fire = fire_;
                fire();
            }
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        fire_ = std::move(fire);
        // Starting a running timer begins the full delay again: with 2000 ms, changes at 0 ms and
        // 1500 ms fire once, at 3500 ms.
        timer_.start(delay);
    }
    void cancel() override {
        timer_.stop();
        fire_ = nullptr;
    }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// Reduces the catalog's entries to the directory, meeting and duration that the indexer is given,
// in the same order.
std::vector<DesktopSearchIndexEntry> indexEntries(const std::vector<ArchiveEntry>& entries) {
    std::vector<DesktopSearchIndexEntry> result;
    result.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        result.push_back({entry.directory, entry.meeting, entry.durationSeconds});
    }
    return result;
}

} // namespace

std::shared_ptr<DesktopSearchIndexing> DesktopSearchCoordinator::makeIndex() {
    return makeIndex(Archive::applicationSupportRoot());
}

std::shared_ptr<DesktopSearchIndexing> DesktopSearchCoordinator::makeIndex(const std::filesystem::path& supportRoot) {
    const char* runningTests = std::getenv("MIRVAK_RUNNING_TESTS");
    // Only the exact value "1" turns the index off; a variable that is unset, empty or "true" goes
    // on to the open below.
    if (runningTests != nullptr && std::string_view(runningTests) == "1") {
        return nullptr;
    }
    try {
        return DesktopSearchIndex::openForWriting(DesktopSearchIndex::location(supportRoot));
    } catch (const std::exception& error) {
        SystemLog("DesktopSearch").error(std::string("The desktop search index is not available: ") + error.what());
        // Null makes the constructor build no indexer, and `enqueue` then drops each operation, so
        // a missing index needs no handling elsewhere.
        return nullptr;
    }
}

// The cache file belongs to the support folder of this archive root, not to the index's location.
// Locale and time zone are read once, here, and handed to the indexer.
DesktopSearchCoordinator::DesktopSearchCoordinator(const std::filesystem::path& archiveRoot,
                                           std::shared_ptr<DesktopSearchIndexing> index,
                                           std::shared_ptr<UserDefaults> defaults, std::chrono::milliseconds debounce,
                                           QObject* parent)
    : DesktopSearchCoordinator(index ? std::make_shared<DesktopSearchIndexer>(
                                       index, Archive::supportRoot(archiveRoot) / DesktopSearchIndexer::cacheFileName,
                                       icu::Locale::getDefault().getName(), ZonedCalendar::currentZoneID())
                                 : nullptr,
                           std::move(defaults), debounce, nullptr, parent) {}

DesktopSearchCoordinator::DesktopSearchCoordinator(std::shared_ptr<DesktopSearchIndexer> indexer,
                                           std::shared_ptr<UserDefaults> defaults, std::chrono::milliseconds debounce,
                                           std::unique_ptr<DesktopSearchDebounce> timer, QObject* parent)
    : QObject(parent), indexer_(std::move(indexer)), defaults_(std::move(defaults)), debounce_(debounce),
      timer_(timer ? std::move(timer) : std::make_unique<TimerDebounce>()) {
    isEnabled_ = defaults_->boolean(enabledKey).value_or(false);
    includesTranscript_ = defaults_->boolean(includeTranscriptKey).value_or(true);
    // Calling an empty std::function throws, so a provider that lists nothing stands in until
    // `connect` replaces it.
    entriesProvider_ = [] { return std::vector<ArchiveEntry>(); };
}

DesktopSearchCoordinator::~DesktopSearchCoordinator() {
    // Queued work ends at its next check, so that the indexer's thread is
    // joined quickly; its results reach no one.
    timer_->cancel();
    for (const Operation& operation : queue_) {
        operation.stop->request_stop();
    }
    // With an empty queue the latest operation may be the one now running; `runNext` has already
    // popped it, so the loop above does not reach it.
    if (latest_) {
        latest_->request_stop();
    }
}

std::string DesktopSearchCoordinator::problemSummary(const std::vector<std::string>& problems) {
    if (problems.empty()) {
        return {};
    }
    if (problems.size() == 1) {
        return problems.front();
    }
    // Three problems starting with "A" give "A (2 more meetings were indexed without some text.)".
    return problems.front() + " (" + std::to_string(problems.size() - 1)
           + " more meetings were indexed without some text.)";
}

void DesktopSearchCoordinator::connect(std::function<std::vector<ArchiveEntry>()> entries) {
    if (connected_) {
        return;
    }
    connected_ = true;
    entriesProvider_ = std::move(entries);
    // A refresh ends by loading the status as well, so the status alone is asked for only when
    // indexing is off.
    if (isEnabled_) {
        enqueue(refreshOperation());
    } else {
        refreshStatus();
    }
}

void DesktopSearchCoordinator::setEnabled(bool enabled) {
    if (enabled == isEnabled_) {
        return;
    }
    isEnabled_ = enabled;
    defaults_->setBoolean(enabledKey, enabled);
    // Clears the problem directly instead of through `setProblem`, so that one `changed()` covers
    // both the setting and the problem.
    problem_.reset();
    emit changed();
    if (enabled) {
        enqueue(refreshOperation());
        return;
    }
    // The order matters: the timer is stopped so that no waiting refresh fires, and the latest
    // operation is cancelled before the removal is queued. Afterwards the removal itself would be
    // the latest and would get the stop request. A refresh still waiting in the queue finds
    // `isEnabled_` false at its turn and does no work.
    timer_->cancel();
    cancelLatest();
    enqueue(removeAllOperation("Mirvak\u2019s desktop search items could not be removed: "));
}

void DesktopSearchCoordinator::setIncludesTranscript(bool include) {
    if (include == includesTranscript_) {
        return;
    }
    includesTranscript_ = include;
    defaults_->setBoolean(includeTranscriptKey, include);
    emit changed();
    if (isEnabled_) {
        // Queued at once, without the debounce; the run reads the setting when its turn comes.
        enqueue(refreshOperation());
    }
}

void DesktopSearchCoordinator::rebuild() {
    if (!isEnabled_) {
        return;
    }
    timer_->cancel();
    cancelLatest();
    setProblem(std::nullopt);
    // The queue keeps its order, so the clear is finished before the refresh below starts to fill
    // the index again.
    enqueue(removeAllOperation("The desktop search index could not be cleared: "));
    // Checked again because `setProblem` can emit `changed()`, and a directly connected slot may
    // have switched indexing off in the meantime.
    if (isEnabled_) {
        enqueue(refreshOperation());
    }
}

void DesktopSearchCoordinator::scheduleRefresh() {
    if (!isEnabled_ || !indexer_) {
        return;
    }
    QPointer<DesktopSearchCoordinator> self(this);
    timer_->start(debounce_, [self] {
        // Both can change during the wait: the coordinator may be gone, or indexing may have been
        // switched off.
        if (self && self->isEnabled_) {
            self->enqueue(self->refreshOperation());
        }
    });
}

// A null `begin` means no work; `runNext` still goes through the executor and reads the status
// there.
void DesktopSearchCoordinator::refreshStatus() { enqueue(nullptr); }

// Does not depend on `isEnabled_`. The null finish leaves `problem_` untouched, so a failure shows
// only in the log.
void DesktopSearchCoordinator::removeMeeting(const std::string& meetingID) {
    enqueue([meetingID]() -> Work {
        return [meetingID](DesktopSearchIndexer& indexer, std::stop_token) -> Finish {
            try {
                indexer.remove({meetingID});
            } catch (const std::exception& error) {
                SystemLog("DesktopSearch").error("Removing a desktop search item failed: " + describe(error));
            }
            return nullptr;
        };
    });
}

std::function<DesktopSearchCoordinator::Work()> DesktopSearchCoordinator::refreshOperation() {
    QPointer<DesktopSearchCoordinator> self(this);
    return [self]() -> Work {
        // The library and the setting as they are when the run starts, not
        // when it was asked for.
        if (!self || !self->isEnabled_) {
            return nullptr;
        }
        // The provider is called here, on the GUI thread. The list is shared because the work is a
        // std::function that gets copied on its way to the executor, and a copy then costs a
        // pointer, not the whole library.
        auto entries = std::make_shared<std::vector<DesktopSearchIndexEntry>>(indexEntries(self->entriesProvider_()));
        const bool includeTranscript = self->includesTranscript_;
        const Date now = Date::now();
        // Raised when the run begins, not when it is queued; each of the three outcomes below
        // lowers it again.
        self->setIndexing(true);
        return [entries, includeTranscript, now](DesktopSearchIndexer& indexer, std::stop_token stop) -> Finish {
            try {
                const DesktopSearchIndexRun run = indexer.synchronize(*entries, includeTranscript, now, stop);
                return [problems = run.problems](DesktopSearchCoordinator& coordinator) {
                    // A run without problems also clears what an earlier run reported.
                    coordinator.setProblem(problems.empty() ? std::nullopt
                                                            : std::optional<std::string>(problemSummary(problems)));
                    coordinator.setIndexing(false);
                };
            } catch (const CancellationError&) {
                return [](DesktopSearchCoordinator& coordinator) { coordinator.setIndexing(false); };
            } catch (const std::exception& error) {
                return [text = describe(error)](DesktopSearchCoordinator& coordinator) {
                    coordinator.setProblem("Desktop search indexing failed: " + text
                                           + ". Your recordings are unaffected.");
                    coordinator.setIndexing(false);
                };
            }
        };
    };
}

// The stop token is ignored, so a clear that has begun runs to its end. Success returns no finish
// and leaves `problem_` as it is.
std::function<DesktopSearchCoordinator::Work()> DesktopSearchCoordinator::removeAllOperation(std::string failurePrefix) {
    return [failurePrefix]() -> Work {
        return [failurePrefix](DesktopSearchIndexer& indexer, std::stop_token) -> Finish {
            try {
                indexer.removeAll();
                return nullptr;
            } catch (const std::exception& error) {
                return [text = failurePrefix + describe(error)](DesktopSearchCoordinator& coordinator) {
                    coordinator.setProblem(text);
                };
            }
        };
    };
}

// Only requests a stop: nothing leaves the queue, and an operation still waiting keeps its turn
// and hands its work a token that is already stopped.
void DesktopSearchCoordinator::cancelLatest() {
    if (latest_) {
        latest_->request_stop();
    }
}

void DesktopSearchCoordinator::enqueue(std::function<Work()> begin) {
    if (!indexer_) {
        return;
    }
    Operation operation{std::move(begin), std::make_shared<std::stop_source>()};
    // Each operation has its own stop source, so stopping one does not touch the others.
    latest_ = operation.stop;
    queue_.push_back(std::move(operation));
    // While an operation is out, its continuation calls `runNext`; starting another here would put
    // two in flight at once.
    if (!running_) {
        runNext();
    }
}

void DesktopSearchCoordinator::runNext() {
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    // Set before `begin` is called, since `begin` can emit `changed()` through `setIndexing`. A
    // slot that queues something then only appends to the queue and does not start a second run.
    running_ = true;
    Operation operation = std::move(queue_.front());
    queue_.pop_front();
    Work work = operation.begin ? operation.begin() : Work();
    QPointer<DesktopSearchCoordinator> self(this);
    // The indexer lives as long as its executor runs tasks; the
    // continuation goes to an object that outlives every coordinator.
    DesktopSearchIndexer* indexer = indexer_.get();
    QObject* relay = detail::guiThreadRelay();
    indexer->executor().submit([indexer, work, stop = operation.stop->get_token(), self, relay] {
        Finish finish;
        if (work) {
            finish = work(*indexer, stop);
        }
        // Read on the indexer's thread right after the work, so the status shows what this
        // operation left in the cache, even when it failed.
        const DesktopSearchIndexStatus status = DesktopSearchIndexStatus::of(indexer->loadCache());
        QMetaObject::invokeMethod(
            relay,
            [self, finish, status] {
                // Tested on the GUI thread, where the coordinator lives, and not on the executor,
                // where it could be destroyed between the test and the use.
                if (!self) {
                    return;
                }
                if (finish) {
                    finish(*self);
                }
                self->setStatus(status);
                // Keeps the queue moving: without this call `running_` would stay true and later
                // operations would wait forever.
                self->runNext();
            },
            Qt::QueuedConnection);
    });
}

void DesktopSearchCoordinator::setIndexing(bool indexing) {
    if (indexing != isIndexing_) {
        isIndexing_ = indexing;
        emit changed();
    }
}

void DesktopSearchCoordinator::setStatus(DesktopSearchIndexStatus status) {
    if (!(status == status_)) {
        status_ = std::move(status);
        emit changed();
    }
}

void DesktopSearchCoordinator::setProblem(std::optional<std::string> problem) {
    if (problem != problem_) {
        problem_ = std::move(problem);
        emit changed();
    }
}

} // namespace mirvak
