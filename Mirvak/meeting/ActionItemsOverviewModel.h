#pragma once

#include <QObject>

#include "Mirvak/catalog/ArchiveEntry.h"
#include "MirvakCore/artifacts/ActionItemChange.h"
#include "MirvakCore/artifacts/ActionItemFilter.h"
#include "MirvakCore/artifacts/ActionItemFocus.h"
#include "MirvakCore/artifacts/ActionItemOverview.h"
#include "MirvakCore/artifacts/ActionItemSort.h"
#include "MirvakCore/artifacts/ActionItemsDocument.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mirvak {

class CatalogService;

// The state of the archive-wide action-items checklist: every finished
// meeting's items grouped by meeting, narrowed by filter, focus, search and
// sort; a scan of meetings never scanned; single changes; and the shown
// checklist copied to the clipboard or saved as Markdown.
//
// Loads overlap freely and carry a generation: only the newest load's
// result, failure or end of `isLoading` counts. Scanning, changing and
// exporting each admit one operation at a time and refuse further calls
// while set. A meeting whose file cannot be read keeps its last known
// group while the archive still lists it.
//
// After a saved change the document the service returns replaces that
// meeting's group at once (it is what the reload will read for it), so a
// ticked box does not wait for the whole archive to be read again; the
// reload still follows and its result replaces everything.
//
// The model keeps neither the service nor the entries: each operation is
// handed the current ones. Threading: GUI thread only; the service's calls
// run on its executor and come back through `continueOnGuiThread`.
class ActionItemsOverviewModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* exportFilename = "Mirvak action items.md";
    static constexpr const char* exportTitle = "Export action items";
    static constexpr const char* exportMessage =
        "Save the current filtered checklist, including owners, deadlines, priorities, and notes.";

    // The catalog service's calls the model makes; tests script them.
    struct Service {
        std::function<std::future<ActionItemOverview>(std::vector<ArchiveEntry>, std::stop_token)> overview;
        std::function<std::future<std::vector<std::string>>(std::vector<ArchiveEntry>)> scan;
        std::function<std::future<ActionItemsDocument>(ActionItemChange, ArchiveEntry)> apply;
        std::function<std::future<std::string>(std::vector<ActionItemMeetingGroup>)> checklist;
        std::function<std::future<void>(std::vector<ActionItemMeetingGroup>, std::filesystem::path)> exportChecklist;

        static Service of(CatalogService& service);
    };

    // What the model asks of the desktop: the clock and calendar "today" is
    // taken from, the clipboard (true when reading it back gives the text)
    // and the save dialog (none when the user cancels).
    struct Desktop {
        std::function<Date()> now;
        std::function<ZonedCalendar()> calendar;
        std::function<bool(const std::string&)> copy;
        std::function<void(std::function<void(std::optional<std::filesystem::path>)>)> chooseDestination;

        // The system clock, the user's calendar and the clipboard; no save
        // dialog (the view gives its own).
        static Desktop standard();
        // Puts the text on the clipboard selection and reads it back.
        static bool copyToClipboard(const std::string& text);
    };

    explicit ActionItemsOverviewModel(Desktop desktop = Desktop::standard(), QObject* parent = nullptr);

    const ActionItemOverview& overview() const { return overview_; }
    const std::vector<ActionItemMeetingGroup>& groups() const { return groups_; }
    bool isLoading() const { return isLoading_; }
    bool isScanning() const { return isScanning_; }
    bool isChanging() const { return isChanging_; }
    bool hasLoaded() const { return hasLoaded_; }
    const std::vector<std::string>& problems() const { return problems_; }
    const std::map<std::string, ArchiveEntry>& entriesByID() const { return entriesByID_; }
    ActionItemFilter filter() const { return filter_; }
    ActionItemFocus focus() const { return focus_; }
    const std::string& search() const { return search_; }
    ActionItemSort sort() const { return sort_; }
    bool isExporting() const { return isExporting_; }
    const std::optional<std::string>& exportStatus() const { return exportStatus_; }
    std::int64_t generation() const { return generation_; }
    std::int64_t itemCount() const { return itemCount_; }
    // How many times the groups were worked out; tests see that an equal
    // value does not regroup.
    std::int64_t regroupCount() const { return regroupCount_; }

    // Each regroups at once when the value changes.
    void setFilter(ActionItemFilter filter);
    void setFocus(ActionItemFocus focus);
    void setSearch(const std::string& search);
    void setSort(ActionItemSort sort);

    // `finished` runs when this load ended, applied or not.
    void load(const std::vector<ArchiveEntry>& entries, const Service& service, std::stop_token stop = {},
              std::function<void()> finished = {});
    void scanUnscannedMeetings(const std::vector<ArchiveEntry>& entries, const Service& service);
    // `done` gets true once the change is saved (and reloaded).
    void apply(const ActionItemChange& change, const ArchiveEntry& entry, const std::vector<ArchiveEntry>& entries,
               const Service& service, std::function<void(bool)> done);
    void copyChecklist(const Service& service);
    void exportChecklist(const Service& service);
    void regroup();

signals:
    void changed();

private:
    void show(ActionItemOverview overview);
    void finishLoading(std::int64_t generation);
    void applySavedDocument(const std::string& meetingID, const ActionItemsDocument& document);
    void addProblem(const std::string& line);
    template <class T>
    void assign(T& field, T value);

    Desktop desktop_;
    ActionItemOverview overview_;
    // The folded search text of `overview_`'s items, made once per change
    // of the overview so that a keystroke only scans them.
    ActionItemOverview::SearchKeys searchKeys_;
    std::vector<ActionItemMeetingGroup> groups_;
    bool isLoading_ = false;
    bool isScanning_ = false;
    bool isChanging_ = false;
    bool hasLoaded_ = false;
    std::vector<std::string> problems_;
    std::map<std::string, ArchiveEntry> entriesByID_;
    ActionItemFilter filter_ = ActionItemFilter::open;
    ActionItemFocus focus_ = ActionItemFocus::everything;
    std::string search_;
    ActionItemSort sort_ = ActionItemSort::timeline;
    bool isExporting_ = false;
    std::optional<std::string> exportStatus_;
    std::int64_t generation_ = 0;
    std::int64_t itemCount_ = 0;
    std::int64_t regroupCount_ = 0;
};

} // namespace mirvak
