#pragma once

#include <QObject>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "Mirvak/catalog/MeetingActionItems.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <string>

namespace mirvak {

class CatalogService;

// The action items of the one meeting under review: loads, one change or
// one scan of the transcript at a time, and the one problem text shown.
//
// Loads carry a generation: only the newest load writes `state`, `problem`
// and the end of `isLoading`. A change or a scan ("work") supersedes every
// load in flight; a load asked for meanwhile waits (only the newest request
// is kept) and runs once the work succeeded; after a failed work it is
// dropped, since the next revision change or "Reload Action Items" loads
// again anyway. Cancelled calls say nothing.
//
// Threading: GUI thread only; the service's calls run on its executor and
// come back through `continueOnGuiThread`.
class ActionItemsReviewModel : public QObject {
    Q_OBJECT

public:
    // The catalog service in the role of this review; tests script it.
    struct Service {
        std::function<std::future<MeetingActionItems>(ArchiveEntry, std::stop_token)> actionItems;
        std::function<std::future<ActionItemsDocument>(ActionItemChange, ArchiveEntry)> applyChange;
        std::function<std::future<MeetingActionItems>(ArchiveEntry)> rescan;

        static Service of(CatalogService& service);
    };

    explicit ActionItemsReviewModel(QObject* parent = nullptr);

    const std::optional<MeetingActionItems>& state() const { return state_; }
    bool isLoading() const { return isLoading_; }
    bool isWorking() const { return isWorking_; }
    const std::optional<std::string>& problem() const { return problem_; }
    std::int64_t loadGeneration() const { return loadGeneration_; }
    bool hasDocument() const { return state_ && state_->document.has_value(); }
    bool hasExtraction() const { return hasDocument() && state_->document->extractedAt.has_value(); }

    // `finished` runs when the load ended (applied, dropped or deferred).
    void load(const ArchiveEntry& entry, const Service& service, std::stop_token stop = {},
              std::function<void()> finished = {});
    // `done` gets true when the change was saved; false at once while working.
    void apply(const ActionItemChange& change, const ArchiveEntry& entry, const Service& service,
               std::function<void(bool)> done);
    void scanAgain(const ArchiveEntry& entry, const Service& service, std::function<void()> finished = {});

signals:
    void changed();

private:
    void beginWork();
    void finishWork(bool runPendingLoad);
    void finishLoad(std::int64_t generation);
    template <class T>
    void assign(T& field, T value);

    std::optional<MeetingActionItems> state_;
    bool isLoading_ = false;
    bool isWorking_ = false;
    std::optional<std::string> problem_;
    std::int64_t loadGeneration_ = 0;
    struct PendingLoad {
        ArchiveEntry entry;
        Service service;
    };
    std::optional<PendingLoad> pendingLoad_;
};

} // namespace mirvak
