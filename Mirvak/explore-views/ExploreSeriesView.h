#pragma once

#include "Mirvak/ui/Theme.h"
#include "MirvakCore/explore/ExploreSeries.h"
#include "MirvakCore/platform/Date.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QUndoStack;

namespace mirvak {

class ArchiveEmptyStateView;
class ExploreDetail;
class ExploreEmptyState;
class ExploreListColumn;
class ExploreMeetingLink;
class ExploreSeriesChart;
class ExploreSeriesMeetings;
class ExploreSeriesRenameDialog;
class ExploreSplit;
class RecorderStore;
struct ExploreSnapshot;
struct ExploreUserState;

// The Series page of Explore: the recurring meetings of the library in a
// list (filtered by the search over their shown names, hidden ones left
// out) beside the selected series in detail: status and cadence, four
// figures, what to bring to the next meeting, what was decided last time,
// the length of each meeting with a date to pick, the words that keep
// coming up, who speaks and every meeting. The user gives a series a name
// of its own in Explore, hides series and brings them back, each an
// undoable step of the window's undo stack (a QUndoStack that is a direct
// child of the page's window), and copies the carry-over as a checklist.
//
// The search, the selection, the rename and the picked date live as long
// as the page, also across `setSnapshot`. On the GUI thread.
class ExploreSeriesView : public QWidget {
    Q_OBJECT

public:
    ExploreSeriesView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                      QWidget* parent = nullptr);
    ~ExploreSeriesView() override;

    // A newer snapshot: the search and the selection stay.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Reads the names and hidden series again (after an undo or another
    // writer).
    void refresh();
    // Draws the list and the detail in `theme`; the search and the
    // selection stay.
    void setTheme(const Theme& theme);

    const std::vector<const ExploreSeries*>& visibleSeries() const { return visible_; }
    const std::optional<std::string>& selection() const { return selection_; }
    const std::string& search() const { return search_; }
    const std::optional<ExploreSeries>& renaming() const { return renaming_; }
    const std::string& newName() const { return newName_; }
    const std::optional<Date>& selectedDate() const { return selectedDate_; }
    const std::string& displayName(const ExploreSeries& series) const;

    void setSearch(const std::string& text);
    // Another series clears the picked date.
    void select(const std::optional<std::string>& key);
    void setSelectedDate(std::optional<Date> date);
    // Opens the rename dialog at the series' shown name.
    void startRename(const ExploreSeries& series);
    void setNewName(const std::string& text);
    // Stores the trimmed new name (a blank one removes the Explore name) and
    // ends the rename; does nothing while no rename is open.
    void commitRename();
    void hideSeries(const ExploreSeries& series);
    void showHiddenSeries();
    void copyChecklist(const ExploreSeries& series);
    void open(const ExploreSeries::Occurrence& occurrence, const ExploreSeries& series);
    // The series menu of `key`: empty when the snapshot has no such series.
    std::unique_ptr<QMenu> menuFor(const std::string& key);

    // The parts, for tests and the host; the split's parts are null while
    // the whole page is the empty state, and the empty state while not.
    ExploreEmptyState* emptyState() const { return empty_; }
    ExploreSplit* split() const { return split_; }
    ExploreListColumn* column() const { return column_; }
    QListView* list() const { return list_; }
    ArchiveEmptyStateView* noResults() const { return noResults_; }
    ExploreDetail* detail() const { return detail_; }
    QToolButton* actionsButton() const { return actions_; }
    QPushButton* checklistButton() const { return checklist_; }
    ExploreSeriesChart* chart() const { return chart_; }
    // The link under the chart to the meeting nearest the picked date.
    ExploreMeetingLink* chartLink() const { return chartLink_; }
    ExploreSeriesRenameDialog* renameDialog() const { return dialog_; }
    // The "Meetings" card's rows.
    ExploreSeriesMeetings* meetings() const { return meetings_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Model;
    class Delegate;

    void build();
    void recompute();
    void rebuildDetail();
    void rebuildChartLink();
    void showSelectionInList();
    void fillMenu(QMenu& menu, const std::string& key);
    void watchUndoStack();
    QUndoStack* undoStack() const;
    const ExploreUserState& userState() const;
    const ExploreSeries* selectedSeries() const;

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    std::string search_;
    std::optional<std::string> selection_;
    std::optional<ExploreSeries> renaming_;
    std::string newName_;
    std::optional<Date> selectedDate_;
    std::vector<const ExploreSeries*> visible_;
    bool selecting_ = false;

    ExploreEmptyState* empty_ = nullptr;
    ExploreSplit* split_ = nullptr;
    ExploreListColumn* column_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    Model* model_ = nullptr;
    ArchiveEmptyStateView* noResults_ = nullptr;
    QWidget* detailHolder_ = nullptr;
    ExploreDetail* detail_ = nullptr;
    QToolButton* actions_ = nullptr;
    QPushButton* checklist_ = nullptr;
    ExploreSeriesChart* chart_ = nullptr;
    QWidget* chartLinkHolder_ = nullptr;
    ExploreMeetingLink* chartLink_ = nullptr;
    ExploreSeriesRenameDialog* dialog_ = nullptr;
    ExploreSeriesMeetings* meetings_ = nullptr;
};

} // namespace mirvak
