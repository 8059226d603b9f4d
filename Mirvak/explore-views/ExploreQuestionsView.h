#pragma once

#include "Mirvak/explore-views/ExploreQuestionsRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QUndoStack;

namespace mirvak {

class ExploreDetail;
class ExploreEmptyState;
class ExploreListColumn;
class ExploreSplit;
class RecorderStore;
struct ExploreSnapshot;
struct ExploreUserState;

// The Questions page of Explore: the questions of every meeting in a list
// (filtered by the "Show" picker, "Asked by me" and the search) beside the
// selected one in detail, with its answer, its transcript context and the
// similar questions of other meetings. The user resolves and reopens
// questions (Ctrl+R on the detail, or the row's menu), each an undoable
// step of the window's undo stack (a QUndoStack that is a direct child of
// the page's window), and copies the list as a Markdown checklist.
//
// The filter and "Asked by me" are settings; the search and the selection
// live as long as the page, also across `setSnapshot`. On the GUI thread.
class ExploreQuestionsView : public QWidget {
    Q_OBJECT

public:
    using Filter = ExploreQuestionsRules::Filter;

    ExploreQuestionsView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         QWidget* parent = nullptr);
    ~ExploreQuestionsView() override;

    // A newer snapshot: the search, the filter and the selection stay.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Reads the resolved questions again (after an undo or another writer).
    void refresh();
    // Draws the list and the detail in `theme`; the search and the
    // selection stay.
    void setTheme(const Theme& theme);

    const std::vector<const ExploreQuestion*>& visible() const { return visible_; }
    const std::optional<std::string>& selection() const { return selection_; }
    Filter filter() const { return filter_; }
    bool onlyMine() const { return onlyMine_; }
    const std::string& search() const { return search_; }

    void setSearch(const std::string& text);
    void setFilter(Filter filter);
    void setOnlyMine(bool onlyMine);
    void select(const std::optional<std::string>& id);
    // Copy List: the visible questions as a checklist on the clipboard.
    void copyList();
    // Resolve or reopen, as the detail's button and the row's menu do.
    void toggleResolved(const ExploreQuestion& question);
    // The list's primary action on the selected question.
    void openSelected();
    // The row's context menu for the question `id`; none when the snapshot
    // has no such question.
    std::unique_ptr<QMenu> menuFor(const std::string& id);

    // The parts, for tests and the host; the split's parts are null while
    // the whole page is the empty state, and the empty state while not.
    ExploreEmptyState* emptyState() const { return empty_; }
    ExploreSplit* split() const { return split_; }
    ExploreListColumn* column() const { return column_; }
    QListView* list() const { return list_; }
    ExploreEmptyState* listPlaceholder() const { return listPlaceholder_; }
    QButtonGroup* filterButtons() const { return filters_; }
    QCheckBox* mineBox() const { return mine_; }
    QPushButton* copyButton() const { return copy_; }
    QLabel* countsLabel() const { return counts_; }
    ExploreDetail* detail() const { return detail_; }
    QPushButton* resolveButton() const { return resolve_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Model;

    void build();
    // The rows again; with `everything`, also what the user state shows
    // (the detail, the counts), which the search and the filters leave.
    void recompute(bool everything = true);
    void rebuildDetail();
    void showSelectionInList();
    void watchUndoStack();
    QUndoStack* undoStack() const;
    const ExploreUserState& userState() const;
    // Takes the prepared items from the preparing thread, waiting for it
    // unless `onlyIfReady`.
    void finishPreparing(bool onlyIfReady = false);
    // The group of similar questions the row or the detail shows for
    // `question`, while the items are prepared too.
    const ExploreQuestionsRules::Group* groupOf(const ExploreQuestion& question);

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    // The list without a search is read from the snapshot itself; the
    // items with their folded fields and the table of the groups are made
    // on `preparer_` while the first rows are painted, and taken over once
    // ready or at the first search. Until then `shownGroups_` holds the
    // groups of the rows shown and of the selection (an index past the
    // groups for a question in none).
    ExploreQuestionsRules::Prepared prepared_;
    bool isPrepared_ = false;
    ExploreQuestionsRules::GroupIndex shownGroups_;
    std::future<ExploreQuestionsRules::Prepared> preparing_;
    std::string search_;
    std::optional<std::string> selection_;
    Filter filter_;
    bool onlyMine_;
    std::vector<const ExploreQuestion*> visible_;
    bool selecting_ = false;

    ExploreEmptyState* empty_ = nullptr;
    ExploreSplit* split_ = nullptr;
    ExploreListColumn* column_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    Model* model_ = nullptr;
    ExploreEmptyState* listPlaceholder_ = nullptr;
    QButtonGroup* filters_ = nullptr;
    QCheckBox* mine_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* counts_ = nullptr;
    QWidget* detailHolder_ = nullptr;
    ExploreDetail* detail_ = nullptr;
    QPushButton* resolve_ = nullptr;
    // Last, so that it is stopped and joined first.
    std::jthread preparer_;
};

} // namespace mirvak
