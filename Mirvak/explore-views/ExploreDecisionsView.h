#pragma once

#include "Mirvak/explore-views/ExploreDecisionsRules.h"
#include "Mirvak/ui/Theme.h"
#include "MirvakCore/platform/ZonedCalendar.h"

#include <QWidget>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QButtonGroup;
class QCheckBox;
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

// The Decisions page of Explore: one row per decision thread, under month
// headings newest first (filtered by source, the possible decisions and the
// search), beside the selected decision in detail with its status picker,
// "Not a Decision", its transcript context and its restatements. Status
// changes and hides are undoable steps of the window's undo stack (a
// QUndoStack that is a direct child of the page's window); Export copies
// the rows as a Markdown decision log.
//
// The source and the possible toggle are settings; the search and the
// selection live as long as the page, also across `setSnapshot`. On the
// GUI thread.
class ExploreDecisionsView : public QWidget {
    Q_OBJECT

public:
    using Source = ExploreDecisionsRules::Source;
    using Status = ExploreDecisionsRules::Status;
    using Row = ExploreDecisionsRules::Row;

    ExploreDecisionsView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                         QWidget* parent = nullptr);
    ~ExploreDecisionsView() override;

    // A newer snapshot: the search, the settings and the selection stay.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Reads the statuses and hidden threads again (after an undo or another
    // writer).
    void refresh();
    // Draws the list and the detail in `theme`; the search and the
    // selection stay.
    void setTheme(const Theme& theme);

    const std::vector<Row>& rows() const { return rows_; }
    const std::optional<std::string>& selection() const { return selection_; }
    Source source() const { return source_; }
    bool showsPossible() const { return showsPossible_; }
    const std::string& search() const { return search_; }

    void setSearch(const std::string& text);
    void setSource(Source source);
    void setShowsPossible(bool shows);
    void select(const std::optional<std::string>& id);
    Status status(const ExploreDecision& decision) const;
    void setStatus(Status status, const ExploreDecision& decision);
    void hide(const ExploreDecision& decision);
    void open(const ExploreDecision& decision);
    // Export: the rows as a decision log on the clipboard.
    void copyDecisionLog();
    // The row's context menu for the decision `id`; none when the snapshot
    // has no such decision.
    std::unique_ptr<QMenu> menuFor(const std::string& id);

    // The parts, for tests and the host; the split's parts are null while
    // the whole page is the empty state, and the empty state while not.
    ExploreEmptyState* emptyState() const { return empty_; }
    ExploreSplit* split() const { return split_; }
    ExploreListColumn* column() const { return column_; }
    QListView* list() const { return list_; }
    ExploreEmptyState* listPlaceholder() const { return listPlaceholder_; }
    QButtonGroup* sourceButtons() const { return sources_; }
    QCheckBox* possibleBox() const { return possible_; }
    QPushButton* exportButton() const { return export_; }
    ExploreDetail* detail() const { return detail_; }
    QButtonGroup* statusButtons() const { return statuses_; }
    QPushButton* hideButton() const { return hide_; }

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
    // The first decision of the snapshot with the id, or null.
    const ExploreDecision* findDecision(const std::string& id) const;
    // Takes the folded items from the preparing thread, waiting for it
    // unless `onlyIfReady`.
    void finishPreparing(bool onlyIfReady = false) const;

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    // The list without a search is read from the snapshot itself; the
    // items with their folded fields are made on `preparer_` while the
    // first rows are painted, and taken over at the first search.
    mutable ExploreDecisionsRules::Items items_;
    mutable bool isPrepared_ = false;
    // The calendar the rows' months are worked out in.
    std::optional<ZonedCalendar> calendar_;
    mutable std::future<ExploreDecisionsRules::Items> preparing_;
    // The decision found last, so that selecting the first row needs no
    // table of them all.
    mutable const ExploreDecision* lastFound_ = nullptr;
    std::string search_;
    std::optional<std::string> selection_;
    Source source_;
    bool showsPossible_;
    std::vector<Row> rows_;
    bool selecting_ = false;

    ExploreEmptyState* empty_ = nullptr;
    ExploreSplit* split_ = nullptr;
    ExploreListColumn* column_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    Model* model_ = nullptr;
    ExploreEmptyState* listPlaceholder_ = nullptr;
    QButtonGroup* sources_ = nullptr;
    QCheckBox* possible_ = nullptr;
    QPushButton* export_ = nullptr;
    QWidget* detailHolder_ = nullptr;
    ExploreDetail* detail_ = nullptr;
    QButtonGroup* statuses_ = nullptr;
    QPushButton* hide_ = nullptr;
    // Last, so that it is stopped and joined first.
    std::jthread preparer_;
};

} // namespace mirvak
