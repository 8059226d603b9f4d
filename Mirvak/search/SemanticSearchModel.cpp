/*
 * Runs index updates and meaning searches on the engine and turns its futures back into observable
 * fields on the GUI thread. prepare starts an update whose reports go through applyProgress and
 * whose end goes through finishPreparation. search creates a SearchRun that waits on a timer and
 * then passes through runSearch to finishSearch, or leaves early through endCancelled; both close
 * it with SearchRun::end. assign tells whether a field moved, which lets one changed signal cover
 * a whole step. searchGeneration_ decides whether a run may still touch the fields.
 */
#include "Mirvak/search/SemanticSearchModel.h"

#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/Text.h"
#include "MirvakCore/platform/UserDefaults.h"
#include "MirvakCore/search/HashedSentenceEmbedder.h"
#include "MirvakCore/search/SemanticIndexStore.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mirvak {

// setMode stores this spelling and initialMode compares the stored text with "meaning", so the two
// must stay in step.
std::string_view toString(ArchiveSearchMode mode) {
    switch (mode) {
    case ArchiveSearchMode::exact:
        return "exact";
    case ArchiveSearchMode::meaning:
        return "meaning";
    }
    return "exact";
}

// Starting from a default state leaves the fields of the other cases at zero. Two reports of 3 out
// of 10 therefore compare equal, and assign sees no change.
SemanticIndexState SemanticIndexState::preparing(std::int64_t completed, std::int64_t total) {
    SemanticIndexState state;
    state.kind = Kind::preparing;
    state.completed = completed;
    state.total = total;
    return state;
}

SemanticIndexState SemanticIndexState::ready(std::int64_t indexedMeetings, std::int64_t passages) {
    SemanticIndexState state;
    state.kind = Kind::ready;
    state.indexedMeetings = indexedMeetings;
    state.passages = passages;
    return state;
}

SemanticIndexState SemanticIndexState::failed(std::string message) {
    SemanticIndexState state;
    state.kind = Kind::failed;
    state.message = std::move(message);
    return state;
}

SemanticIndexState SemanticIndexState::unavailable() {
    SemanticIndexState state;
    state.kind = Kind::unavailable;
    return state;
}

const SemanticSearchOptions SemanticSearchModel::searchOptions(30, 0.12f, 3, 5.0);

// One search from its start to its end: what it searches, the token that
// stops it, the debounce timer while it waits, and whether it has ended
// (so that a stop arriving late does nothing).
struct SemanticSearchModel::SearchRun {
    std::int64_t generation = 0;
    std::string query;
    std::vector<ArchiveEntry> scope;
    std::stop_token stop;
    Done done;
    QPointer<QTimer> timer;
    // Lives inside the run, so its callback may hold the run only weakly; a strong hold would keep
    // the run alive through itself.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    bool ended = false;

    // Sets the flag before calling done, so a callback that leads back here finds the run ended
    // and done is called at most once.
    void end() {
        if (ended) {
            return;
        }
        ended = true;
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
        if (done) {
            done();
        }
    }
};

SemanticSearchModel::SemanticSearchModel(const std::filesystem::path& archiveRoot,
                                         std::shared_ptr<SemanticSearchEngine> engine,
                                         std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), engine_(engine ? std::move(engine) : makeEngine(archiveRoot)), defaults_(std::move(defaults)) {
    const bool standard = defaults_->file() == UserDefaults::standardLocation();
    // A test that brings its own settings file has standard false and still gets the mode stored
    // there.
    mode_ = initialMode(*defaults_, standard, std::getenv("MIRVAK_RUNNING_TESTS"));
}

SemanticSearchModel::~SemanticSearchModel() = default;

std::shared_ptr<SemanticSearchEngine> SemanticSearchModel::makeEngine(const std::filesystem::path& archiveRoot) {
    return std::make_shared<SemanticSearchEngine>(
        SemanticIndexStore(SemanticIndexStore::defaultDirectory(archiveRoot)), SemanticPassageChunker(25, 60, 20.0),
        false, [] {
            return std::make_shared<const HashedSentenceEmbedder>(
                std::vector<SemanticLanguage>(allSemanticLanguages.begin(), allSemanticLanguages.end()));
        });
}

ArchiveSearchMode SemanticSearchModel::initialMode(const UserDefaults& defaults, bool standardStore,
                                                   const char* runningTests) {
    if (standardStore && runningTests != nullptr && std::strcmp(runningTests, "1") == 0) {
        return ArchiveSearchMode::exact;
    }
    return defaults.string(modeKey) == std::optional<std::string>("meaning") ? ArchiveSearchMode::meaning
                                                                             : ArchiveSearchMode::exact;
}

// Returns true only when the value differed. T is deduced from both arguments, which is why
// callers write std::int64_t{0} where a plain 0 would not compile; a braced {} takes its type from
// the field.
template <class T>
bool SemanticSearchModel::assign(T& field, T value) {
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

// Touches neither the groups nor a search under way. Results on show stay until the next search
// call, which clears them in exact mode.
void SemanticSearchModel::setMode(ArchiveSearchMode mode) {
    if (!assign(mode_, mode)) {
        return;
    }
    try {
        defaults_->setString(modeKey, toString(mode));
    } catch (const std::exception& error) {
        // The choice still holds for this session; only remembering it
        // across launches failed.
        qWarning("Could not store the search mode: %s", error.what());
    }
    emit modeChanged();
    emit changed();
}

// search tests the same two conditions in reverse before it clears the results, so a change to one
// belongs in both.
bool SemanticSearchModel::usesMeaningSearch(std::string_view query) const {
    return mode_ == ArchiveSearchMode::meaning && !text::trimmed(query).empty();
}

// --- Preparation ---------------------------------------------------------------

void SemanticSearchModel::prepare(const std::vector<ArchiveEntry>& entries, std::stop_token stop, Done done) {
    // Sorted by reference: a library's entries are not copied on the GUI
    // thread.
    std::vector<const ArchiveEntry*> finished;
    finished.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        if (entry.meeting.state == SessionState::finalized || entry.meeting.state == SessionState::incomplete) {
            finished.push_back(&entry);
        }
    }
    // Stable, so meetings with the same start keep their given order: starts 100, 200, 100 become
    // 200, then the first 100, then the second.
    std::stable_sort(finished.begin(), finished.end(), [](const ArchiveEntry* a, const ArchiveEntry* b) {
        return a->meeting.startedAt.secondsSince1970 > b->meeting.startedAt.secondsSince1970;
    });
    std::vector<SemanticIndexCandidate> candidates;
    candidates.reserve(finished.size());
    for (const ArchiveEntry* entry : finished) {
        // Copies the id and the directory, so the caller's entries need not outlive this call
        // although the update goes on after it.
        candidates.push_back({entry->id(), entry->directory});
    }

    // The marks belong to one update. Left at 40 from an earlier one, they would make a new report
    // of 1 completed meeting look old, and indexGeneration_ would not rise.
    lastEmbedded_ = 0;
    lastCompleted_ = 0;
    if (indexState_.kind != IndexState::Kind::ready &&
        assign(indexState_, IndexState::preparing(0, static_cast<std::int64_t>(candidates.size())))) {
        emit changed();
    }

    QPointer<SemanticSearchModel> self(this);
    QObject* relay = detail::guiThreadRelay();
    // The engine may call this off the GUI thread, so it only queues the report. The relay is the
    // receiver instead of the model, and self is tested inside the queued call, on the thread the
    // model belongs to.
    auto handler = [self, relay, stop](const SemanticIndexProgress& progress) {
        auto applied = std::make_shared<std::promise<void>>();
        std::future<void> future = applied->get_future();
        // Should the event loop end before this runs, the promise goes
        // unfulfilled and the engine ends the update.
        QMetaObject::invokeMethod(
            relay,
            [self, stop, progress, applied] {
                if (self && !stop.stop_requested()) {
                    self->applyProgress(progress);
                }
                // Set even when the report was dropped, so that whoever waits on the future is
                // released after a stop as well.
                applied->set_value();
            },
            Qt::QueuedConnection);
        return future;
    };
    continueOnGuiThread(this, engine_->update(std::move(candidates), std::move(handler), stop),
                        [this, stop, done = std::move(done)](std::future<SemanticIndexReport> future) {
                            finishPreparation(std::move(future), stop);
                            if (done) {
                                done();
                            }
                        });
}

void SemanticSearchModel::applyProgress(const SemanticIndexProgress& progress) {
    // On a refresh that finds nothing new to embed, each report ends here and the state stays
    // ready throughout.
    if (indexState_.kind == IndexState::Kind::ready && progress.embedded == 0) {
        return;
    }
    bool moved = false;
    // Both counts are running totals. After (completed 2, embedded 0), a report of (3, 1) raises
    // indexGeneration_; a following (4, 1) only moves the marks, since no further meeting was
    // embedded.
    if (progress.completed > lastCompleted_) {
        if (progress.embedded > lastEmbedded_) {
            ++indexGeneration_;
            moved = true;
        }
        lastEmbedded_ = progress.embedded;
        lastCompleted_ = progress.completed;
    }
    // Also takes a ready index back to preparing once something was embedded; finishPreparation
    // makes it ready again.
    moved = assign(indexState_, IndexState::preparing(progress.completed, progress.total)) || moved;
    if (moved) {
        emit changed();
    }
}

void SemanticSearchModel::finishPreparation(std::future<SemanticIndexReport> future, const std::stop_token& stop) {
    SemanticIndexReport report;
    try {
        report = future.get();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A stopped run is left out even when it ended with another error, so it cannot put a
        // failure over the state of its successor.
        if (isCancellation(error) || stop.stop_requested()) {
            return;
        }
        if (assign(indexState_, IndexState::failed(describe(error)))) {
            emit changed();
        }
        return;
    }
    if (stop.stop_requested()) {
        // Replaced meanwhile: the run replacing it reports the index.
        return;
    }
    // Read before the next line moves the list out of the report.
    const bool languages = !report.availableLanguages.empty();
    bool moved = assign(availableLanguages_, std::move(report.availableLanguages));
    // assign stands to the left of || so that it always runs; with moved first, an earlier change
    // would skip the assignment.
    moved = assign(problems_, std::move(report.problems)) || moved;
    moved = assign(indexState_, languages ? IndexState::ready(report.indexedMeetingCount, report.passageCount)
                                          : IndexState::unavailable()) ||
            moved;
    // Raised after every completed update, even one that found nothing new, so there is always a
    // change to announce.
    ++indexGeneration_;
    (void)moved;
    emit changed();
}

// --- Search --------------------------------------------------------------------

void SemanticSearchModel::search(std::string query, std::vector<ArchiveEntry> scope,
                                 std::chrono::milliseconds debounce, std::stop_token stop, Done done) {
    auto run = std::make_shared<SearchRun>();
    // Taken before the blank and exact cases, so that clearing the results also outdates a search
    // still in the engine, which would otherwise fill them again.
    run->generation = ++searchGeneration_;
    run->query = text::trimmed(query);
    run->scope = std::move(scope);
    run->stop = stop;
    run->done = std::move(done);

    if (mode_ == ArchiveSearchMode::exact || run->query.empty()) {
        bool moved = assign(groups_, {});
        moved = assign(resultCount_, std::int64_t{0}) || moved;
        moved = assign(isSearching_, false) || moved;
        moved = assign(searchedQuery_, std::optional<std::string>()) || moved;
        if (moved) {
            emit changed();
        }
        run->end();
        return;
    }
    // The earlier groups stay in place while the new search waits and runs; they are replaced only
    // when it finishes or fails.
    if (assign(isSearching_, true)) {
        emit changed();
    }

    // The debounce: a single-shot timer on the monotonic clock; a stop ends
    // the wait at once (from whichever thread asks, handled here).
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    run->timer = timer;
    // The timer's connection holds the run while it waits; ending the run
    // deletes the timer and with it that hold.
    connect(timer, &QTimer::timeout, this, [this, run] { runSearch(run); });
    std::weak_ptr<SearchRun> weakRun = run;
    QPointer<SemanticSearchModel> self(this);
    run->onStop.emplace(stop, std::function<void()>([self, weakRun] {
                            QMetaObject::invokeMethod(
                                detail::guiThreadRelay(),
                                [self, weakRun] {
                                    const auto live = weakRun.lock();
                                    // An inactive timer means the search has already gone to the
                                    // engine, which holds the same token, or the run has ended.
                                    // Only the wait is cut short here.
                                    if (self && live && live->timer && live->timer->isActive()) {
                                        self->endCancelled(live);
                                    }
                                },
                                Qt::QueuedConnection);
                        }));
    // With a stop already requested, emplace has run the callback at once, but its effect is only
    // queued. Ending the run here keeps the timer from starting; the queued call then finds
    // nothing active.
    if (stop.stop_requested()) {
        endCancelled(run);
        return;
    }
    timer->start(std::max(debounce, std::chrono::milliseconds(0)));
}

void SemanticSearchModel::runSearch(const std::shared_ptr<SearchRun>& run) {
    if (run->ended) {
        return;
    }
    // Covers a stop requested just as the timer fired, when the queued cancellation no longer
    // finds the timer active.
    if (run->stop.stop_requested()) {
        endCancelled(run);
        return;
    }
    // Entries that share an id collapse into one, and the engine gets ids only. The run keeps the
    // scope itself, so finishSearch can look up titles and starts later.
    const auto byID = entriesByID(run->scope);
    std::set<std::string> ids;
    for (const auto& [id, entry] : byID) {
        ids.insert(id);
    }
    continueOnGuiThread(this, engine_->search(run->query, std::move(ids), searchOptions, run->stop),
                        [this, run](std::future<std::vector<SemanticSearchResult>> future) {
                            finishSearch(run, std::move(future));
                        });
}

void SemanticSearchModel::endCancelled(const std::shared_ptr<SearchRun>& run) {
    if (run->ended) {
        return;
    }
    // Only the newest run may clear the flag. If run 4 is stopped while searchGeneration_ is 5,
    // search 5 is still going and isSearching_ must stay true.
    if (run->generation == searchGeneration_ && assign(isSearching_, false)) {
        emit changed();
    }
    run->end();
}

void SemanticSearchModel::finishSearch(const std::shared_ptr<SearchRun>& run,
                                       std::future<std::vector<SemanticSearchResult>> future) {
    std::vector<SemanticSearchResult> results;
    try {
        results = future.get();
        // The engine may have finished before it noticed the stop; throwing sends such results
        // down the same path as a cancelled search.
        if (run->stop.stop_requested()) {
            throw CancellationError();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (isCancellation(error)) {
            endCancelled(run);
            return;
        }
        if (run->generation != searchGeneration_) {
            run->end();
            return;
        }
        // Unlike a cancellation, which leaves the earlier results alone, a failure empties them
        // and records the query, so the empty list belongs to the text just searched.
        bool moved = assign(groups_, {});
        moved = assign(resultCount_, std::int64_t{0}) || moved;
        moved = assign(searchedQuery_, std::optional<std::string>(run->query)) || moved;
        bool unavailable = false;
        try {
            // Rethrown only to read its type; any other exception leaves unavailable false and is
            // reported as a problem.
            std::rethrow_exception(error);
        } catch (const SemanticSearchError& failure) {
            unavailable = failure.kind() == SemanticSearchError::Kind::unavailable;
        } catch (...) {
        }
        if (unavailable) {
            moved = assign(indexState_, IndexState::unavailable()) || moved;
        } else {
            // Replaces the whole list, including problems left by the last preparation, and leaves
            // the index state as it was.
            moved = assign(problems_, {std::string(searchFailedPrefix) + describe(error)}) ||
                    moved;
        }
        moved = assign(isSearching_, false) || moved;
        if (moved) {
            emit changed();
        }
        run->end();
        return;
    }
    // A newer search has begun, so these results are dropped, but done must still be called for
    // the older run.
    if (run->generation != searchGeneration_) {
        run->end();
        return;
    }
    std::vector<SemanticResultGroup> grouped = groupResults(results, entriesByID(run->scope));
    // Counts passages after grouping, so results from outside the scope are not included: groups
    // of 2 and 1 give 3.
    std::int64_t count = 0;
    for (const SemanticResultGroup& group : grouped) {
        count += static_cast<std::int64_t>(group.results.size());
    }
    bool moved = assign(groups_, std::move(grouped));
    moved = assign(resultCount_, count) || moved;
    moved = assign(searchedQuery_, std::optional<std::string>(run->query)) || moved;
    moved = assign(isSearching_, false) || moved;
    if (moved) {
        emit changed();
    }
    run->end();
}

// The pointers lead into scope, so the map must not outlive that vector or be used after it
// changes.
std::unordered_map<std::string, const ArchiveEntry*>
SemanticSearchModel::entriesByID(const std::vector<ArchiveEntry>& scope) {
    std::unordered_map<std::string, const ArchiveEntry*> byID;
    byID.reserve(scope.size());
    for (const ArchiveEntry& entry : scope) {
        byID.try_emplace(entry.id(), &entry);
    }
    return byID;
}

std::vector<SemanticResultGroup>
SemanticSearchModel::groupResults(const std::vector<SemanticSearchResult>& results,
                                  const std::unordered_map<std::string, const ArchiveEntry*>& entriesByID) {
    std::vector<SemanticResultGroup> groups;
    std::unordered_map<std::string, std::size_t> place;
    for (const SemanticSearchResult& result : results) {
        const auto entry = entriesByID.find(result.meetingID);
        if (entry == entriesByID.end()) {
            continue;
        }
        // Stores an index, because push_back may move the groups in memory. Results from A, B, A
        // put A at 0 and B at 1; the third finds slot 0, giving A two passages and B one.
        auto [slot, inserted] = place.try_emplace(result.meetingID, groups.size());
        if (inserted) {
            const Meeting& meeting = entry->second->meeting;
            std::string title = text::trimmed(meeting.title());
            if (title.empty()) {
                title = untitledMeeting;
            }
            groups.push_back({result.meetingID, std::move(title), meeting.startedAt, {}});
        }
        groups[slot->second].results.push_back(result);
    }
    return groups;
}

} // namespace mirvak
