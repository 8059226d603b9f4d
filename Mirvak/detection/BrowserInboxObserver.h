#pragma once

#include "Mirvak/detection/BrowserEvidenceObserver.h"
#include "MirvakCore/detection/DetectionInbox.h"
#include "MirvakCore/detection/StoredDetection.h"
#include "MirvakCore/platform/Date.h"
#include "MirvakCore/platform/SerialExecutor.h"

#include <QDBusConnection>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace mirvak {

// The browser evidence observer of the running application: it notices
// new records of the detection inbox by two independent means, an inotify
// watch on the inbox's events folder and the session-bus signal the
// native-messaging host sends after each stored record, and hands each
// record to `Callbacks::record` once, deleting its file afterwards.
//
// Start (on its executor): prepares the inbox (a failure is reported and
// the observer stays stopped), opens the watch ("Cannot watch the browser
// evidence inbox" when inotify refuses, stopped as well), subscribes to the
// signal (without a session bus the watch alone triggers passes), then runs
// one pass that includes the per-channel snapshots. A second start while
// started does nothing.
//
// A pass lists the pending records in id order; each id not yet seen since
// the last start is delivered, every listed record is acknowledged, and a
// failed acknowledgement is reported and ends the pass (later records wait
// for the next trigger; the failed one is never delivered again while the
// observer runs). At most `memoryLimit` ids are remembered, oldest dropped
// first. Stop ends the watch and the subscription and forgets the ids, so
// the next start delivers the snapshots again. No timer polls: a failed
// pass waits for the next trigger.
//
// A watch whose folder is deleted or moved away is not renewed; the signal
// then triggers the passes alone and the inbox recreates the folder when
// it lists it.
//
// Threads. All state lives on the executor; `start` and `stop` only submit
// to it and may be called from any thread. The inotify descriptor is read
// by a small reader thread that asks the executor for one pass per batch
// of events and ends on a write to its eventfd. The signal arrives on the
// GUI thread, which only submits a pass. The callbacks run on the executor.
// Hold the observer in a `std::shared_ptr` (`make`): the signal's handler
// holds it weakly.
class BrowserInboxObserver : public BrowserEvidenceObserver,
                             public std::enable_shared_from_this<BrowserInboxObserver> {
public:
    static constexpr std::size_t memoryLimit = 1024;

    // What the observer does with the inbox; tests put a failing inbox in
    // its place.
    class Inbox {
    public:
        virtual ~Inbox() = default;
        virtual std::filesystem::path root() const = 0;
        virtual void prepare() const = 0;
        virtual std::vector<StoredDetection> pending(Date now, bool includeSnapshots) const = 0;
        virtual void acknowledge(const StoredDetection& record) const = 0;
    };

    // The inbox folders themselves.
    class FolderInbox : public Inbox {
    public:
        explicit FolderInbox(DetectionInbox inbox) : inbox_(std::move(inbox)) {}
        std::filesystem::path root() const override { return inbox_.root(); }
        void prepare() const override { inbox_.prepare(); }
        std::vector<StoredDetection> pending(Date now, bool includeSnapshots) const override {
            return inbox_.pending(now, includeSnapshots);
        }
        void acknowledge(const StoredDetection& record) const override { inbox_.acknowledge(record); }

    private:
        DetectionInbox inbox_;
    };

    // Over the session bus; `bus` is the connection the signal is awaited
    // on (a disconnected one leaves the watch alone).
    static std::shared_ptr<BrowserInboxObserver> make(std::shared_ptr<const Inbox> inbox, Callbacks callbacks,
                                                      QDBusConnection bus = QDBusConnection::sessionBus());

    ~BrowserInboxObserver() override;

    void start() override;
    void stop() override;

    // Completes once everything submitted so far has run on the executor.
    std::future<void> flush();

private:
    BrowserInboxObserver(std::shared_ptr<const Inbox> inbox, Callbacks callbacks, QDBusConnection bus);

    void startSteps();
    void stopSteps();
    void drain(bool includeSnapshots);
    void requestPass();
    bool openWatch();
    void closeWatch();
    void subscribe();
    void unsubscribe();
    void readEvents();

    std::shared_ptr<const Inbox> inbox_;
    Callbacks callbacks_;
    QDBusConnection bus_;

    // The executor's state.
    bool started_ = false;
    int inotify_ = -1;
    int wake_ = -1;
    std::thread reader_;
    QObject* subscription_ = nullptr;
    std::set<std::string> seen_;
    std::deque<std::string> order_;

    // Declared last: destroyed first, so no task outlives the state above.
    SerialExecutor executor_;
};

} // namespace mirvak
