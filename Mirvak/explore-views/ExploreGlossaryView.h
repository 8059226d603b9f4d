#pragma once

#include "Mirvak/explore-views/ExploreGlossaryRules.h"
#include "Mirvak/ui/Theme.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QChartView;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace mirvak {

class ExploreDetail;
class ExploreEmptyState;
class ExploreListColumn;
class ExploreSplit;
class ExploreUserStore;
class RecorderStore;
struct ExploreSnapshot;

// The Glossary page of the Explore screen: the glossary's terms in a
// searchable, filtered list in sections by first letter, and the selected
// term's detail (summary, the user's definition, the heard definition, the
// mentions per month and where it was said). The user's definitions, kind
// corrections and hidden terms go into the Explore user state, each edit
// one named step of the window's undo history (its QUndoStack, when the
// window has one). The filter is kept under "explore.glossary.filter"; the
// search, selection, hidden-term display and draft live with the page.
// Redraws on every change of the user state. GUI thread only.
class ExploreGlossaryView : public QWidget {
    Q_OBJECT

public:
    using Filter = ExploreGlossaryFilter;

    ExploreGlossaryView(const Theme& theme, RecorderStore& store, std::shared_ptr<const ExploreSnapshot> snapshot,
                        QWidget* parent = nullptr);
    ~ExploreGlossaryView() override;

    // A newer build of the same page: the view state stays. False when the
    // glossary turned empty or stopped being empty (the page is made anew).
    bool setSnapshot(std::shared_ptr<const ExploreSnapshot> snapshot);
    // Draws the chosen term in `theme`; the view state stays.
    void setTheme(const Theme& theme);

    const std::string& search() const { return search_; }
    void setSearch(const std::string& search);
    const std::optional<std::string>& selection() const { return selection_; }
    // Selects the term of `key` and resets the draft to its saved
    // definition.
    void select(const std::optional<std::string>& key);
    Filter filter() const { return filter_; }
    void setFilter(Filter filter);
    bool showsHidden() const { return showsHidden_; }
    void setShowsHidden(bool shows);
    const std::string& definitionDraft() const { return draft_; }

    std::vector<const ExploreGlossaryTerm*> visibleTerms() const;
    // The term of `key` among all the glossary's terms; null when none.
    const ExploreGlossaryTerm* term(const std::string& key) const;

    // The edits: each saves and leaves one undo step only when it changed
    // the state.
    void changeKind(ExploreEntityKind kind, const ExploreGlossaryTerm& term);
    void toggleHidden(const ExploreGlossaryTerm& term, bool wasHidden);
    void saveDefinition(const ExploreGlossaryTerm& term);
    // The vocabulary of the visible terms onto the clipboard.
    void copyVocabulary();
    // The term's menu (kind, hide or show, copy), as the context menu and
    // the detail's actions show it.
    void fillTermMenu(QMenu& menu, const ExploreGlossaryTerm& term);

    // Null while the glossary is empty.
    ExploreSplit* split() const { return split_; }
    ExploreEmptyState* emptyState() const { return emptyState_; }
    ExploreListColumn* listColumn() const { return listColumn_; }
    QTreeView* list() const { return list_; }
    QStandardItemModel* listModel() const { return model_; }
    QWidget* noResults() const { return noResults_; }
    QComboBox* filterPicker() const { return filterPicker_; }
    QToolButton* actionsButton() const { return actions_; }
    ExploreDetail* detail() const { return detail_; }
    // The detail's parts; null while nothing is shown.
    QLabel* summaryLabel() const { return summary_; }
    QPlainTextEdit* definitionEditor() const { return editor_; }
    QPushButton* saveButton() const { return save_; }
    QToolButton* detailActions() const { return detailActions_; }
    QChartView* chart() const { return chart_; }
    // The moment rows under "Where it was said".
    int occurrenceRowCount() const { return occurrenceRows_; }

    // Item data roles of the list.
    enum Role { keyRole = Qt::UserRole + 1,
                captionRole,
                symbolRole,
                definedRole,
                hiddenRole };

protected:
    void showEvent(QShowEvent* event) override;

private:
    ExploreUserStore& user() const;
    void rebuildList();
    void rebuildDetail();
    void updateSaveButton();
    void edit(const std::string& actionName, const std::function<void(ExploreUserState&)>& change);

    Theme theme_;
    RecorderStore& store_;
    std::shared_ptr<const ExploreSnapshot> snapshot_;
    std::string search_;
    std::optional<std::string> selection_;
    Filter filter_ = Filter::all;
    bool showsHidden_ = false;
    std::string draft_;
    bool firstShown_ = false;
    bool rebuilding_ = false;

    ExploreEmptyState* emptyState_ = nullptr;
    ExploreSplit* split_ = nullptr;
    ExploreListColumn* listColumn_ = nullptr;
    QTreeView* list_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QWidget* noResults_ = nullptr;
    QLabel* noResultsLabel_ = nullptr;
    QComboBox* filterPicker_ = nullptr;
    QToolButton* actions_ = nullptr;
    QAction* showHidden_ = nullptr;
    ExploreDetail* detail_ = nullptr;
    QLabel* summary_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QPushButton* save_ = nullptr;
    QToolButton* detailActions_ = nullptr;
    QChartView* chart_ = nullptr;
    int occurrenceRows_ = 0;
};

} // namespace mirvak
