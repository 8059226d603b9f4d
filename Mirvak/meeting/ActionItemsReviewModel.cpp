/*
 * Runs the loads, saves and scans of one meeting's action items and turns each outcome into shown
 * state or a problem text. An operation starts a service call and ends in a continuation on the
 * GUI thread, where `future.get()` yields the result or rethrows the failure. `apply` and
 * `scanAgain` put their call between `beginWork` and `finishWork`, which also settle what becomes
 * of loads.
 */
#include "Mirvak/meeting/ActionItemsReviewModel.h"

#include "Mirvak/catalog/CatalogService.h"
#include "Mirvak/catalog/ContinueOnGuiThread.h"
#include "MirvakCore/platform/Error.h"

namespace mirvak {

// The calls hold a reference to `service`, so it must outlive every copy of the result, including
// one kept in a pending load.
ActionItemsReviewModel::Service ActionItemsReviewModel::Service::of(CatalogService& service) {
    Service calls;
    calls.actionItems = [&service](ArchiveEntry entry, std::stop_token stop) {
        return service.actionItems(std::move(entry), std::move(stop));
    };
    calls.applyChange = [&service](ActionItemChange change, ArchiveEntry entry) {
        return service.applyActionItemChange(std::move(change), std::move(entry));
    };
    calls.rescan = [&service](ArchiveEntry entry) { return service.rescanActionItems(std::move(entry)); };
    return calls;
}

ActionItemsReviewModel::ActionItemsReviewModel(QObject* parent) : QObject(parent) {}

// Both parameters deduce `T`, so callers pass the field's exact type, hence the explicit
// optionals. `changed` is emitted per differing field, in the middle of an operation: a listener
// can see the new `state_` while `isWorking_` is still true.
template <class T>
void ActionItemsReviewModel::assign(T& field, T value) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit changed();
}

void ActionItemsReviewModel::load(const ArchiveEntry& entry, const Service& service, std::stop_token stop,
                                  std::function<void()> finished) {
    const auto end = [&finished] {
        if (finished) {
            finished();
        }
    };
    if (stop.stop_requested()) {
        end();
        return;
    }
    if (isWorking_) {
        // The stop token is not kept, and `finished` runs now rather than after the deferred load.
        pendingLoad_ = PendingLoad{entry, service};
        end();
        return;
    }
    const std::int64_t generation = ++loadGeneration_;
    assign(isLoading_, true);
    continueOnGuiThread(this, service.actionItems(entry, stop),
                        [this, generation, stop, finished = std::move(finished)](auto future) {
                            // With load 3 in flight, a newer load or a piece of work raises the
                            // counter to 4, so 3 no longer matches and both its result and its
                            // error are dropped.
                            const bool current = generation == loadGeneration_ && !stop.stop_requested();
                            try {
                                MeetingActionItems loaded = future.get();
                                if (current) {
                                    assign(state_, std::optional<MeetingActionItems>(std::move(loaded)));
                                    assign(problem_, std::optional<std::string>());
                                }
                            } catch (...) {
                                const std::exception_ptr error = std::current_exception();
                                if (current && !isCancellation(error)) {
                                    assign(problem_, std::optional<std::string>("Action items could not be read: " +
                                                                                describe(error)));
                                }
                            }
                            // Needed for a stopped load too: while it is the newest, nothing else
                            // would clear `isLoading_`.
                            finishLoad(generation);
                            if (finished) {
                                finished();
                            }
                        });
}

void ActionItemsReviewModel::finishLoad(std::int64_t generation) {
    if (generation == loadGeneration_ && isLoading_) {
        assign(isLoading_, false);
    }
}

// Raising the generation means that loads in flight no longer match in `finishLoad`, so
// `isLoading_` has to be cleared here.
void ActionItemsReviewModel::beginWork() {
    ++loadGeneration_;
    assign(isLoading_, false);
    assign(isWorking_, true);
}

// `isWorking_` must drop first, or `load` would defer the request again. Moving from an optional
// leaves it engaged, so the reset is what empties `pendingLoad_`.
void ActionItemsReviewModel::finishWork(bool runPendingLoad) {
    assign(isWorking_, false);
    std::optional<PendingLoad> pending = std::move(pendingLoad_);
    pendingLoad_.reset();
    if (pending && runPendingLoad) {
        load(pending->entry, pending->service);
    }
}

void ActionItemsReviewModel::apply(const ActionItemChange& change, const ArchiveEntry& entry,
                                   const Service& service, std::function<void(bool)> done) {
    if (isWorking_) {
        done(false);
        return;
    }
    beginWork();
    continueOnGuiThread(this, service.applyChange(change, entry), [this, done = std::move(done)](auto future) {
        try {
            ActionItemsDocument saved = future.get();
            MeetingActionItems next;
            next.document = std::move(saved);
            // The service returns just the document, so these two carry over from the state shown
            // before, or become false and none without one.
            next.hasTranscripts = state_ ? state_->hasTranscripts : false;
            next.refreshProblem = state_ ? state_->refreshProblem : std::nullopt;
            assign(state_, std::optional<MeetingActionItems>(std::move(next)));
            assign(problem_, std::optional<std::string>());
            finishWork(true);
            done(true);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!isCancellation(error)) {
                assign(problem_,
                       std::optional<std::string>("The action item could not be saved: " + describe(error)));
            }
            finishWork(false);
            done(false);
        }
    });
}

// The result replaces the whole state, unlike a saved change. While other work runs, the call is
// ignored and `finished` does not run.
void ActionItemsReviewModel::scanAgain(const ArchiveEntry& entry, const Service& service,
                                       std::function<void()> finished) {
    if (isWorking_) {
        return;
    }
    beginWork();
    continueOnGuiThread(this, service.rescan(entry), [this, finished = std::move(finished)](auto future) {
        try {
            MeetingActionItems scanned = future.get();
            assign(state_, std::optional<MeetingActionItems>(std::move(scanned)));
            assign(problem_, std::optional<std::string>());
            finishWork(true);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!isCancellation(error)) {
                assign(problem_,
                       std::optional<std::string>("Action items could not be found: " + describe(error)));
            }
            finishWork(false);
        }
        if (finished) {
            finished();
        }
    });
}

} // namespace mirvak
