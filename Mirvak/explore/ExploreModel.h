#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/explore/ExploreClipPlayer.h"
#include "Mirvak/explore/ExploreService.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mirvak {

class ExploreUserStore;
class UserDefaults;

// The Explore workspace on the GUI thread: asks the build service for
// snapshots and keeps the last good one, and holds the user's Explore state
// and the one clip player of every Explore page.
//
// At most one build is in flight: a `load` with the key in flight joins it,
// one with another key cancels it (its late result is dropped) and starts
// a new one. Results come back through a waiting thread of the model's own
// and are applied on the GUI thread, once. `changed()` is emitted on every
// assignment of the snapshot and when `isLoading` or `problem` change.
class ExploreModel : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    // The user state is read from and saved to `defaults` (the standard
    // settings file when none is given), on first use. The clip player is
    // made here, empty, with `playerServices`, and kept for the model's
    // life; so is `service` (a new one when none is given).
    explicit ExploreModel(std::shared_ptr<UserDefaults> defaults = {},
                          ExploreClipPlayer::Services playerServices = ExploreClipPlayer::Services::standard(),
                          std::shared_ptr<ExploreService> service = {}, Clock now = Date::now,
                          std::optional<ExploreService::Names> selfNames = std::nullopt);
    ~ExploreModel() override;

    ExploreUserStore& user();
    ExploreClipPlayer& player() { return *player_; }
    ExploreService& service() { return *service_; }

    const std::shared_ptr<const ExploreSnapshot>& snapshot() const { return snapshot_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& problem() const { return problem_; }
    Date now() const { return now_(); }
    // The current calendar and zone, taken afresh on each call.
    ZonedCalendar calendar() const;
    const ExploreService::Names& selfNames() const { return selfNames_; }

    // Builds the snapshot for `key` from the finished meetings among
    // `entries` (the recorder's shared listing; null for none), unless it
    // is on show already or building. Returns at once, without reading the
    // entries; the result lands in `snapshot`, `isLoading` and `problem`.
    void load(ExploreService::Listing entries, const std::string& key);
    // One report per tracker over the snapshot's corpus, delivered on the
    // GUI thread; an empty list without a snapshot or when cancelled.
    void reports(const std::vector<ExploreTracker>& trackers,
                 std::function<void(std::vector<ExploreTrackerReport>)> done);
    // The rhythm of `scope` over the snapshot's corpus within the user's
    // working hours, delivered on the GUI thread; none without a snapshot.
    void rhythm(ExploreRhythm::Scope scope, std::function<void(std::optional<ExploreRhythm>)> done);

    // The Rediscover board's inputs prepared from `snapshot` (none when it
    // is null or the preparation fails), delivered on the GUI thread:
    // prepared on the build service the first time, then kept for that
    // snapshot and handed out at once.
    void rediscoverInputs(const std::shared_ptr<const ExploreSnapshot>& snapshot,
                          std::function<void(std::shared_ptr<const Rediscover::Prepared>)> done);

    // The load key: archive revision, moments revision, number of entries
    // and the start of the day of `now` (seconds since 2001-01-01), joined
    // with ":".
    static std::string loadKey(std::int64_t archiveRevision, std::int64_t momentsRevision, std::size_t entryCount,
                               Date now, const ZonedCalendar& calendar);

signals:
    void changed();
    // After every change of the user's Explore state (an edit, an undo or
    // a redo, from any page).
    void userStateChanged();

private:
    struct Inflight;

    void finish(const std::shared_ptr<Inflight>& build, std::shared_ptr<const ExploreSnapshot> snapshot,
                std::exception_ptr failure);
    void setLoading(bool loading);
    void setProblem(std::optional<std::string> problem);
    // Waits on the model's waiting thread, then runs `apply` on the GUI
    // thread unless the model is gone.
    template <class T>
    void whenReady(std::future<T> future, std::function<void(T&&, std::exception_ptr)> apply);

    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<ExploreUserStore> user_;
    std::unique_ptr<ExploreClipPlayer> player_;
    std::shared_ptr<ExploreService> service_;
    Clock now_;
    ExploreService::Names selfNames_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    bool isLoading_ = false;
    std::optional<std::string> problem_;
    std::optional<std::string> loadedKey_;
    // The last Rediscover inputs and the snapshot they were prepared from.
    std::weak_ptr<const ExploreSnapshot> rediscoverSnapshot_;
    std::shared_ptr<const Rediscover::Prepared> rediscoverInputs_;
    std::shared_ptr<Inflight> inflight_;
    // Last: joined first on destruction.
    SerialExecutor waiter_;
};

} // namespace mirvak
