#pragma once

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/surfaces/DesktopSearchIndexCache.h"
#include "MirvakCore/surfaces/DesktopSearchIndexer.h"
#include "MirvakCore/surfaces/DesktopSearchIndexing.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class UserDefaults;

// The trailing wait before a refresh: `start` (re)arms it, `cancel` disarms
// it. The application's runs on a single-shot timer; tests drive their own
// clock.
class DesktopSearchDebounce {
public:
    virtual ~DesktopSearchDebounce() = default;
    // Calls `fire` once after `delay`, unless started again or cancelled
    // before; each start replaces the earlier one.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// The application's control of the meetings' entries in the desktop's
// search: the two settings ("spotlight.enabled", off unless stored as true;
// "spotlight.includeTranscript", on unless stored as false), when the index
// is brought in step with the library, and the status and problem the
// settings show.
//
// Operations (a refresh, removing everything, a rebuild's clear, removing
// one meeting, or only reloading the status) run strictly one after another,
// in the order they were asked for: a queue on the GUI thread hands each in
// turn to the indexer's thread and takes the next once the previous has
// come back. After every operation, whatever its outcome, the status is
// read from the indexer's cache. Cancelling stops the latest operation only
// (at its next check); an earlier one still running finishes first.
//
// Archive changes arrive through `scheduleRefresh`: with indexing on, a
// refresh is queued two seconds (the debounce) after the last of them.
// Failures never raise an alert: they become the one-line `problem`:
// "Desktop search indexing failed: <reason>. Your recordings are
// unaffected.", "Mirvak’s desktop search items could not be removed:
// <reason>", "The desktop search index could not be cleared: <reason>", or
// a run's read problems summarised; a cancelled run leaves it as it was.
//
// Without an indexer (no index on this machine, or the test run mode)
// nothing is ever indexed or read and the status stays empty; the settings
// still change and are stored.
//
// Threading: GUI thread only. `changed()` is emitted whenever one of the
// observed values actually changes.
class DesktopSearchCoordinator : public QObject {
    Q_OBJECT

public:
    // Stored under "spotlight." as in the first libraries; the settings are
    // desktop search's.
    static constexpr const char* enabledKey = "spotlight.enabled";
    static constexpr const char* includeTranscriptKey = "spotlight.includeTranscript";
    static constexpr std::chrono::milliseconds standardDebounce{2000};

    // The user's index (the desktop search database of the
    // application-support folder), or none when MIRVAK_RUNNING_TESTS is "1"
    // or the database can be neither opened nor created.
    static std::shared_ptr<DesktopSearchIndexing> makeIndex();
    static std::shared_ptr<DesktopSearchIndexing> makeIndex(const std::filesystem::path& supportRoot);

    // The application's: an indexer over `index` (when given) caching in the
    // library's support folder, in the user's locale and zone.
    DesktopSearchCoordinator(const std::filesystem::path& archiveRoot, std::shared_ptr<DesktopSearchIndexing> index,
                         std::shared_ptr<UserDefaults> defaults,
                         std::chrono::milliseconds debounce = standardDebounce, QObject* parent = nullptr);
    // With the indexer (may be null) and the debounce timer chosen by the
    // caller (null: the standard single-shot timer).
    DesktopSearchCoordinator(std::shared_ptr<DesktopSearchIndexer> indexer, std::shared_ptr<UserDefaults> defaults,
                         std::chrono::milliseconds debounce, std::unique_ptr<DesktopSearchDebounce> timer,
                         QObject* parent = nullptr);
    ~DesktopSearchCoordinator() override;

    bool isEnabled() const { return isEnabled_; }
    bool includesTranscript() const { return includesTranscript_; }
    bool isIndexing() const { return isIndexing_; }
    const DesktopSearchIndexStatus& status() const { return status_; }
    const std::optional<std::string>& problem() const { return problem_; }
    bool hasIndexer() const { return indexer_ != nullptr; }
    bool isConnected() const { return connected_; }
    // An operation is running or waiting for its turn.
    bool hasPendingWork() const { return running_ || !queue_.empty(); }

    // Follows the library from now on: `entries` lists it at each refresh.
    // With indexing on, queues a refresh; otherwise only reloads the status.
    // Only the first call counts.
    void connect(std::function<std::vector<ArchiveEntry>()> entries);

    void setEnabled(bool enabled);
    void setIncludesTranscript(bool include);
    // With indexing on: stops what is pending, clears the index and its
    // cache, then indexes every meeting again.
    void rebuild();
    // An archive change: with indexing on and an indexer, (re)starts the
    // debounce that queues a refresh.
    void scheduleRefresh();
    // Reloads the status once the queued operations have run.
    void refreshStatus();
    // Queues the removal of one meeting's entry (its failure is ignored).
    void removeMeeting(const std::string& meetingID);

    // "…; (n − 1) more meetings were indexed without some text.)" after the
    // first problem when there are several; the problem itself when one.
    static std::string problemSummary(const std::vector<std::string>& problems);

signals:
    void changed();

private:
    // What runs on the indexer's thread; what it returns runs back on the
    // GUI thread.
    using Finish = std::function<void(DesktopSearchCoordinator&)>;
    using Work = std::function<Finish(DesktopSearchIndexer&, std::stop_token)>;
    struct Operation {
        // Called on the GUI thread when the operation's turn comes: the
        // work to run then (empty: nothing but the status).
        std::function<Work()> begin;
        std::shared_ptr<std::stop_source> stop;
    };

    void enqueue(std::function<Work()> begin);
    void runNext();
    void cancelLatest();
    std::function<Work()> refreshOperation();
    std::function<Work()> removeAllOperation(std::string failurePrefix);

    void setIndexing(bool indexing);
    void setStatus(DesktopSearchIndexStatus status);
    void setProblem(std::optional<std::string> problem);

    std::shared_ptr<DesktopSearchIndexer> indexer_;
    std::shared_ptr<UserDefaults> defaults_;
    std::chrono::milliseconds debounce_;
    std::unique_ptr<DesktopSearchDebounce> timer_;
    bool isEnabled_ = false;
    bool includesTranscript_ = true;
    bool isIndexing_ = false;
    DesktopSearchIndexStatus status_;
    std::optional<std::string> problem_;
    bool connected_ = false;
    std::function<std::vector<ArchiveEntry>()> entriesProvider_;
    std::deque<Operation> queue_;
    bool running_ = false;
    // The stop source of the latest queued operation.
    std::shared_ptr<std::stop_source> latest_;
};

} // namespace mirvak
