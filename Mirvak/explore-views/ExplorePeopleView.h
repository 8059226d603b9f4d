#pragma once

#include "Mirvak/explore-views/ExplorePeopleRules.h"
#include "Mirvak/ui/Theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QListView;
class QVariant;
class QMenu;
class QStackedWidget;
class QToolButton;
class QUndoStack;
class QVBoxLayout;

namespace mirvak {

class ArchiveEmptyStateView;
class ExploreDetail;
class ExploreEmptyState;
class ExploreListColumn;
class ExploreMeetingLink;
class ExplorePeopleListModel;
class ExploreSplit;
class ExploreUndoStack;
class RecorderStore;
struct ExploreSnapshot;

// The People page of Explore: everyone who spoke in, attended or was
// mentioned in the user's meetings, from the snapshot it is handed. The
// list filters by role or fading contact, sorts three ways and searches
// names, e-mail addresses and the words people talk about; a person can be
// hidden from it (undoably, in the Explore user state); the detail shows
// one person's figures, meetings per month, words, open items, mentions
// and meetings, each of which opens the meeting's review with every one of
// the person's meetings as its previous/next order.
//
// Search, selection and "Show Hidden People" live as long as the page;
// filter and sort are the settings "explore.people.filter" and
// "explore.people.sort". A newer snapshot keeps all three. The page reads
// the Explore user state of the store's Explore model and redraws when it
// changes: it listens to the model's `userStateChanged` for its life.
// GUI thread only.
class ExplorePeopleView : public QWidget {
    Q_OBJECT

public:
    using Filter = ExplorePeopleRules::Filter;
    using Sort = ExplorePeopleRules::Sort;

    // `undoStack` is the window's history (none: changes are saved without
    // an undo step). A null snapshot shows like one without people.
    ExplorePeopleView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                      QUndoStack* undoStack = nullptr, QWidget* parent = nullptr);
    ~ExplorePeopleView() override;

    // A newer snapshot: the same search, selection and hidden setting over
    // its people.
    void setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    void setTheme(const Theme& theme);
    // Redraws the list from the current user state and clock.
    void refresh();

    // The people the list shows, in list order.
    std::vector<const ExplorePerson*> visiblePeople() const;
    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> key);
    Filter filter() const { return filter_; }
    void setFilter(Filter filter);
    Sort sort() const { return sort_; }
    void setSort(Sort sort);
    bool showsHidden() const { return showsHidden_; }
    void setShowsHidden(bool shows);
    const std::string& search() const { return search_; }
    void setSearch(const std::string& text);

    // The person menu for the row of `key`: "Hide Person" or "Show Person".
    // Owned by `parent`.
    QMenu* personMenu(const std::string& key, QWidget* parent);
    // Hides or shows the person, as one undoable change named after the
    // menu item.
    void toggleHidden(const std::string& key);

    // The parts on show (null when not).
    ExploreEmptyState* emptyState() const { return empty_; }
    ExploreSplit* split() const { return split_; }
    ExploreListColumn* listColumn() const { return column_; }
    QListView* list() const { return list_; }
    // The list's rows: how many, a row's value for an item role (the
    // display role is the name), and the row of the current person.
    int rowCount() const;
    QVariant rowData(int row, int role) const;
    std::optional<int> currentRow() const;
    QComboBox* filterPicker() const { return filterPicker_; }
    QToolButton* sortButton() const { return sortButton_; }
    QAction* sortAction(Sort sort) const;
    QAction* showHiddenAction() const { return showHidden_; }
    ArchiveEmptyStateView* noResults() const { return noResults_; }
    ExploreDetail* detail() const { return detail_; }
    // The detail's meeting links, in order.
    const std::vector<ExploreMeetingLink*>& meetingLinks() const { return links_; }

    // The item roles of a list row.
    enum RowRole {
        keyRole = Qt::UserRole + 1,
        captionRole,
        fadingRole,
        hiddenRole,
        rolesRole,
        initialsRole,
        colorRole,
    };

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class ExplorePeopleListModel;

    void build();
    void fillList();
    void showDetail();
    std::vector<QWidget*> detailParts(const ExplorePerson& person);
    const ExplorePerson* person(const std::string& key) const;
    // Keeps a page setting; a failed write is logged and the page goes on.
    void saveSetting(const char* key, std::string_view value);

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    std::vector<ExplorePeopleRules::SearchFields> fields_;
    // What a person's row shows that costs to work out, made when the row
    // is first listed and kept for the snapshot (its colour for the theme).
    struct RowFacts {
        QString initials;
        QString caption;
        QColor color;
        QString roles;
    };
    mutable std::vector<std::optional<RowFacts>> rows_;
    const RowFacts& rowFacts(const ExplorePerson& person) const;
    // Makes the list's current row that of `selection_`, or none.
    void showSelectionInList();
    std::unique_ptr<ExploreUndoStack> undo_;
    std::string search_;
    std::optional<std::string> selection_;
    Filter filter_;
    Sort sort_;
    bool showsHidden_ = false;
    bool shown_ = false;
    bool filling_ = false;

    QVBoxLayout* layout_ = nullptr;
    ExploreEmptyState* empty_ = nullptr;
    ExploreSplit* split_ = nullptr;
    ExploreListColumn* column_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* list_ = nullptr;
    ExplorePeopleListModel* model_ = nullptr;
    QComboBox* filterPicker_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    std::vector<QAction*> sortActions_;
    QAction* showHidden_ = nullptr;
    ArchiveEmptyStateView* noResults_ = nullptr;
    ExploreDetail* detail_ = nullptr;
    std::vector<ExploreMeetingLink*> links_;
};

} // namespace mirvak
