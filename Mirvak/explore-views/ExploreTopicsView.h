#pragma once

#include "Mirvak/explore-views/ExploreTopicsRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QUndoStack;
class QVariant;
class QVBoxLayout;

namespace mirvak {

class ArchiveEmptyStateView;
class ExploreDetail;
class ExploreEmptyState;
class ExploreListColumn;
class ExploreMeetingLink;
class ExploreSplit;
class ExploreTopicsChart;
class ExploreTopicsListModel;
class ExploreUndoStack;
class RecorderStore;
struct ExploreSnapshot;

// The Topics page of Explore: the subjects that came up in at least two
// transcribed meetings, from the snapshot it is handed. The list filters
// by trend or pinning and searches titles; a topic can be pinned to the
// top, hidden, or turned into a keyword tracker, each an undoable change
// of the Explore user state; the detail shows one topic's figures, its
// mentions over the last weeks, the topics that come up with it, one line
// per meeting and the meetings, each of which opens the meeting's review
// with all of the topic's meetings as its previous/next order.
//
// Search, selection and "Show Hidden Topics" live as long as the page;
// the filter is the setting "explore.topics.filter". A newer snapshot
// keeps all three. The page redraws whenever the Explore user state
// changes, whoever changed it. GUI thread only.
class ExploreTopicsView : public QWidget {
    Q_OBJECT

public:
    using Filter = ExploreTopicsRules::Filter;

    // `undoStack` is the window's history; without one the page takes the
    // QUndoStack that is a direct child of its window, and with neither the
    // changes are saved without an undo step. A null snapshot shows like
    // one without topics.
    ExploreTopicsView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                      QUndoStack* undoStack = nullptr, QWidget* parent = nullptr);
    ~ExploreTopicsView() override;

    // A newer snapshot: the same search, selection and hidden setting over
    // its topics.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    void setTheme(const Theme& theme);
    // Redraws the list and the detail from the current user state.
    void refresh();

    // The topics the list shows, in list order.
    std::vector<const ExploreTopic*> visibleTopics() const;
    static std::string weekLabel(std::size_t index, std::size_t count) {
        return ExploreTopicsRules::weekLabel(index, count);
    }

    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> term);
    Filter filter() const { return filter_; }
    void setFilter(Filter filter);
    bool showsHidden() const { return showsHidden_; }
    void setShowsHidden(bool shows);
    const std::string& search() const { return search_; }
    void setSearch(const std::string& text);

    // The topic menu of the topic `term` into `menu` (emptied first): "Pin"
    // or "Unpin", "Hide Topic" or "Show Topic", a divider and "Track as
    // Keyword" (disabled where the topic may not be tracked). Nothing for a
    // term the snapshot does not hold.
    void fillTopicMenu(QMenu& menu, const std::string& term);
    // The same as a menu owned by `parent`.
    QMenu* topicMenu(const std::string& term, QWidget* parent);
    // The menu's changes, each one undoable step named after its item.
    void togglePinned(const std::string& term);
    void toggleHidden(const std::string& term);
    void trackKeyword(const std::string& term);

    // The parts on show (null when not).
    ExploreEmptyState* emptyState() const { return empty_; }
    ExploreSplit* split() const { return split_; }
    ExploreListColumn* listColumn() const { return column_; }
    QListView* list() const { return list_; }
    int rowCount() const;
    QVariant rowData(int row, int role) const;
    std::optional<int> currentRow() const;
    QButtonGroup* filterButtons() const { return filters_; }
    QToolButton* moreButton() const { return more_; }
    QAction* showHiddenAction() const { return showHidden_; }
    ArchiveEmptyStateView* noResults() const { return noResults_; }
    ExploreDetail* detail() const { return detail_; }
    QToolButton* actionsButton() const { return actions_; }
    ExploreTopicsChart* chart() const { return chart_; }
    const std::vector<QPushButton*>& relatedButtons() const { return related_; }
    const std::vector<ExploreMeetingLink*>& meetingLinks() const { return links_; }

    // The item roles of a list row; the display role is the title.
    enum RowRole {
        termRole = Qt::UserRole + 1,
        pinnedRole,
        hiddenRole,
        trendRole,
        captionRole,
        weeklyRole,
    };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fillList();
    void showDetail();
    void showSelectionInList();
    std::vector<QWidget*> detailParts(const ExploreTopic& topic);
    const ExploreTopic* topic(const std::string& term) const;
    // The undo history to record in: the one given, else the window's.
    ExploreUndoStack* undo();
    void saveSetting(std::string_view value);

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    std::unique_ptr<ExploreUndoStack> givenUndo_;
    std::unique_ptr<ExploreUndoStack> windowUndo_;
    std::string search_;
    std::optional<std::string> selection_;
    Filter filter_;
    bool showsHidden_ = false;
    bool shown_ = false;
    bool filling_ = false;

    QVBoxLayout* layout_ = nullptr;
    ExploreEmptyState* empty_ = nullptr;
    ExploreSplit* split_ = nullptr;
    ExploreListColumn* column_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    ExploreTopicsListModel* model_ = nullptr;
    QButtonGroup* filters_ = nullptr;
    QToolButton* more_ = nullptr;
    QAction* showHidden_ = nullptr;
    ArchiveEmptyStateView* noResults_ = nullptr;
    ExploreDetail* detail_ = nullptr;
    QToolButton* actions_ = nullptr;
    ExploreTopicsChart* chart_ = nullptr;
    std::vector<QPushButton*> related_;
    std::vector<ExploreMeetingLink*> links_;
};

} // namespace mirvak
