/*
 * Gets snapshots and figures derived from them without blocking the GUI thread: the service hands
 * back a future, the waiting thread blocks on it, and the result is queued to the GUI thread,
 * where the model's state is changed. `load()` starts a build and `finish()` settles it.
 * `reports()` and `rhythm()` work on the snapshot that left behind, so they have nothing to give
 * before the first build succeeds, while `rediscoverInputs()` takes its snapshot from the caller.
 */
#include "Mirvak/explore/ExploreModel.h"

#include "MirvakCore/explore/ExploreCorpusLoader.h"
#include "MirvakCore/explore/ExploreUserStore.h"
#include "MirvakCore/explore/LocalUserNames.h"
#include "MirvakCore/platform/Error.h"
#include "MirvakCore/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>

#include <fmt/format.h>

namespace mirvak {

// One requested build. `finish()` compares the object's address, not its key: when key A is
// replaced by B and then asked for again, the first A's late result still counts as outdated.
struct ExploreModel::Inflight {
    std::string key;
    std::stop_source stop;
};

namespace {

ExploreService::Names namesOf(const std::set<std::string>& names) {
    return ExploreService::Names(names.begin(), names.end());
}

} // namespace

// Only an absent `selfNames` falls back to the local user's names; an empty set that was passed in
// is kept as it is.
ExploreModel::ExploreModel(std::shared_ptr<UserDefaults> defaults, ExploreClipPlayer::Services playerServices,
                           std::shared_ptr<ExploreService> service, Clock now,
                           std::optional<ExploreService::Names> selfNames)
    : defaults_(std::move(defaults)), player_(std::make_unique<ExploreClipPlayer>(std::move(playerServices))),
      service_(service ? std::move(service) : std::make_shared<ExploreService>()), now_(std::move(now)),
      selfNames_(selfNames ? std::move(*selfNames) : namesOf(localUserNames())) {}

// The waiting thread is joined after this body and may be blocked on the build's future, so the
// build is asked to stop first to shorten that wait.
ExploreModel::~ExploreModel() {
    if (inflight_) {
        inflight_->stop.request_stop();
    }
}

ExploreUserStore& ExploreModel::user() {
    if (!user_) {
        if (!defaults_) {
            defaults_ = std::make_shared<UserDefaults>();
        }
        user_ = std::make_unique<ExploreUserStore>(defaults_);
        // The callback may hold a bare `this` because the model owns the store.
        user_->changed = [this] { emit userStateChanged(); };
    }
    return *user_;
}

ZonedCalendar ExploreModel::calendar() const {
    return ZonedCalendar::current();
}

template <class T>
void ExploreModel::whenReady(std::future<T> future, std::function<void(T&&, std::exception_ptr)> apply) {
    QPointer<ExploreModel> self(this);
    // A future can only be moved; the shared holder lets the task that captures it be copied.
    auto shared = std::make_shared<std::future<T>>(std::move(future));
    waiter_.submit([self, shared, apply = std::move(apply)] {
        auto result = std::make_shared<std::optional<T>>();
        std::exception_ptr failure;
        try {
            *result = shared->get();
        } catch (...) {
            failure = std::current_exception();
        }
        // The model may be going away on the GUI thread meanwhile, so this
        // thread never reads it: the GUI thread checks it there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, failure, apply] {
                if (self) {
                    // On failure `apply` gets a default-made T beside the exception, so T needs a
                    // default constructor and each `apply` must look at the failure before it uses
                    // the value.
                    apply(result->has_value() ? std::move(**result) : T{}, failure);
                }
            },
            Qt::QueuedConnection);
    });
}

void ExploreModel::load(ExploreService::Listing entries, const std::string& key) {
    // The loaded key changes only on success, so a key whose build failed is not caught here and
    // can be tried again.
    if (loadedKey_ == key) {
        return;
    }
    if (inflight_ && inflight_->key == key) {
        setLoading(true);
        return;
    }
    if (inflight_) {
        inflight_->stop.request_stop();
    }
    auto build = std::make_shared<Inflight>();
    build->key = key;
    // Set before the old build can report back: from here on `finish()` no longer recognises the
    // replaced build and drops its result.
    inflight_ = build;
    auto future = service_->build(std::move(entries), selfNames_, now(), calendar(), build->stop.get_token());
    setLoading(true);
    whenReady<std::shared_ptr<const ExploreSnapshot>>(
        std::move(future), [this, build](std::shared_ptr<const ExploreSnapshot>&& snapshot, std::exception_ptr failure) {
            finish(build, std::move(snapshot), failure);
        });
}

void ExploreModel::finish(const std::shared_ptr<Inflight>& build, std::shared_ptr<const ExploreSnapshot> snapshot,
                          std::exception_ptr failure) {
    if (inflight_ != build) {
        // Replaced by a newer request: its successor settles the state.
        return;
    }
    inflight_.reset();
    if (!failure) {
        snapshot_ = std::move(snapshot);
        if (rediscoverInputs_) {
            // They share the replaced corpus's meetings: let them go off
            // the GUI thread.
            (void)waiter_.submit([inputs = std::move(rediscoverInputs_)]() mutable { inputs.reset(); });
            rediscoverInputs_.reset();
            rediscoverSnapshot_.reset();
        }
        loadedKey_ = build->key;
        problem_.reset();
        // Observers hear this while `isLoading` is still true; `setLoading(false)` below then
        // tells them a second time.
        emit changed();
    } else if (!isCancellation(failure)) {
        // The last good snapshot and its key stay in place, so a failed refresh takes nothing off
        // the pages. A cancelled build is not reported as a problem.
        setProblem("Explore could not read the archive: " + describe(failure));
    }
    setLoading(false);
}

void ExploreModel::reports(const std::vector<ExploreTracker>& trackers,
                           std::function<void(std::vector<ExploreTrackerReport>)> done) {
    // Without a snapshot `done` runs before this call returns; otherwise it runs later from the
    // event loop. Callers must cope with both.
    if (!snapshot_) {
        done({});
        return;
    }
    whenReady<std::vector<ExploreTrackerReport>>(
        service_->reports(trackers, snapshot_, now(), calendar(), {}),
        [done = std::move(done)](std::vector<ExploreTrackerReport>&& result, std::exception_ptr failure) {
            // A failure becomes an empty list and leaves `problem` alone, which speaks only of
            // builds.
            done(failure ? std::vector<ExploreTrackerReport>() : std::move(result));
        });
}

void ExploreModel::rhythm(ExploreRhythm::Scope scope, std::function<void(std::optional<ExploreRhythm>)> done) {
    if (!snapshot_) {
        done(std::nullopt);
        return;
    }
    // The working hours are read when the request is made; asking for them creates the user store
    // if nothing has yet.
    const ExploreUserState& state = user().state();
    whenReady<ExploreRhythm>(
        service_->rhythm(snapshot_, scope, now(), calendar(),
                         MeetingRhythm::WorkingHours::of(state.workStart, state.workEnd)),
        [done = std::move(done)](ExploreRhythm&& result, std::exception_ptr failure) {
            // The default-made rhythm that comes with a failure must not pass for a real one, so
            // it is turned into none.
            done(failure ? std::nullopt : std::optional<ExploreRhythm>(std::move(result)));
        });
}

void ExploreModel::rediscoverInputs(const std::shared_ptr<const ExploreSnapshot>& snapshot,
                                    std::function<void(std::shared_ptr<const Rediscover::Prepared>)> done) {
    if (!snapshot) {
        done(nullptr);
        return;
    }
    // Matches by identity, not content. The weak pointer doesn't keep a replaced snapshot alive,
    // and once that is gone `lock()` gives null, which can't equal the non-null argument.
    if (rediscoverInputs_ && rediscoverSnapshot_.lock() == snapshot) {
        done(rediscoverInputs_);
        return;
    }
    // Held weakly so that the pending callback does not prolong the snapshot's life.
    std::weak_ptr<const ExploreSnapshot> made = snapshot;
    whenReady<std::shared_ptr<const Rediscover::Prepared>>(
        service_->rediscoverInputs(snapshot),
        [this, made, done = std::move(done)](std::shared_ptr<const Rediscover::Prepared>&& inputs,
                                             std::exception_ptr failure) {
            if (failure) {
                done(nullptr);
                return;
            }
            rediscoverSnapshot_ = made;
            rediscoverInputs_ = inputs;
            done(std::move(inputs));
        });
}

// Signals only a real change, so joining a build already in flight tells observers nothing new.
void ExploreModel::setLoading(bool loading) {
    if (isLoading_ != loading) {
        isLoading_ = loading;
        emit changed();
    }
}

void ExploreModel::setProblem(std::optional<std::string> problem) {
    if (problem_ != problem) {
        problem_ = std::move(problem);
        emit changed();
    }
}

// Revisions 12 and 5 with 40 entries give "12:5:40:" and then the day's start. The key stays equal
// within a day and differs on the next, so the same archive is built again then. If the calendar
// finds no start of day, `now` itself is used.
std::string ExploreModel::loadKey(std::int64_t archiveRevision, std::int64_t momentsRevision, std::size_t entryCount,
                                  Date now, const ZonedCalendar& calendar) {
    return fmt::format("{}:{}:{}:{}", archiveRevision, momentsRevision, entryCount,
                       ExploreCorpusLoader::stampNumber(calendar.startOfDay(now).value_or(now).referenceSeconds()));
}

} // namespace mirvak
